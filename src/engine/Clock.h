// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QDateTime>

namespace engine {

// The current local date and time. The system clock in the program (SystemClock); tests set and
// step their own.
class Clock {
public:
    virtual ~Clock() = default;
    virtual QDateTime now() const = 0;
};

} // namespace engine
