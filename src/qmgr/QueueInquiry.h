// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "mq/MqiDefinitions.h"
#include "qmgr/QueueAdmin.h"

namespace qmgr {

// What MQINQ can answer about an object opened with MQOO_INQUIRE: a local queue with its
// attributes and depth, or the queue manager.
struct InquiredObject {
    bool queueManager = false;
    QueueManagerInfo queueManagerInfo; // of the queue manager
    QueueInfo queue;                   // when not the queue manager
    // Asked by the caller: the queue's open handles are counted (see asksForOpenCounts).
    bool countOpenHandles = false;
};

// Whether the selectors ask for a queue's open counts, which cost a look at every lock.
bool asksForOpenCounts(mq::MQLONG selectorCount, const mq::MQLONG* selectors);

// MQINQ's selectors answered for the object: integer attributes into intAttrs in selector order,
// character attributes one after the other into charAttrs, each its own length, blank-padded. An
// unknown selector, or one of the other object type, gives MQRC_SELECTOR_ERROR and nothing is
// written; arrays too short are filled as far as they go, with the warning
// MQRC_INT_ATTR_COUNT_TOO_SMALL or MQRC_CHAR_ATTRS_TOO_SHORT.
mq::MQLONG answerInquiry(const InquiredObject& object, mq::MQLONG selectorCount,
                         const mq::MQLONG* selectors, mq::MQLONG intAttrCount, mq::MQLONG* intAttrs,
                         mq::MQLONG charAttrLength, mq::MQCHAR* charAttrs);

} // namespace qmgr
