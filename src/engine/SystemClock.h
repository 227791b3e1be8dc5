// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "engine/Clock.h"

namespace engine {

// The system's local time. The C library looks at the time zone file on every conversion to local
// time when TZ is unset (a stat each time); this clock asks for the offset from UTC once per
// second of UTC and keeps it for that second. Zones change their offset only at whole seconds, so
// a summer time change shows exactly when it happens, and a zone the administrator changes within
// a second. Used from one thread.
class SystemClock final : public Clock {
public:
    QDateTime now() const override;

private:
    mutable qint64 m_second = -1; // the UTC second that m_offset is of
    mutable int m_offset = 0;     // seconds ahead of UTC
};

} // namespace engine
