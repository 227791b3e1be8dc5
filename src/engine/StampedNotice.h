// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "engine/CallResult.h"
#include "engine/Notice.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace engine {

// A notice as the engine puts it up in the alert or state line, with the moment it went up: the
// window shows its text followed by DateTimeText of that moment. Beside it, for the panels that
// say why, what caused it.
struct StampedNotice {
    Notice notice = Notice::AllGood;
    QDateTime at;
    // The MQI call whose failure raised it.
    std::optional<CallResult> cause;
    // Why, in words, where no call says it (the log's path and why it cannot be opened): for the
    // panels that write it out.
    QString problem;
    // What the line shows after the time, in the window too: the message that target 2 missed,
    // the settings file that is not used and why.
    QString note;
};

} // namespace engine
