// SPDX-License-Identifier: Apache-2.0
// The activity log keeps the record of every removed message: when its file is deleted or moved
// away while the relay runs, and when no file can take the line.

#include "RelayFixture.h"

#include <QFile>

#include <optional>

#ifndef _WIN32
#include <csignal>

#include <sys/resource.h>
#endif

using engine::Display;
using namespace mq;

class RelayLog : public RelayFixture {
protected:
    // The record of a message put now, as the log holds it.
    QByteArray record(const MQMD& md, const QByteArray& data) const
    {
        return now().toLatin1() + '|' + fieldBytes(md.PutDate) + '|' + fieldBytes(md.PutTime) +
               '|' + data.left(10000) + "||\r\r\n";
    }
    QByteArray line(const char* text) const { return text + now().toLatin1() + "\r\n"; }
};

// The record is in the log once target 1 holds the copy, before the get removes the message: a
// kill between the two can leave the message twice, never a removed message without its record.
TEST_F(RelayLog, TheRecordIsWrittenBeforeTheRemovingGet)
{
    relay.start();
    const MQMD md = put(kSource, "recorded first");
    int puts = 0;
    std::optional<QByteArray> logAtTheGet;
    std::int64_t sourceAtTheGet = -1;
    panel.afterSetText = [&](std::optional<Display> display, const QString& text) {
        if (display != Display::LastCallResult)
            return;
        if (text.startsWith("MQPUT"))
            ++puts;
        else if (puts == 2 && text.startsWith("MQOPEN") && !logAtTheGet) {
            logAtTheGet = logBytes();
            sourceAtTheGet = depth(kSource);
        }
    };

    relay.monitoringTick();

    ASSERT_TRUE(logAtTheGet);
    EXPECT_TRUE(logAtTheGet->endsWith(record(md, "recorded first")));
    EXPECT_EQ(sourceAtTheGet, 1);
    EXPECT_EQ(depth(kSource), 0);
    EXPECT_EQ(logBytes().count("||\r\r\n"), 1);
}

// Where an open file can be deleted or moved away, and a file system can be full at a chosen size.
#ifndef _WIN32

namespace {

// Writes beyond `bytes` in any file fail for the life of the object (a file system that is full
// at that size): a write that crosses the limit is cut short, as on a full disk.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &m_saved);
        m_savedHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_saved;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &m_saved);
        std::signal(SIGXFSZ, m_savedHandler);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit m_saved{};
    void (*m_savedHandler)(int) = nullptr;
};

} // namespace

TEST_F(RelayLog, ADeletedLogIsFollowedByANewFileAtItsPath)
{
    relay.start();
    put(kSource, "before");
    relay.monitoringTick();
    ASSERT_TRUE(QFile::remove(logPath()));
    // The log looks at its path once a second.
    clock.advance(1);

    const MQMD md = put(kSource, "after the delete");
    relay.monitoringTick();
    relay.stop();

    EXPECT_EQ(logBytes(), record(md, "after the delete") + line("STOP EXECUTION with logging "));
    EXPECT_EQ(panel.text(Display::AlertLine), "Message N  2");
}

TEST_F(RelayLog, AMovedLogKeepsItsLinesAndANewFileTakesTheNext)
{
    const QString moved = path("twinfeed.log.1");
    relay.start();
    const MQMD first = put(kSource, "first");
    relay.monitoringTick();
    const QByteArray kept = line("START EXECUTION with logging ") + record(first, "first");
    ASSERT_TRUE(QFile::rename(logPath(), moved));
    // The log looks at its path once a second.
    clock.advance(1);

    const MQMD second = put(kSource, "second");
    relay.monitoringTick();

    EXPECT_EQ(fileContents(moved), kept);
    EXPECT_EQ(logBytes(), record(second, "second"));
}

// A line that no file takes goes to standard error whole, and "Log write bad " shows.
TEST_F(RelayLog, ALineThatNoFileTakesGoesToStandardError)
{
    if (!QFile::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full here";
    relay.start();
    const QByteArray before = logBytes();
    // The path now names a device that is always full: the log follows it there, and so does the
    // fallback write.
    ASSERT_TRUE(QFile::rename(logPath(), path("old.log")));
    ASSERT_TRUE(QFile::link("/dev/full", logPath()));
    clock.advance(1);
    const MQMD md = put(kSource, "kept on standard error");

    testing::internal::CaptureStderr();
    relay.monitoringTick();
    const std::string stderrText = testing::internal::GetCapturedStderr();

    EXPECT_TRUE(
        QByteArray::fromStdString(stderrText).endsWith(record(md, "kept on standard error")))
        << stderrText;
    EXPECT_EQ(panel.text(Display::AlertLine), stamped("Log write bad "));
    EXPECT_EQ(depth(kSource), 0);
    EXPECT_EQ(fileContents(path("old.log")), before);

    // The STOP line likewise.
    testing::internal::CaptureStderr();
    relay.stop();
    EXPECT_TRUE(QByteArray::fromStdString(testing::internal::GetCapturedStderr())
                    .endsWith(line("STOP EXECUTION with logging ")));
}

// On a full file system a record cut short is cut back, so that the next one that fits stands on
// a line of its own, and the record that did not fit is on standard error.
TEST_F(RelayLog, ARecordCutShortLeavesNoPartOfItInTheFile)
{
    // Earlier days' lines make the log longer than the record, so that the limit below holds back
    // only the log, not the capture of standard error.
    ASSERT_TRUE(files::ActivityLog::appendLine(logPath(), QByteArray(20000, 'e')));
    relay.start();
    const QByteArray before = logBytes();
    const QByteArray longData(5000, 'x');
    const MQMD cut = put(kSource, longData);
    // The file system is full only while the record is written, after the put to target 1 and
    // before the put to target 2, so that the queue manager's own store keeps working.
    std::optional<FileSizeLimit> full;
    int puts = 0;
    panel.afterSetText = [&](std::optional<Display> display, const QString& text) {
        if (display == Display::LastCallResult && text.startsWith("MQPUT") && ++puts == 1)
            full.emplace(static_cast<rlim_t>(before.size() + 100));
        else if (full && (display == Display::AlertLine || display == Display::LastCallResult))
            full.reset();
    };
    testing::internal::CaptureStderr();
    relay.monitoringTick();
    const std::string stderrText = testing::internal::GetCapturedStderr();
    panel.afterSetText = nullptr;

    ASSERT_EQ(puts, 2);
    EXPECT_EQ(depth(kSource), 0);
    EXPECT_EQ(logBytes(), before);
    EXPECT_EQ(QByteArray::fromStdString(stderrText), record(cut, longData));
    EXPECT_EQ(panel.text(Display::AlertLine), stamped("Log write bad "));

    const MQMD next = put(kSource, "fits again");
    relay.monitoringTick();
    EXPECT_EQ(logBytes(), before + record(next, "fits again"));
}

#endif
