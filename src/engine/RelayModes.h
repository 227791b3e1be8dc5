// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QString>

namespace engine {

// How a tick moves messages. The defaults are the relay's own: one message per tick, at least
// once, each copy with a fresh descriptor.
struct RelayModes {
    // AtLeastOnce: browse, put to the targets, then remove the message browsed (a kill between
    // the put and the removing get relays it again). ExactlyOnce: the tick is one unit of work
    // (the gets under syncpoint, the puts, MQCMIT); any failure backs it out.
    enum class Delivery { AtLeastOnce, ExactlyOnce };
    // Fresh: the copies get a descriptor of their own. Kept: they carry the source message's,
    // by passed context; only within a unit of work, whose get saves the context that the puts
    // pass.
    enum class Descriptor { Fresh, Kept };

    Delivery delivery = Delivery::AtLeastOnce;
    Descriptor descriptor = Descriptor::Fresh;
    // Messages a tick relays at most: it stops early when the source is empty.
    int batch = 1;
    // A message whose unit of work was backed out this often is poisoned; 0 never.
    int backoutThreshold = 5;
    // Where a poisoned message goes, as typed; empty: the relay stops on it.
    QString backoutQueue;
};

} // namespace engine
