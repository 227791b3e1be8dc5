// SPDX-License-Identifier: Apache-2.0
// The settings file reader on any bytes: it never fails unseen, its lines never hold a line end,
// and four lines of any bytes without line ends, each ended by CR, LF or CR LF, read back exactly.

#include "FuzzCheck.h"
#include "files/Settings.h"

#include <QByteArray>
#include <QList>

#include <cstddef>
#include <cstdint>

namespace {

bool holdsLineEnd(const QByteArray& line)
{
    return line.contains('\r') || line.contains('\n');
}

QByteArray trimmedOfBlanks(const QByteArray& text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text[begin] == ' ')
        ++begin;
    while (end > begin && text[end - 1] == ' ')
        --end;
    return text.sliced(begin, end - begin);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size)
{
    const QByteArray data(reinterpret_cast<const char*>(bytes), qsizetype(size));
    if (const std::optional<files::Settings> settings = files::Settings::parse(data)) {
        for (const QByteArray* line : {&settings->sourceQueue, &settings->targetQueue1,
                                       &settings->targetQueue2, &settings->startMode})
            FUZZ_CHECK(!holdsLineEnd(*line));
        FUZZ_CHECK(settings->autoStart() == (trimmedOfBlanks(settings->startMode) == "AVTO"));
    }

    // The input as four lines: split at NUL bytes, line ends taken out, each line ended in turn
    // by CR LF, LF and CR. A byte-order mark in front of the first line is not part of it.
    QList<QByteArray> lines = data.split('\0');
    lines.resize(4);
    static const char* const ends[] = {"\r\n", "\n", "\r"};
    QByteArray file;
    for (int i = 0; i < 4; ++i) {
        lines[i].replace('\r', "").replace('\n', "");
        file += lines[i] + ends[i % 3];
    }
    if (lines[0].startsWith("\xEF\xBB\xBF"))
        lines[0].remove(0, 3);
    const std::optional<files::Settings> read = files::Settings::parse(file);
    FUZZ_CHECK(read.has_value());
    FUZZ_CHECK(read->sourceQueue == lines[0] && read->targetQueue1 == lines[1] &&
               read->targetQueue2 == lines[2] && read->startMode == lines[3]);
    return 0;
}
