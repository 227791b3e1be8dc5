#pragma once

#include <QDateTime>

namespace engine {

// The current local date and time. The system clock in the program; tests set and step their own.
class Clock {
public:
    virtual ~Clock() = default;
    virtual QDateTime now() const = 0;
};

class SystemClock final : public Clock {
public:
    QDateTime now() const override { return QDateTime::currentDateTime(); }
};

} // namespace engine
