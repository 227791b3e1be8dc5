// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "mq/Mqi.h"

namespace qmgr {

// The embedded queue manager's six MQI calls and its unit-of-work calls as a backend table. MQCONN finds the store named by
// TWINFEED_QM_STORE, else the per-user default (StorePath.h), each time it connects.
mq::MqiEntryPoints embeddedEntryPoints();

} // namespace qmgr
