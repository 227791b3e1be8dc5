// SPDX-License-Identifier: Apache-2.0
#include "engine/DateTimeText.h"

#include <QDateTime>

#include <ctime>

namespace engine {

// Copies the date and time into a C tm and lets strftime format them under the current C locale.
QByteArray dateTimeText(const QDateTime& localTime)
{
    const QDate date = localTime.date();
    const QTime time = localTime.time();
    std::tm tm{};
    tm.tm_year = date.year() - 1900;
    tm.tm_mon = date.month() - 1;
    tm.tm_mday = date.day();
    // Qt numbers Monday 1 to Sunday 7, tm starts at Sunday 0: 7 % 7 gives 0.
    tm.tm_wday = date.dayOfWeek() % 7;
    tm.tm_yday = date.dayOfYear() - 1;
    tm.tm_hour = time.hour();
    tm.tm_min = time.minute();
    tm.tm_sec = time.second();
    tm.tm_isdst = -1;
    char text[128];
    const std::size_t length = std::strftime(text, sizeof text, "%x %X", &tm);
    return QByteArray(text, static_cast<qsizetype>(length));
}

} // namespace engine
