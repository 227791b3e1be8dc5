#pragma once

#include "mq/MqiDefinitions.h"

namespace qmgr {

// The completion code that goes with a reason: MQCC_OK for MQRC_NONE, MQCC_WARNING for the
// reasons after which the call still did its work (truncated messages, priority above the
// maximum), MQCC_FAILED for the rest.
mq::MQLONG completionCodeFor(mq::MQLONG reason);

inline bool succeeded(mq::MQLONG reason)
{
    return completionCodeFor(reason) != mq::MQCC_FAILED;
}

// The reason code for the exception being handled (call inside a catch block).
mq::MQLONG reasonForCurrentException();

} // namespace qmgr
