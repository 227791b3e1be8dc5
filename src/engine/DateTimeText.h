// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QByteArray>

class QDateTime;

namespace engine {

// The local date and time in the user's regional short date and long time formats, one blank
// between them: what the C library gives for "%x %X" under the locale that setlocale(LC_ALL, "")
// chose at program start ("12/22/26 07:00:15" in the C locale). Single-byte text, as it goes to
// the log.
QByteArray dateTimeText(const QDateTime& localTime);

} // namespace engine
