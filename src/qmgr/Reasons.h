// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "mq/MqiDefinitions.h"

namespace qmgr {

// The completion code that goes with a reason: MQCC_OK for MQRC_NONE, MQCC_WARNING for the
// reasons after which the call still did its work (already connected, truncated messages,
// priority above the maximum, data or a property value not converted, inquiry arrays too short, a
// property value cut to its buffer, a unit of work begun with no other resource manager),
// MQCC_FAILED for the rest.
mq::MQLONG completionCodeFor(mq::MQLONG reason);

inline bool succeeded(mq::MQLONG reason)
{
    return completionCodeFor(reason) != mq::MQCC_FAILED;
}

// The reason code for the exception being handled (call inside a catch block).
mq::MQLONG reasonForCurrentException();

// Runs one call (returning its reason code) and reports its result in CompCode and Reason, as the
// MQI does; no exception leaves the queue manager.
template <class Call> void report(mq::PMQLONG CompCode, mq::PMQLONG Reason, Call call)
{
    mq::MQLONG reason = mq::MQRC_UNEXPECTED_ERROR;
    try {
        reason = call();
    } catch (...) {
        reason = reasonForCurrentException();
    }
    if (CompCode)
        *CompCode = completionCodeFor(reason);
    if (Reason)
        *Reason = reason;
}

} // namespace qmgr
