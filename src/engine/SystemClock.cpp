// SPDX-License-Identifier: Apache-2.0
#include "engine/SystemClock.h"

namespace engine {

// Reads the system clock once, so that the cached offset and the returned time belong to the same
// second.
QDateTime SystemClock::now() const
{
    const qint64 msecs = QDateTime::currentMSecsSinceEpoch();
    // Rounds down before 1970 too: -1500 ms gives -2499 / 1000 = -2, not -1.
    const qint64 second = msecs >= 0 ? msecs / 1000 : (msecs - 999) / 1000;
    if (second != m_second) {
        m_offset = QDateTime::fromSecsSinceEpoch(second).offsetFromUtc();
        m_second = second;
    }
    return QDateTime::fromMSecsSinceEpoch(msecs, Qt::OffsetFromUTC, m_offset);
}

} // namespace engine
