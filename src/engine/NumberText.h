// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "mq/MqiDefinitions.h"

#include <QString>

namespace engine {

// A 32-bit integer in decimal, after one blank when it is 0 or more and after its minus sign when
// it is negative: " 0", " 2085", "-1".
QString numberText(mq::MQLONG value);

} // namespace engine
