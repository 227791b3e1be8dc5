// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "mq/MqiDefinitions.h"

#include <QByteArray>

namespace engine {

// Puts a queue name into MQOD ObjectName, filled up with blanks to 48 characters. A name that
// does not fit (longer than 48 characters once its trailing blanks are left out, which the field's
// own blanks stand for) or that holds a NUL names no queue: it is never cut, and false is
// returned with ObjectName untouched.
bool setObjectName(mq::MQOD& od, const QByteArray& name);

} // namespace engine
