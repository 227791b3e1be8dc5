// SPDX-License-Identifier: Apache-2.0
// The activity log's records, written as the relay writes them and read back: the same records
// with the same fields, whatever bytes the data holds (unless it holds the record end "||" CR CR
// LF itself, which the format cannot tell from the end). And the reader on any bytes: every byte
// lands in exactly one entry, and each entry is what its kind says it is.

#include "FuzzCheck.h"
#include "files/LogFormat.h"
#include "files/LogReader.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace {

using Kind = files::LogEntry::Kind;

void checkEntry(const files::LogEntry& entry)
{
    FUZZ_CHECK(!entry.bytes.isEmpty());
    switch (entry.kind) {
    case Kind::Start:
    case Kind::Stop:
        FUZZ_CHECK(entry.bytes.startsWith(entry.kind == Kind::Start ? "START EXECUTION "
                                                                    : "STOP EXECUTION "));
        FUZZ_CHECK(entry.bytes.indexOf("\r\n") == entry.bytes.size() - 2);
        break;
    case Kind::Message:
        FUZZ_CHECK(entry.timeStamp.size() >= 1 && entry.timeStamp.size() <= 21);
        FUZZ_CHECK(!entry.timeStamp.contains('|') && !entry.timeStamp.contains('\r') &&
                   !entry.timeStamp.contains('\n'));
        FUZZ_CHECK(entry.putDate.size() == 8 && entry.putTime.size() == 8);
        FUZZ_CHECK(entry.bytes == entry.timeStamp + '|' + entry.putDate + '|' + entry.putTime +
                                      '|' + entry.data + "||\r\r\n");
        break;
    case Kind::Unreadable: break;
    }
}

// Takes the input's bytes in turn.
class Input {
public:
    Input(const std::uint8_t* bytes, std::size_t size) : m_bytes(bytes), m_size(size) {}
    bool empty() const { return m_pos == m_size; }
    std::uint8_t byte() { return empty() ? 0 : m_bytes[m_pos++]; }
    QByteArray take(std::size_t count)
    {
        count = std::min(count, m_size - m_pos);
        QByteArray taken(reinterpret_cast<const char*>(m_bytes + m_pos), qsizetype(count));
        m_pos += count;
        return taken;
    }

private:
    const std::uint8_t* m_bytes;
    std::size_t m_size;
    std::size_t m_pos = 0;
};

// A time stamp as DateTimeText gives one: 1 to 21 bytes, none of them '|', CR or LF.
QByteArray timeStamp(Input& input)
{
    QByteArray stamp = input.take(1 + input.byte() % files::LogFormat::kMaxTimeStamp);
    for (char& c : stamp)
        if (c == '|' || c == '\r' || c == '\n')
            c = '/';
    return stamp.isEmpty() ? "x" : stamp;
}

// Records made from the input, written as the relay writes them, then read back.
void checkRoundTrip(Input input)
{
    QList<files::LogEntry> written;
    QByteArray log;
    bool ambiguous = false;
    while (!input.empty()) {
        files::LogEntry entry;
        const std::uint8_t kind = input.byte();
        if (kind < 64) {
            entry.kind = kind % 2 ? Kind::Start : Kind::Stop;
            entry.bytes = QByteArray(kind % 2 ? "START" : "STOP") + " EXECUTION " +
                          (kind & 2 ? "with" : "without") + " logging " + timeStamp(input) + "\r\n";
        } else {
            entry.kind = Kind::Message;
            entry.timeStamp = timeStamp(input);
            entry.putDate = input.take(files::LogFormat::kPutDateLength).leftJustified(8, ' ');
            entry.putTime = input.take(files::LogFormat::kPutTimeLength).leftJustified(8, ' ');
            const std::size_t length = input.byte() | input.byte() << 8;
            entry.data = input.take(length).left(files::LogFormat::kMaxData);
            entry.bytes = files::LogFormat::messageLine(entry.timeStamp, entry.putDate,
                                                        entry.putTime, entry.data) +
                          "\r\n";
            ambiguous = ambiguous || entry.data.contains("||\r\r\n");
        }
        log += entry.bytes;
        written.append(entry);
    }
    if (ambiguous)
        return;
    const QList<files::LogEntry> read = files::readLog(log);
    FUZZ_CHECK(read.size() == written.size());
    for (qsizetype i = 0; i < read.size(); ++i) {
        FUZZ_CHECK(read[i].kind == written[i].kind && read[i].bytes == written[i].bytes);
        FUZZ_CHECK(read[i].timeStamp == written[i].timeStamp && read[i].data == written[i].data);
        FUZZ_CHECK(read[i].putDate == written[i].putDate && read[i].putTime == written[i].putTime);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size)
{
    checkRoundTrip(Input(bytes, size));

    const QByteArray log(reinterpret_cast<const char*>(bytes), qsizetype(size));
    QByteArray joined;
    for (const files::LogEntry& entry : files::readLog(log)) {
        checkEntry(entry);
        joined += entry.bytes;
    }
    FUZZ_CHECK(joined == log);
    return 0;
}
