// SPDX-License-Identifier: Apache-2.0
#include "engine/ObjectName.h"

#include <cstring>

namespace engine {

// Measures the name without its trailing blanks, rejects what cannot fit, then copies exactly 48
// bytes, with no terminating NUL.
bool setObjectName(mq::MQOD& od, const QByteArray& name)
{
    qsizetype length = name.size();
    while (length > 0 && name[length - 1] == ' ')
        --length;
    // An empty or all-blank name passes and gives an all-blank field.
    if (length > mq::MQ_OBJECT_NAME_LENGTH || name.left(length).contains('\0'))
        return false;
    const QByteArray field = name.left(length).leftJustified(mq::MQ_OBJECT_NAME_LENGTH, ' ');
    std::memcpy(od.ObjectName, field.constData(), mq::MQ_OBJECT_NAME_LENGTH);
    return true;
}

} // namespace engine
