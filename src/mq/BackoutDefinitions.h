// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "mq/MqiDefinitions.h"

namespace mq {

// MQINQ character selector: the queue's backout requeue queue (BOQNAME), MQ_Q_NAME_LENGTH long.
inline constexpr MQLONG MQCA_BACKOUT_REQ_Q_NAME = 2019;

} // namespace mq
