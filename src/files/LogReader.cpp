// SPDX-License-Identifier: Apache-2.0
#include "files/LogReader.h"

#include "files/LogFormat.h"

#include <optional>

namespace files {

namespace {

constexpr QByteArrayView kStart = "START EXECUTION ";
constexpr QByteArrayView kStop = "STOP EXECUTION ";
constexpr QByteArrayView kLineEnd = "\r\n";
constexpr QByteArrayView kMessageEnd = "||\r\r\n";
constexpr qsizetype kMaxTimeStamp = LogFormat::kMaxTimeStamp;
constexpr qsizetype kDescriptorField = LogFormat::kPutDateLength;
static_assert(LogFormat::kPutTimeLength == kDescriptorField);

struct Header {
    qsizetype length = 0; // up to and including the '|' before the data
    qsizetype timeStamp = 0;
};

// The header of a message record at pos: a time stamp of 1 to 21 bytes without '|', CR or LF, then
// '|', PutDate, '|', PutTime, '|'.
std::optional<Header> messageHeader(QByteArrayView log, qsizetype pos)
{
    qsizetype stamp = 0;
    while (stamp < kMaxTimeStamp && pos + stamp < log.size() && log[pos + stamp] != '|' &&
           log[pos + stamp] != '\r' && log[pos + stamp] != '\n')
        ++stamp;
    const qsizetype length = stamp + 3 + 2 * kDescriptorField;
    if (stamp == 0 || pos + length > log.size())
        return std::nullopt;
    const qsizetype date = pos + stamp + 1;
    const qsizetype time = date + kDescriptorField + 1;
    if (log[pos + stamp] != '|' || log[time - 1] != '|' || log[time + kDescriptorField] != '|')
        return std::nullopt;
    return Header{length, stamp};
}

bool startsLine(QByteArrayView log, qsizetype pos)
{
    const QByteArrayView rest = log.sliced(pos);
    return rest.startsWith(kStart) || rest.startsWith(kStop);
}

bool startsRecord(QByteArrayView log, qsizetype pos)
{
    return pos == log.size() || startsLine(log, pos) || messageHeader(log, pos).has_value();
}

// The end of the line at pos: after its CR LF, else the end of the log.
qsizetype lineEnd(QByteArrayView log, qsizetype pos)
{
    const qsizetype end = log.indexOf(kLineEnd, pos);
    return end < 0 ? log.size() : end + kLineEnd.size();
}

} // namespace

QList<LogEntry> readLog(const QByteArray& log)
{
    QList<LogEntry> records;
    qsizetype pos = 0;
    while (pos < log.size()) {
        LogEntry record;
        qsizetype end = -1;
        // A message's time stamp never starts a START or STOP line, whose first 22 bytes hold no
        // '|'; so a header is looked for first, and data of any bytes is never taken for a line.
        if (std::optional<Header> header = messageHeader(log, pos)) {
            const qsizetype data = pos + header->length;
            qsizetype at = log.indexOf(kMessageEnd, data);
            for (qsizetype next = at; next >= 0; next = log.indexOf(kMessageEnd, next + 1)) {
                if (startsRecord(log, next + kMessageEnd.size())) {
                    at = next;
                    break;
                }
            }
            if (at >= 0) {
                end = at + kMessageEnd.size();
                record.kind = LogEntry::Kind::Message;
                record.timeStamp = log.sliced(pos, header->timeStamp);
                record.putDate = log.sliced(pos + header->timeStamp + 1, kDescriptorField);
                record.putTime = log.sliced(data - 1 - kDescriptorField, kDescriptorField);
                record.data = log.sliced(data, at - data);
            }
        } else if (startsLine(log, pos)) {
            end = lineEnd(log, pos);
            if (log.sliced(pos, end - pos).endsWith(kLineEnd))
                record.kind = log.sliced(pos).startsWith(kStart) ? LogEntry::Kind::Start
                                                                 : LogEntry::Kind::Stop;
        }
        if (end < 0)
            end = lineEnd(log, pos);
        record.bytes = log.sliced(pos, end - pos);
        records.append(record);
        pos = end;
    }
    return records;
}

} // namespace files
