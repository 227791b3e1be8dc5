#include "files/ActivityLog.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class ActivityLogTest : public ::testing::Test {
protected:
    QTemporaryDir m_dir;
    QString m_path = m_dir.filePath("twinfeed.log");
};

TEST_F(ActivityLogTest, EveryWriteAppendsTheLineAndCrLfWithoutBom)
{
    const QByteArray start = "START EXECUTION with logging 12/22/26 07:00:00";
    // Message data travels unchanged: a separator, line ends of its own, NUL and bytes above 127.
    const QByteArray data("a|b\r\nc\0\xe9\xff||\r", 12);
    files::ActivityLog log;
    ASSERT_TRUE(log.open(m_path));
    EXPECT_TRUE(log.isOpen());
    EXPECT_TRUE(log.write(start));
    EXPECT_TRUE(log.write(data));
    log.close();
    EXPECT_FALSE(log.isOpen());
    EXPECT_EQ(contents(m_path), start + "\r\n" + data + "\r\n");
}

TEST_F(ActivityLogTest, OpenExtendsAnExistingFileAndNeverTruncates)
{
    ASSERT_TRUE(files::ActivityLog::appendLine(m_path, "first"));
    files::ActivityLog log;
    ASSERT_TRUE(log.open(m_path));
    EXPECT_TRUE(log.write("second"));
    log.close();
    EXPECT_TRUE(files::ActivityLog::appendLine(m_path, "third"));
    EXPECT_EQ(contents(m_path), "first\r\nsecond\r\nthird\r\n");
}

TEST_F(ActivityLogTest, EachLineReachesTheFileBeforeTheLogIsClosed)
{
    files::ActivityLog log;
    ASSERT_TRUE(log.open(m_path));
    ASSERT_TRUE(log.write("one"));
    EXPECT_EQ(contents(m_path), "one\r\n");
    ASSERT_TRUE(log.write("two"));
    EXPECT_EQ(contents(m_path), "one\r\ntwo\r\n");
}

TEST_F(ActivityLogTest, OpeningAnotherFileClosesTheFirst)
{
    const QString other = m_dir.filePath("other.log");
    files::ActivityLog log;
    ASSERT_TRUE(log.open(m_path));
    ASSERT_TRUE(log.open(other));
    EXPECT_TRUE(log.write("line"));
    EXPECT_EQ(contents(m_path), "");
    EXPECT_EQ(contents(other), "line\r\n");
}

TEST_F(ActivityLogTest, FailuresAreReported)
{
    const QString missingFolder = m_dir.filePath("missing/twinfeed.log");
    files::ActivityLog log;
    EXPECT_FALSE(log.write("not open"));
    EXPECT_FALSE(log.open(missingFolder));
    EXPECT_FALSE(log.isOpen());
    EXPECT_FALSE(log.write("still not open"));
    EXPECT_FALSE(files::ActivityLog::appendLine(missingFolder, "line"));
    EXPECT_FALSE(QFile::exists(missingFolder));

    ASSERT_TRUE(log.open(m_path));
    log.close();
    EXPECT_FALSE(log.write("after close"));
    EXPECT_EQ(contents(m_path), "");
}

// A file that cannot be opened: the open and the single-line write say why, as the system does.
TEST_F(ActivityLogTest, AnOpenThatFailsSaysWhy)
{
    const QString missingFolder = m_dir.filePath("missing/twinfeed.log");
    QFile file(missingFolder);
    ASSERT_FALSE(file.open(QIODevice::WriteOnly | QIODevice::Append));

    files::ActivityLog log;
    const files::ActivityLog::Result opened = log.open(missingFolder);
    EXPECT_FALSE(opened);
    EXPECT_EQ(opened.openProblem, file.errorString());
    const files::ActivityLog::Result appended =
        files::ActivityLog::appendLine(missingFolder, "line");
    EXPECT_FALSE(appended);
    EXPECT_EQ(appended.openProblem, file.errorString());

    const files::ActivityLog::Result reopened = log.open(m_path);
    EXPECT_TRUE(reopened);
    EXPECT_EQ(reopened.openProblem, "");
}

// A full disk: the write that cannot be stored reports failure instead of being lost silently.
TEST_F(ActivityLogTest, AWriteTheDiskRefusesFails)
{
    if (!QFile::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full on this host";
    files::ActivityLog log;
    ASSERT_TRUE(log.open("/dev/full"));
    EXPECT_FALSE(log.write("line"));
    const files::ActivityLog::Result appended = files::ActivityLog::appendLine("/dev/full", "line");
    EXPECT_FALSE(appended);
    EXPECT_EQ(appended.openProblem, "") << "it opened: only the write failed";
}

} // namespace
