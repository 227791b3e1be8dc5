// SPDX-License-Identifier: Apache-2.0
#include "files/ActivityLog.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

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
    // The clock by which a log looks at its path, stepped by the test.
    qint64 m_second = 0;
    files::ActivityLog::Seconds m_clock = [this] { return m_second; };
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

// The log looks at its path once a second: within the second of a move its lines still go to the
// moved file, which is kept; from the next second on, to a new file at the path.
TEST_F(ActivityLogTest, AMovedLogIsFollowedFromTheNextSecond)
{
#ifdef _WIN32
    GTEST_SKIP() << "a file open for writing cannot be moved on Windows";
#endif
    files::ActivityLog log(m_clock);
    ASSERT_TRUE(log.open(m_path));
    ASSERT_TRUE(log.write("before"));
    ASSERT_TRUE(QFile::rename(m_path, m_path + ".1"));
    ASSERT_TRUE(log.write("in the second of the move"));
    EXPECT_FALSE(QFile::exists(m_path));
    ++m_second;
    ASSERT_TRUE(log.write("after"));
    EXPECT_EQ(contents(m_path + ".1"), "before\r\nin the second of the move\r\n");
    EXPECT_EQ(contents(m_path), "after\r\n");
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

#ifndef _WIN32

mode_t modeOf(const QString& path)
{
    struct stat status = {};
    return ::stat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_mode & 07777 : 0;
}

// Whatever the umask: what goes into a log is for its owner alone, unless the owner says otherwise.
TEST_F(ActivityLogTest, AMissingLogIsMadeForItsOwnerAloneAndAnExistingOneKeepsItsMode)
{
    const mode_t umask = ::umask(0);
    files::ActivityLog log(m_clock);
    ASSERT_TRUE(log.open(m_path));
    EXPECT_EQ(modeOf(m_path), 0600u);
    const QString single = m_dir.filePath("single.log");
    ASSERT_TRUE(files::ActivityLog::appendLine(single, "line"));
    EXPECT_EQ(modeOf(single), 0600u);

    ASSERT_TRUE(
        QFile::setPermissions(m_path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
    ASSERT_TRUE(log.open(m_path));
    EXPECT_TRUE(log.write("line"));
    EXPECT_EQ(modeOf(m_path), 0640u);

    // Taken away by a rotation: the next line starts a new file, for its owner alone.
    ASSERT_TRUE(QFile::rename(m_path, m_path + ".1"));
    ++m_second;
    EXPECT_TRUE(log.write("after the rotation"));
    EXPECT_EQ(modeOf(m_path), 0600u);

    const QString chosen = m_dir.filePath("chosen.log");
    ASSERT_TRUE(log.open(chosen, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
    EXPECT_EQ(modeOf(chosen), 0640u);
    ::umask(umask);
}

// What another user could have put in a folder that everyone may write to, such as /tmp: a log of
// theirs that anyone may write into, a link to a file of this user's.
class ForeignLogTest : public ActivityLogTest {
protected:
    static constexpr uid_t kOther = 65534; // nobody

    void SetUp() override
    {
        if (::geteuid() != 0)
            GTEST_SKIP() << "only the superuser can give a file to another user";
        ASSERT_TRUE(QDir(m_dir.path()).mkdir("shared"));
        ::chmod(QFile::encodeName(m_shared).constData(), 01777);
        QFile precious(m_precious);
        ASSERT_TRUE(precious.open(QIODevice::WriteOnly));
        precious.write("this user's own\n");
    }
    void giveAway(const QString& path)
    {
        ASSERT_EQ(::lchown(QFile::encodeName(path).constData(), kOther, gid_t(-1)), 0);
    }
    void plantLink(const QString& path)
    {
        ASSERT_TRUE(QFile::link(m_precious, path));
        giveAway(path);
    }

    QString m_shared = m_dir.filePath("shared");
    QString m_precious = m_dir.filePath("precious");
    QString m_planted = m_dir.filePath("shared/twinfeed.log");
};

TEST_F(ForeignLogTest, ALogThatAnotherUserMadeIsRefused)
{
    QFile theirs(m_planted);
    ASSERT_TRUE(theirs.open(QIODevice::WriteOnly));
    theirs.write("theirs\n");
    theirs.close();
    ::chmod(QFile::encodeName(m_planted).constData(), 0666);
    giveAway(m_planted);

    files::ActivityLog log;
    const files::ActivityLog::Result opened = log.open(m_planted);
    EXPECT_FALSE(opened);
    EXPECT_EQ(opened.openProblem,
              m_planted + " belongs to user nobody (65534), not to user root (0)");
    EXPECT_FALSE(files::ActivityLog::appendLine(m_planted, "line"));
    EXPECT_EQ(contents(m_planted), "theirs\n");
}

TEST_F(ForeignLogTest, ALinkThatAnotherUserPlantedIsNotFollowed)
{
    plantLink(m_planted);
    files::ActivityLog log;
    const files::ActivityLog::Result opened = log.open(m_planted);
    EXPECT_FALSE(opened);
    EXPECT_TRUE(opened.openProblem.startsWith("the link " + m_planted + " belongs to user nobody"))
        << opened.openProblem.toStdString();
    EXPECT_FALSE(files::ActivityLog::appendLine(m_planted, "line"));
    EXPECT_EQ(contents(m_precious), "this user's own\n");
}

// The log was moved away (or deleted) and another user put a link at its name: the next line
// does not follow it.
TEST_F(ForeignLogTest, ALinkPlantedAfterARotationIsNotFollowed)
{
    files::ActivityLog log(m_clock);
    ASSERT_TRUE(log.open(m_planted));
    ASSERT_TRUE(log.write("before"));
    ASSERT_TRUE(QFile::rename(m_planted, m_planted + ".1"));
    plantLink(m_planted);
    ++m_second;
    EXPECT_FALSE(log.write("after"));
    EXPECT_EQ(contents(m_precious), "this user's own\n");
    EXPECT_EQ(contents(m_planted + ".1"), "before\r\n");
}

#endif

} // namespace
