// The activity log reader on any bytes: every byte lands in exactly one entry, and each entry is
// what its kind says it is.

#include "FuzzCheck.h"
#include "files/LogReader.h"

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

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size)
{
    const QByteArray log(reinterpret_cast<const char*>(bytes), qsizetype(size));
    QByteArray joined;
    for (const files::LogEntry& entry : files::readLog(log)) {
        checkEntry(entry);
        joined += entry.bytes;
    }
    FUZZ_CHECK(joined == log);
    return 0;
}
