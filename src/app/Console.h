#pragma once

#include <QByteArray>

#include <cstdio>

namespace app {

// One line on stream (standard output or standard error) after the local time, written through at
// once so that a terminal or the journal shows it as it happens.
void printLine(std::FILE* stream, const QByteArray& line);

} // namespace app
