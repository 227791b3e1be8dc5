// SPDX-License-Identifier: Apache-2.0
#include "files/Settings.h"

#include <QList>

namespace files {

namespace {

// Splits data into lines that end at CR, CR LF or a lone LF. A line exists when at least one byte
// of the file stands at its start, so a line end at the very end of the file starts no further
// line: "a\r\nb\r\nc\r\n" has three lines, "a\r\nb\r\nc\r\n\r\n" has a fourth, empty one.
QList<QByteArray> splitLines(const QByteArray& data, qsizetype wanted)
{
    QList<QByteArray> lines;
    qsizetype pos = 0;
    while (pos < data.size() && lines.size() < wanted) {
        qsizetype end = pos;
        while (end < data.size() && data[end] != '\r' && data[end] != '\n')
            ++end;
        lines.append(data.sliced(pos, end - pos));
        const bool crLf = end + 1 < data.size() && data[end] == '\r' && data[end + 1] == '\n';
        pos = end + (crLf ? 2 : 1);
    }
    return lines;
}

} // namespace

QByteArray withoutBlanksAround(const QByteArray& bytes)
{
    qsizetype begin = 0;
    qsizetype end = bytes.size();
    while (begin < end && bytes[begin] == ' ')
        ++begin;
    while (end > begin && bytes[end - 1] == ' ')
        --end;
    return bytes.sliced(begin, end - begin);
}

std::optional<Settings> Settings::parse(QByteArray data)
{
    if (data.startsWith("\xEF\xBB\xBF"))
        data.remove(0, 3);
    const QList<QByteArray> lines = splitLines(data, 4);
    if (lines.size() < 3)
        return std::nullopt;
    return Settings{lines[0], lines[1], lines[2], lines.value(3)};
}

bool Settings::autoStart() const
{
    return withoutBlanksAround(startMode) == "AVTO";
}

} // namespace files
