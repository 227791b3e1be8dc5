// SPDX-License-Identifier: Apache-2.0
#include "files/LogReader.h"

#include <gtest/gtest.h>

namespace {

using Kind = files::LogEntry::Kind;

const QByteArray kStart = "START EXECUTION with logging 12/22/26 07:00:00\r\n";
const QByteArray kStop = "STOP EXECUTION with logging 12/22/26 07:00:09\r\n";

// Builds one message record: time stamp, put date and put time, each closed by a bar, then the
// data, then the end mark of two bars, two carriage returns and a line feed. The data goes in
// unescaped, so it may itself contain bars, line ends or a whole end mark.
QByteArray messageLine(const QByteArray& data)
{
    return "12/22/26 07:00:01|20261222|07000100|" + data + "||\r\r\n";
}

// Puts the records back together in order. Equality with the input shows that no byte was lost,
// repeated or moved.
QByteArray joined(const QList<files::LogEntry>& records)
{
    QByteArray bytes;
    for (const files::LogEntry& record : records)
        bytes += record.bytes;
    return bytes;
}

TEST(LogReaderTest, ReadsTheRecordsOfARunWithAnyBytesInTheData)
{
    // The explicit length is needed because of the zero byte after c, where a constructor without
    // a length would stop.
    const QByteArray odd("a|b\r\nc\0\xe9||\r\r", 13);
    const QByteArray log = kStart + messageLine(odd) + messageLine("") + kStop;
    const QList<files::LogEntry> records = files::readLog(log);
    // The size is asserted, not just expected, because the lines below index the list.
    ASSERT_EQ(records.size(), 4);
    EXPECT_EQ(records[0].kind, Kind::Start);
    EXPECT_EQ(records[0].bytes, kStart);
    EXPECT_EQ(records[1].kind, Kind::Message);
    EXPECT_EQ(records[1].timeStamp, "12/22/26 07:00:01");
    EXPECT_EQ(records[1].putDate, "20261222");
    EXPECT_EQ(records[1].putTime, "07000100");
    EXPECT_EQ(records[1].data, odd);
    EXPECT_EQ(records[2].kind, Kind::Message);
    // With empty data three bars stand in a row: the first closes the put time and the other two
    // begin the end mark.
    EXPECT_EQ(records[2].data, "");
    EXPECT_EQ(records[3].kind, Kind::Stop);
    EXPECT_EQ(joined(records), log);
}

TEST(LogReaderTest, AMessageEndInsideTheDataEndsNothingUnlessARecordFollows)
{
    // The first end mark is followed by "not a record", so it counts as data. The second is
    // followed by the stop line and closes the message.
    const QByteArray data = "one||\r\r\nnot a record";
    const QList<files::LogEntry> records = files::readLog(messageLine(data) + kStop);
    ASSERT_EQ(records.size(), 2);
    EXPECT_EQ(records[0].data, data);
    EXPECT_EQ(records[1].kind, Kind::Stop);
}

struct DamagedCase {
    const char* name;
    QByteArray log;
    // The kinds expected in log order, with one Unreadable entry for each damaged stretch.
    QList<Kind> kinds;
};

class DamagedLogTest : public ::testing::TestWithParam<DamagedCase> {};

// Every byte stays accounted for, and the records around the damage are read.
TEST_P(DamagedLogTest, KeepsTheDamageAsUnreadableAndReadsOn)
{
    const QList<files::LogEntry> records = files::readLog(GetParam().log);
    QList<Kind> kinds;
    for (const files::LogEntry& record : records)
        kinds.append(record.kind);
    EXPECT_EQ(kinds, GetParam().kinds);
    EXPECT_EQ(joined(records), GetParam().log);
}

// The chopped calls cut inside a line end: chopped(2) leaves the message ending in two bars and
// one carriage return, and chopped(1) leaves the stop line without its line feed.
// ShortDescriptorFields has every separator, but fields of 8, 4 and 4 characters where a whole
// record has 17, 8 and 8. An empty log gives no records at all, not one empty unreadable one.
INSTANTIATE_TEST_SUITE_P(
    Logs, DamagedLogTest,
    ::testing::Values(
        DamagedCase{"CutMessage",
                    kStart + messageLine("whole") + "12/22/26 07:00:02|2026",
                    {Kind::Start, Kind::Message, Kind::Unreadable}},
        DamagedCase{"CutMessageEnd",
                    kStart + messageLine("cut").chopped(2),
                    {Kind::Start, Kind::Unreadable}},
        DamagedCase{"CutStopLine", kStart + kStop.chopped(1), {Kind::Start, Kind::Unreadable}},
        DamagedCase{"ForeignLine",
                    kStart + "written by someone else\r\n" + kStop,
                    {Kind::Start, Kind::Unreadable, Kind::Stop}},
        DamagedCase{"ShortDescriptorFields",
                    "12/22/26|2026|0700|x||\r\r\n" + kStop,
                    {Kind::Unreadable, Kind::Stop}},
        DamagedCase{"Empty", "", {}}),
    [](const auto& test) { return test.param.name; });

} // namespace
