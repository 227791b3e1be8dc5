// SPDX-License-Identifier: Apache-2.0
#include "engine/NumberText.h"

namespace engine {

// QString::number writes the minus sign itself, so only 0 and up need the blank.
QString numberText(mq::MQLONG value)
{
    return value >= 0 ? QLatin1Char(' ') + QString::number(value) : QString::number(value);
}

} // namespace engine
