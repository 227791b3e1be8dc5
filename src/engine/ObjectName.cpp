#include "engine/ObjectName.h"

#include <cstring>

namespace engine {

void setObjectName(mq::MQOD& od, const QByteArray& name)
{
    const QByteArray field = name.leftJustified(mq::MQ_OBJECT_NAME_LENGTH, ' ', true);
    std::memcpy(od.ObjectName, field.constData(), mq::MQ_OBJECT_NAME_LENGTH);
}

} // namespace engine
