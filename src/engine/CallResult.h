// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "mq/MqiDefinitions.h"

namespace engine {

enum class MqiCall { MQCONN, MQOPEN, MQGET, MQPUT, MQCLOSE, MQDISC, MQCMIT, MQBACK };

// The outcome of one MQI call, as the engine hands it to the panel.
struct CallResult {
    MqiCall call = MqiCall::MQCONN;
    mq::MQLONG compCode = mq::MQCC_OK;
    mq::MQLONG reason = mq::MQRC_NONE;
};

} // namespace engine
