// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QByteArray>

#include <cstdio>

namespace app {

// One line on stream (standard output or standard error), written through at once so that a
// terminal or the journal shows it as it happens. It begins with the local time in ISO 8601 with
// its offset from UTC ("2026-12-25T21:25:53+01:00 "), unless the stream is the journal, which
// stamps every line itself.
void printLine(std::FILE* stream, const QByteArray& line);

} // namespace app
