#pragma once

#include "mq/MqiDefinitions.h"

#include <QString>

namespace engine {

// A 32-bit integer in decimal, after one blank when it is 0 or more and after its minus sign when
// it is negative: " 0", " 2085", "-1".
QString numberText(mq::MQLONG value);

enum class MqiCall { MQCONN, MQOPEN, MQGET, MQPUT, MQCLOSE, MQDISC };

// The result line of an MQI call, as the panel shows the last one:
// "MQOPEN: CompCode =  2, Reason Code =  2085".
QString apiResultLine(MqiCall call, mq::MQLONG compCode, mq::MQLONG reason);

} // namespace engine
