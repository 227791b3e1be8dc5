// SPDX-License-Identifier: Apache-2.0
#include "RelayFixture.h"

#include "engine/ClearSchedule.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimeZone>

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

using engine::Command;
using engine::Display;
using engine::Field;

namespace {

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// While it lives, the log cannot be deleted: POSIX deletes nothing in a folder without write
// permission, and Windows no file that is open without FILE_SHARE_DELETE (as Qt opens files).
class UndeletableLog {
public:
    explicit UndeletableLog(const QString& logPath)
        : m_folder(QFileInfo(logPath).path()), m_log(logPath)
    {
#ifdef _WIN32
        EXPECT_TRUE(m_log.open(QIODevice::ReadOnly));
#else
        QFile::setPermissions(m_folder, QFile::ReadOwner | QFile::ExeOwner);
#endif
    }
    ~UndeletableLog()
    {
        release();
    }
    void release()
    {
#ifdef _WIN32
        m_log.close();
#else
        QFile::setPermissions(m_folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
#endif
    }

private:
    QString m_folder;
    QFile m_log;
};

} // namespace

// The relay running since 6:59:00 with an empty source queue; each clear tick is an expiry of
// the clear timer.
class DailyClearTest : public RelayFixture {
protected:
    void SetUp() override { startAt(QTime(6, 59)); }

    void startAt(const QTime& time)
    {
        clock.setTime(time);
        relay.start();
        ASSERT_TRUE(panel.isEnabled(Command::Stop)) << panel.text(Display::AlertLine).toStdString();
    }
    // A clear tick at the time; whether it emptied target queue 2 of the marker put before it.
    bool clearsAt(const QTime& time)
    {
        clock.setTime(time);
        return clearTickClears();
    }
    bool clearTickClears()
    {
        put(kTarget2, "marker");
        relay.clearTimerExpired();
        return depth(kTarget2) == 0;
    }
    // Why the last clear kept the log, beside its alert; empty when none stands.
    QString clearProblem() const
    {
        const auto standing = relay.state().standing.find(engine::AlertSubject::Clear);
        return standing == relay.state().standing.end() ? QString() : standing->second.problem;
    }
    // Clear ticks once a minute of real time from now: when the clears ran, with the clock's
    // offset from UTC.
    std::vector<std::string> clearsOverMinutes(int minutes)
    {
        std::vector<std::string> clears;
        for (int minute = 0; minute < minutes; ++minute) {
            clock.advance(60);
            if (clearTickClears())
                clears.push_back(clock.now().toString(Qt::ISODate).toStdString());
        }
        return clears;
    }
    // The relay running in Berlin since the UTC time.
    void startInBerlin(const QDateTime& utc, const char* clearTime)
    {
        const QTimeZone berlin("Europe/Berlin");
        ASSERT_TRUE(berlin.isValid());
        relay.stop();
        panel.setField(Field::ClearTime, QString::fromLatin1(clearTime));
        clock.set(utc.toTimeZone(berlin));
        relay.start();
    }
    // A message relayed, so that the log holds its record.
    void relayed(const QByteArray& message)
    {
        put(kSource, message);
        relay.monitoringTimerExpired();
        ASSERT_EQ(depth(kSource), 0);
    }
    QString copyPath() const { return panel.field(Field::LogCopyPath); }
    QByteArray line(const char* text) const { return text + now().toLatin1() + "\r\n"; }
};

struct ClearCase {
    const char* clearTime;
    QTime at;
    bool clears;
};

void PrintTo(const ClearCase& c, std::ostream* os)
{
    *os << '"' << c.clearTime << "\" at " << c.at.toString("HH:mm:ss").toStdString();
}

class ClearMinuteTest : public DailyClearTest, public ::testing::WithParamInterface<ClearCase> {};

// No row's tick passes over a clear minute that the run (from 6:59) went through: those are
// caught up, in the tests after the table.
TEST_P(ClearMinuteTest, ClearsOnlyInTheMinuteOfTheClearTime)
{
    panel.setField(Field::ClearTime, QString::fromLatin1(GetParam().clearTime));
    EXPECT_EQ(clearsAt(GetParam().at), GetParam().clears);
    EXPECT_EQ(QFile::exists(copyPath()), GetParam().clears);
    expectRunning(200);
    // Outside the clear minute the clear is armed for the next one.
    EXPECT_EQ(relay.clearSchedule().isArmed(), !GetParam().clears);
}

INSTANTIATE_TEST_SUITE_P(
    ClockTimes, ClearMinuteTest,
    ::testing::Values(
        ClearCase{"7:00", QTime(6, 59, 59), false}, ClearCase{"7:00", QTime(7, 0, 0), true},
        ClearCase{"7:00", QTime(7, 0, 30), true}, ClearCase{"7:00", QTime(7, 0, 59), true},
        ClearCase{"0:15", QTime(0, 15, 0), true}, ClearCase{"0:15", QTime(12, 15, 0), false},
        ClearCase{"1:30", QTime(1, 30, 0), true}, ClearCase{"1:30", QTime(10, 30, 0), false},
        ClearCase{"1:30", QTime(11, 30, 0), false}, ClearCase{"1:30", QTime(12, 30, 0), false},
        ClearCase{"1:30", QTime(13, 30, 0), false}, ClearCase{"2:30", QTime(2, 30, 0), true},
        ClearCase{"2:30", QTime(22, 30, 0), false}, ClearCase{"2:30", QTime(23, 30, 0), false},
        // Any time of day, the hour in one or two digits.
        ClearCase{"23:30", QTime(23, 29, 59), false}, ClearCase{"23:30", QTime(23, 30, 0), true},
        ClearCase{"07:00", QTime(7, 0, 0), true}, ClearCase{"12:00", QTime(12, 0, 30), true},
        // Not of the form h:mm or hh:mm: never a clear.
        ClearCase{"7:0", QTime(7, 0, 0), false}, ClearCase{"", QTime(7, 0, 0), false},
        ClearCase{"", QTime(0, 0, 0), false}, ClearCase{"ab", QTime(7, 0, 0), false},
        ClearCase{"07:0", QTime(7, 0, 0), false}, ClearCase{"10:3", QTime(10, 30, 0), false},
        ClearCase{"7:00 ", QTime(7, 0, 0), false}, ClearCase{"7:60", QTime(8, 0, 0), false}));

TEST_F(DailyClearTest, ClearsOnceInItsMinuteAndAgainTheNextDay)
{
    EXPECT_FALSE(clearsAt(QTime(6, 59, 59)));
    EXPECT_TRUE(clearsAt(QTime(7, 0, 0)));
    EXPECT_FALSE(relay.clearSchedule().isArmed());
    EXPECT_FALSE(clearsAt(QTime(7, 0, 30)));
    EXPECT_FALSE(clearsAt(QTime(7, 0, 59)));
    EXPECT_FALSE(clearsAt(QTime(7, 1, 0)));
    EXPECT_TRUE(relay.clearSchedule().isArmed());
    EXPECT_FALSE(clearsAt(QTime(19, 0, 0)));
    clock.advance(12 * 3600);
    EXPECT_TRUE(clearsAt(QTime(7, 0, 10)));
    expectRunning(200);
}

// A clear minute that passed without a clear tick while the relay ran is caught up by the first
// clear tick after it, on the same day, once.
TEST_F(DailyClearTest, AMissedClearMinuteIsCaughtUpOnceByTheNextClearTick)
{
    EXPECT_TRUE(clearsAt(QTime(7, 1, 0)));
    EXPECT_TRUE(QFile::exists(copyPath()));
    EXPECT_TRUE(relay.clearSchedule().isArmed());
    EXPECT_FALSE(clearsAt(QTime(7, 2, 0)));
    EXPECT_FALSE(clearsAt(QTime(23, 59, 0)));
    expectRunning(200);
}

TEST_F(DailyClearTest, AClearMinuteMissedLateInTheDayIsCaughtUpThen)
{
    EXPECT_TRUE(clearsAt(QTime(19, 0, 0)));
    EXPECT_FALSE(clearsAt(QTime(19, 1, 0)));
}

// Asleep from 6:59 to 8:00 the next day: that day's clear minute passed unseen.
TEST_F(DailyClearTest, AMachineAsleepOverTheClearMinuteClearsWhenItWakes)
{
    clock.advance(24 * 3600);
    EXPECT_TRUE(clearsAt(QTime(8, 0, 0)));
}

// A second clear on the date would purge target 2 again and replace the day's copy with the few
// lines logged since the first.
TEST_F(DailyClearTest, AClockThatStepsBackOverTheMinuteKeepsTheDaysCopy)
{
    relayed("the day's message");
    EXPECT_TRUE(clearsAt(QTime(7, 0, 0)));
    const QByteArray copy = fileContents(copyPath());
    ASSERT_TRUE(copy.contains("the day's message"));

    clock.setTime(QTime(6, 30));
    relay.clearTimerExpired();
    EXPECT_EQ(clearsOverMinutes(40), std::vector<std::string>());
    EXPECT_EQ(fileContents(copyPath()), copy);
    clock.advance(24 * 3600);
    EXPECT_TRUE(clearsAt(QTime(7, 0, 0)));
}

TEST_F(DailyClearTest, TheHourThatAutumnRepeatsClearsOnceAndKeepsTheDaysCopy)
{
    if (!QTimeZone("Europe/Berlin").isValid())
        GTEST_SKIP() << "no time zone Europe/Berlin on this system";
    // 2:20 in summer time: at 3:00 the clocks go back to 2:00.
    startInBerlin(QDateTime(QDate(2026, 10, 25), QTime(0, 20), Qt::UTC), "2:30");
    relayed("the day's message");

    EXPECT_EQ(clearsOverMinutes(90), std::vector<std::string>{"2026-10-25T02:30:00+02:00"});
    EXPECT_TRUE(fileContents(copyPath()).contains("the day's message"));
    expectRunning(200);
}

// The clear minute does not exist that day: the first tick after the hour that the clocks skip.
TEST_F(DailyClearTest, TheHourThatSpringSkipsClearsAtTheFirstTickAfterIt)
{
    if (!QTimeZone("Europe/Berlin").isValid())
        GTEST_SKIP() << "no time zone Europe/Berlin on this system";
    // 1:50 in winter time: at 2:00 the clocks go forward to 3:00.
    startInBerlin(QDateTime(QDate(2026, 3, 29), QTime(0, 50), Qt::UTC), "2:30");

    EXPECT_EQ(clearsOverMinutes(30), std::vector<std::string>{"2026-03-29T03:00:00+02:00"});
    expectRunning(200);
}

TEST_F(DailyClearTest, AClearInItsMinuteIsNotCaughtUpAgain)
{
    EXPECT_TRUE(clearsAt(QTime(7, 0, 0)));
    EXPECT_FALSE(clearsAt(QTime(7, 5, 0)));
}

// A hint box held the relay up over the clear minute and its Stop ended the run: the operator's
// next Start that day runs the clear, once.
TEST_F(DailyClearTest, AClearMinutePassedUnderAHintBoxIsCaughtUpByTheNextStart)
{
    put(kTarget2, "marker");
    put(kSource, "held up");
    panel.setField(Field::Target1Queue, "NO_SUCH_QUEUE");
    panel.whileHintOpen = [&] {
        clock.setTime(QTime(7, 3));
        relay.clearTimerExpired(); // falls due while the box is open: starts nothing
    };
    relay.monitoringTimerExpired();
    expectIdle();
    ASSERT_FALSE(QFile::exists(copyPath()));

    panel.whileHintOpen = nullptr;
    panel.setField(Field::Target1Queue, QString::fromStdString(kTarget1));
    startAt(QTime(7, 10));
    EXPECT_TRUE(QFile::exists(copyPath()));
    EXPECT_EQ(depth(kTarget2), 0);
    EXPECT_EQ(depth(kTarget1), 1);
    EXPECT_FALSE(clearsAt(QTime(7, 11)));
}

// The relay was stopped over the clear minute: no clear for that day.
TEST_F(DailyClearTest, ARelayStoppedOverTheClearMinuteIsNotCleared)
{
    relay.stop();
    startAt(QTime(7, 2));
    EXPECT_FALSE(clearsAt(QTime(7, 3, 0)));
    EXPECT_FALSE(QFile::exists(copyPath()));
}

TEST_F(DailyClearTest, ARelayStartedAfterTheClearMinuteIsNotCleared)
{
    relay.stop();
    clock.advance(24 * 3600);
    startAt(QTime(7, 30));
    EXPECT_FALSE(clearsAt(QTime(7, 31, 0)));
}

// The Start that the operator presses in the clear minute runs the clear itself, once.
TEST_F(DailyClearTest, AStartInTheClearMinuteClearsOnce)
{
    relay.stop();
    put(kTarget2, "marker");
    startAt(QTime(7, 0, 5));
    EXPECT_EQ(depth(kTarget2), 0);
    EXPECT_TRUE(QFile::exists(copyPath()));

    relay.stop();
    put(kTarget2, "marker");
    startAt(QTime(7, 0, 40));
    EXPECT_EQ(depth(kTarget2), 1);
}

TEST_F(DailyClearTest, TheCopyEndsWithTheStopLineAndTheNewLogBeginsWithTheStart)
{
    const QByteArray started = logBytes();
    put(kSource, "one message");
    relay.monitoringTimerExpired();
    ASSERT_EQ(depth(kSource), 0);
    const QByteArray relayed = logBytes();
    writeFile(copyPath(), "the day before\r\n");

    clock.setTime(QTime(7, 0, 0));
    relay.clearTimerExpired();

    EXPECT_EQ(fileContents(copyPath()), relayed + line("STOP EXECUTION with logging "));
    EXPECT_TRUE(relayed.startsWith(started));
    EXPECT_EQ(logBytes(), line("START EXECUTION with logging "));
    expectRunning(200);
}

TEST_F(DailyClearTest, TargetTwoIsEmptiedWithAuxiliaryDisconnectTickedAndLongMessagesToo)
{
    relay.stop();
    panel.setTicked(true);
    startAt(QTime(6, 59));
    for (const qsizetype size : {1, 9999, 10000, 10001, 20000, 65536, 3})
        put(kTarget2, QByteArray(size, 'x'));
    put(kTarget1, "stays");

    clock.setTime(QTime(7, 0, 0));
    relay.clearTimerExpired();

    EXPECT_EQ(depth(kTarget2), 0);
    EXPECT_EQ(depth(kTarget1), 1);
    EXPECT_EQ(fileContents(copyPath()).right(line("STOP EXECUTION without logging ").size()),
              line("STOP EXECUTION without logging "));
    EXPECT_EQ(logBytes(), line("START EXECUTION without logging "));
    expectRunning(200);
}

// The puts trim the name of target queue 2, the purge does not: with a blank before the name the
// purge finds no queue and empties nothing, and the relay goes on.
TEST_F(DailyClearTest, ALeadingBlankInTheTargetTwoNameEmptiesNothing)
{
    panel.setField(Field::Target2Queue, QStringLiteral(" TEMP_TAGET2"));
    EXPECT_FALSE(clearsAt(QTime(7, 0, 0)));
    EXPECT_EQ(depth(kTarget2), 1);
    EXPECT_TRUE(QFile::exists(copyPath()));
    EXPECT_EQ(logBytes(), line("START EXECUTION with logging "));
    expectRunning(200);
}

enum class CopyFault { CopyFolderMissing, SamePath, SameFileOtherSpelling };

void PrintTo(CopyFault fault, std::ostream* os)
{
    const char* names[] = {"CopyFolderMissing", "SamePath", "SameFileOtherSpelling"};
    *os << names[static_cast<int>(fault)];
}

class CopyFaultTest : public DailyClearTest, public ::testing::WithParamInterface<CopyFault> {};

// A copy that fails keeps the log (and any earlier copy) and says so; the clear goes on.
TEST_P(CopyFaultTest, KeepsTheLogAndShowsLogCopyBad)
{
    const QString earlierCopy = path("twinfeed_old.log");
    writeFile(earlierCopy, "the day before\r\n");
    switch (GetParam()) {
    case CopyFault::CopyFolderMissing:
        panel.setField(Field::LogCopyPath, path("missing/twinfeed_old.log"));
        break;
    case CopyFault::SamePath: panel.setField(Field::LogCopyPath, logPath()); break;
    case CopyFault::SameFileOtherSpelling:
        panel.setField(Field::LogCopyPath, path("./twinfeed.log"));
        break;
    }
    const QByteArray before = logBytes();

    EXPECT_TRUE(clearsAt(QTime(7, 0, 0)));

    EXPECT_EQ(panel.text(Display::AlertLine), stamped("Log copy bad "))
        << clearProblem().toStdString();
    EXPECT_EQ(fileContents(earlierCopy), "the day before\r\n");
    EXPECT_EQ(logBytes(), before + line("STOP EXECUTION with logging ") +
                              line("START EXECUTION with logging "));
    expectRunning(200);
}

INSTANTIATE_TEST_SUITE_P(Faults, CopyFaultTest,
                         ::testing::Values(CopyFault::CopyFolderMissing, CopyFault::SamePath,
                                           CopyFault::SameFileOtherSpelling));

// A failed copy stays on show when the clear's Start then fails too: in the alert line when that
// Start left it empty, else in the state line beside the Start's own alert.
struct RestartFailure {
    const char* name;
    Field field;
    const char* text;
    const char* alertLine;
    const char* stateLine; // nullptr: left empty
};

class CopyAlertTest : public DailyClearTest,
                      public ::testing::WithParamInterface<RestartFailure> {};

TEST_P(CopyAlertTest, StaysOnShowWhenTheRestartFails)
{
    panel.setField(Field::LogCopyPath, path("missing/twinfeed_old.log"));
    panel.setField(GetParam().field, GetParam().text);

    EXPECT_TRUE(clearsAt(QTime(7, 0, 0)));

    expectIdle();
    EXPECT_EQ(panel.text(Display::AlertLine), stamped(GetParam().alertLine));
    EXPECT_EQ(panel.text(Display::StateLine),
              GetParam().stateLine ? stamped(GetParam().stateLine) : QString());
}

INSTANTIATE_TEST_SUITE_P(
    Faults, CopyAlertTest,
    ::testing::Values(RestartFailure{"BadInterval", Field::MonitoringInterval, "fast",
                                     "Monitoring interval bad ", "Log copy bad "},
                      RestartFailure{"NoSource", Field::SourceQueue, "NO_SUCH_QUEUE",
                                     "Log copy bad ", nullptr}),
    CaseName());

// On one file system the log is moved onto the copy, replacing the earlier one.
TEST_F(DailyClearTest, TheLogBecomesTheCopyWhole)
{
    writeFile(copyPath(), "the day before\r\n");
    const QByteArray before = logBytes();

    EXPECT_TRUE(clearsAt(QTime(7, 0, 0)));

    EXPECT_EQ(fileContents(copyPath()), before + line("STOP EXECUTION with logging "));
    EXPECT_EQ(logBytes(), line("START EXECUTION with logging "));
}

#ifndef _WIN32
// A log or copy path that is a link to a file elsewhere (another disk, say) stays a link: the
// clear writes the copy through it and starts the new log at the link's target.
struct LinkedPath {
    const char* name;
    bool logIsALink;
    bool copyIsALink;
};

class LinkedPathTest : public DailyClearTest, public ::testing::WithParamInterface<LinkedPath> {};

TEST_P(LinkedPathTest, StaysALinkWithTheFileAtItsTarget)
{
    const QString elsewhere = path("elsewhere");
    ASSERT_TRUE(QDir(path()).mkdir("elsewhere"));
    if (GetParam().logIsALink) {
        relay.stop();
        ASSERT_TRUE(QFile::rename(logPath(), elsewhere + "/twinfeed.log"));
        ASSERT_TRUE(QFile::link(elsewhere + "/twinfeed.log", logPath()));
        startAt(QTime(6, 59));
    }
    if (GetParam().copyIsALink) {
        writeFile(elsewhere + "/twinfeed_old.log", "the day before\r\n");
        ASSERT_TRUE(QFile::link(elsewhere + "/twinfeed_old.log", copyPath()));
    }
    const QByteArray before = logBytes();

    EXPECT_TRUE(clearsAt(QTime(7, 0, 0)));

    EXPECT_EQ(panel.text(Display::AlertLine), "");
    EXPECT_EQ(QFileInfo(logPath()).isSymLink(), GetParam().logIsALink);
    EXPECT_EQ(QFileInfo(copyPath()).isSymLink(), GetParam().copyIsALink);
    EXPECT_EQ(fileContents(copyPath()), before + line("STOP EXECUTION with logging "));
    EXPECT_EQ(logBytes(), line("START EXECUTION with logging "));
    if (GetParam().logIsALink) {
        EXPECT_EQ(fileContents(elsewhere + "/twinfeed.log"), logBytes());
    }
    if (GetParam().copyIsALink) {
        EXPECT_EQ(fileContents(elsewhere + "/twinfeed_old.log"), fileContents(copyPath()));
    }
}

INSTANTIATE_TEST_SUITE_P(Links, LinkedPathTest,
                         ::testing::Values(LinkedPath{"Log", true, false},
                                           LinkedPath{"Copy", false, true},
                                           LinkedPath{"Both", true, true}),
                         CaseName());
#endif

#ifndef _WIN32
mode_t modeOf(const QString& path)
{
    struct stat status = {};
    return ::stat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_mode & 07777 : 0;
}

// The mode that the operator gave the log: the copy has it, and the next day's log too.
TEST_F(DailyClearTest, TheCopyAndTheNextLogKeepTheLogsMode)
{
    ASSERT_EQ(modeOf(logPath()), 0600u);
    ASSERT_TRUE(
        QFile::setPermissions(logPath(), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
    writeFile(copyPath(), "the day before\r\n");

    EXPECT_TRUE(clearsAt(QTime(7, 0, 0)));

    EXPECT_EQ(panel.text(Display::AlertLine), "");
    EXPECT_EQ(modeOf(copyPath()), 0640u);
    EXPECT_EQ(modeOf(logPath()), 0640u);
    EXPECT_EQ(logBytes(), line("START EXECUTION with logging "));
}

// Another file system (a tmpfs): the log is copied there, not moved, with its mode.
TEST_F(DailyClearTest, ACopyOnAnotherFileSystemHasTheLogsMode)
{
    struct stat here = {};
    struct stat shm = {};
    if (::stat(QFile::encodeName(path()).constData(), &here) != 0 ||
        ::stat("/dev/shm", &shm) != 0 || here.st_dev == shm.st_dev)
        GTEST_SKIP() << "no /dev/shm on another file system";
    const QTemporaryDir elsewhere(QStringLiteral("/dev/shm/twinfeed-XXXXXX"));
    ASSERT_TRUE(elsewhere.isValid());
    panel.setField(Field::LogCopyPath, elsewhere.filePath("twinfeed_old.log"));
    writeFile(copyPath(), "the day before\r\n");
    ASSERT_TRUE(
        QFile::setPermissions(copyPath(), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther));
    const QByteArray before = logBytes();

    EXPECT_TRUE(clearsAt(QTime(7, 0, 0)));

    EXPECT_EQ(panel.text(Display::AlertLine), "");
    EXPECT_EQ(fileContents(copyPath()), before + line("STOP EXECUTION with logging "));
    EXPECT_EQ(modeOf(copyPath()), 0600u);
    EXPECT_EQ(QDir(elsewhere.path()).entryList(QDir::Files), QStringList{"twinfeed_old.log"});
}

// What another user could have put in a folder that everyone may write to (/tmp) where the log
// and its copy are kept: a link to a file of the relay's user, or a file of their own.
struct PlantedPath {
    const char* name;
    Field field;
    bool link; // else a file of theirs that anyone may write into
    const char* alert;
};

class PlantedPathTest : public DailyClearTest, public ::testing::WithParamInterface<PlantedPath> {
protected:
    static constexpr uid_t kOther = 65534; // nobody

    void SetUp() override
    {
        if (::geteuid() != 0)
            GTEST_SKIP() << "only the superuser can give a file to another user";
        ASSERT_TRUE(QDir(path()).mkdir("shared"));
        ::chmod(QFile::encodeName(path("shared")).constData(), 01777);
        writeFile(m_precious, "this user's own\n");
        panel.setField(Field::LogPath, path("shared/twinfeed.log"));
        panel.setField(Field::LogCopyPath, path("shared/twinfeed_old.log"));
        startAt(QTime(6, 59));
    }
    // Puts another user's link or file at the path.
    void plant(const QString& at)
    {
        if (GetParam().link) {
            ASSERT_TRUE(QFile::link(m_precious, at));
        } else {
            writeFile(at, "theirs\n");
            ::chmod(QFile::encodeName(at).constData(), 0666);
        }
        ASSERT_EQ(::lchown(QFile::encodeName(at).constData(), kOther, gid_t(-1)), 0);
    }

    QString m_precious = path("precious");
};

TEST_P(PlantedPathTest, IsNeitherWrittenNorDeleted)
{
    const PlantedPath& c = GetParam();
    const QString planted = panel.field(c.field);
    const QString moved = path("shared/moved.log");
    // The log moved away (by a rotation, say): its name is free for a moment.
    if (c.field == Field::LogPath) {
        ASSERT_TRUE(QFile::rename(logPath(), moved));
    }
    plant(planted);
    const QByteArray log = fileContents(c.field == Field::LogPath ? moved : logPath());

    EXPECT_TRUE(clearsAt(QTime(7, 0, 0)));

    EXPECT_EQ(fileContents(m_precious), "this user's own\n");
    EXPECT_EQ(QFileInfo(planted).isSymLink(), c.link);
    if (!c.link) {
        EXPECT_EQ(fileContents(planted), "theirs\n");
    }
    const QString reason = clearProblem();
    EXPECT_TRUE(reason.contains(planted + (c.link ? " belongs to user nobody (65534), in "
                                                  : " belongs to user nobody (65534), not to")))
        << reason.toStdString();
    if (c.field == Field::LogCopyPath) {
        // The log is kept, and the relay goes on with it.
        EXPECT_EQ(panel.text(Display::AlertLine), stamped(c.alert));
        EXPECT_TRUE(fileContents(logPath()).startsWith(log));
        expectRunning(200);
    } else {
        // Nor will the Start after the clear write into it.
        EXPECT_EQ(panel.text(Display::AlertLine), stamped("Log file bad "));
        EXPECT_EQ(panel.text(Display::StateLine), stamped(c.alert));
        EXPECT_FALSE(QFile::exists(copyPath()));
        expectIdle();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Planted, PlantedPathTest,
    ::testing::Values(PlantedPath{"LinkAtTheCopy", Field::LogCopyPath, true, "Log copy bad "},
                      PlantedPath{"FileAtTheCopy", Field::LogCopyPath, false, "Log copy bad "},
                      PlantedPath{"LinkAtTheLog", Field::LogPath, true, "Log file bad "},
                      PlantedPath{"FileAtTheLog", Field::LogPath, false, "Log file bad "}),
    CaseName());
#endif

// A log that was copied but cannot be deleted is kept and the next day's log goes on in it.
TEST_F(DailyClearTest, ALogThatCannotBeDeletedShowsLogDeleteBad)
{
#ifndef _WIN32
    if (::geteuid() == 0)
        GTEST_SKIP() << "the superuser may delete in any folder";
#endif
    const QString logFolder = path("logs");
    ASSERT_TRUE(QDir(path()).mkdir("logs"));
    relay.stop();
    panel.setField(Field::LogPath, logFolder + "/twinfeed.log");
    startAt(QTime(6, 59));
    UndeletableLog undeletable(logFolder + "/twinfeed.log");
    const QByteArray before = logBytes();

    EXPECT_TRUE(clearsAt(QTime(7, 0, 0)));

    undeletable.release();
    EXPECT_EQ(panel.text(Display::AlertLine), stamped("Log delete bad "))
        << clearProblem().toStdString();
    const QByteArray stopped = before + line("STOP EXECUTION with logging ");
    EXPECT_EQ(fileContents(copyPath()), stopped);
    EXPECT_EQ(logBytes(), stopped + line("START EXECUTION with logging "));
    expectRunning(200);
}
