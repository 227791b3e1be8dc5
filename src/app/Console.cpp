// SPDX-License-Identifier: Apache-2.0
#include "app/Console.h"

#include "platform/JournalStream.h"

#include <QDateTime>

namespace app {

namespace {

// Writes one line to a standard stream and flushes it, with a time stamp in front unless the
// stream goes to the journal. The stamp takes the time and the UTC offset from a single reading of
// the clock, so the two agree even when the offset changes. Both streams are examined on the first
// call and the answers are kept.
QByteArray timeStamp()
{
    const QDateTime now = QDateTime::currentDateTime();
    const int offset = now.offsetFromUtc();
    // The sign is written separately, so the size alone is split: -12600 seconds give 210 minutes,
    // written as "-03:30".
    const int minutes = (offset < 0 ? -offset : offset) / 60;
    return now.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")).toLatin1() +
           (offset < 0 ? '-' : '+') + QByteArray::number(minutes / 60).rightJustified(2, '0') +
           ':' + QByteArray::number(minutes % 60).rightJustified(2, '0');
}

} // namespace

void printLine(std::FILE* stream, const QByteArray& line)
{
    // Looked at once: the streams stay where they are for the life of the program.
    static const bool outToJournal = platform::isJournalStream(stdout);
    static const bool errorsToJournal = platform::isJournalStream(stderr);
    // A stream other than stdout is treated as stderr.
    const bool toJournal = stream == stdout ? outToJournal : errorsToJournal;
    const QByteArray text = (toJournal ? QByteArray() : timeStamp() + ' ') + line + '\n';
    std::fwrite(text.constData(), 1, std::size_t(text.size()), stream);
    std::fflush(stream);
}

} // namespace app
