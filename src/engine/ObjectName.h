#pragma once

#include "mq/MqiDefinitions.h"

#include <QByteArray>

namespace engine {

// Puts a queue name into MQOD ObjectName: cut to 48 characters, or filled up with blanks.
void setObjectName(mq::MQOD& od, const QByteArray& name);

} // namespace engine
