// SPDX-License-Identifier: Apache-2.0
// twinfeed --headless as a service runs it: settings from the command line alone, alerts on
// standard error, progress on standard output, restarts after faults, ended by a signal.

#include "QueueScene.h"
#include "ReadFile.h"
#include "RunningProgram.h"
#include "Termination.h"

#include "files/LogReader.h"
#include "platform/FileIdentity.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

#include <gtest/gtest.h>

#include <csignal>
#include <optional>
#include <set>

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

// twinfeed-qm on the scene's store; false when it failed.
bool queueTool(const QStringList& arguments)
{
    QProcess tool;
    tool.start(TWINFEED_QM_TOOL, arguments);
    return tool.waitForFinished(10000) && tool.exitCode() == 0;
}

class HeadlessTest : public ::testing::Test {
protected:
    HeadlessTest()
    {
        QDir(scene.path()).mkpath("run");
        QDir(scene.path()).mkpath("state");
    }

    // Settings in a file of their own name, away from the program's working folder, which holds
    // no twinfeed.ini.
    QString settings(const QByteArray& lines)
    {
        const QString path = scene.path("relay.settings");
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(lines);
        return path;
    }

    std::unique_ptr<RunningProgram> start(const QStringList& arguments)
    {
        return std::make_unique<RunningProgram>(
            TWINFEED_PROGRAM,
            QStringList{"--headless", "--start", "--interval", "1", "--log", logPath(),
                        "--log-copy", scene.path("copy.log"), "--clear-time",
                        clearTimeAwayFromNow()} +
                arguments,
            programEnvironment(scene.path("state")), scene.path("run"));
    }

    QString logPath() const { return scene.path("relay.log"); }
    QByteArray log() const { return readFile(logPath()); }

    // Every message that a target holds, taken off it.
    std::vector<QByteArray> drain(const std::string& queue)
    {
        std::vector<QByteArray> messages;
        while (std::optional<QByteArray> message = scene.get(queue))
            messages.push_back(*message);
        return messages;
    }

    QueueScene scene;
};

TEST_F(HeadlessTest, RelaysWithSettingsFromTheCommandLineAndReportsProgress)
{
    for (const char* queue : {"IN", "OUT1", "OUT2"})
        ASSERT_TRUE(queueTool({"define", queue}));
    const QByteArrayList messages = {"first", "second | piped", "caf\xe9"};
    for (const QByteArray& message : messages)
        scene.put("IN", message);

    const QString settingsPath = settings("IN\r\nOUT1\r\nOUT2\r\n\r\n");
    auto program = start({"--settings", settingsPath});
    EXPECT_TRUE(program->outputHas("relaying IN to OUT1 and OUT2 every 1 ms, log " +
                                   QDir::toNativeSeparators(logPath()).toLocal8Bit() +
                                   "; settings " +
                                   QDir::toNativeSeparators(settingsPath).toLocal8Bit() + "\n"))
        << program->out().toStdString() << program->errors().toStdString();
    ASSERT_TRUE(program->waitFor([&] { return scene.depth("OUT2") == 3; }));
    // The progress line comes at the end of its 10 s, once, and none follows while nothing moves.
    EXPECT_TRUE(program->outputHas(" 3 messages relayed, ")) << program->out().toStdString();
    EXPECT_EQ(program->end(SIGTERM), 0) << program->errors().toStdString();
    EXPECT_EQ(program->out().count('\n'), 2) << program->out().toStdString();
    EXPECT_EQ(program->errors(), "") << "nothing went wrong: nothing on standard error";

    for (const char* target : {"OUT1", "OUT2"}) {
        EXPECT_EQ(drain(target), std::vector<QByteArray>(messages.begin(), messages.end()));
    }
    const QByteArrayList lines = log().split('\n');
    ASSERT_EQ(lines.size(), 5) << log().toStdString();
    EXPECT_TRUE(lines[0].startsWith("START EXECUTION with logging "));
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(lines[i + 1].endsWith("|" + messages[i] + "||\r\r")) << lines[i + 1].data();
    EXPECT_FALSE(QFile::exists(scene.path("run/twinfeed.ini")));
}

// What the window would have shown in its labels and boxes, one line each after one time stamp
// (ISO 8601 with the offset from UTC) and with its cause; without a restart to come the program
// ends with status 1. The start line stands although Start's own first tick stopped the relay.
TEST_F(HeadlessTest, AFaultStopWithoutRestartEndsWithItsAlertsOnStandardError)
{
    scene.put("TEMP", "stays");
    auto program =
        start({"--settings", settings("TEMP\r\nNO_SUCH_QUEUE\r\nTEMP_TAGET2\r\nAVTO\r\n"),
               "--restart-after", "0"});
    EXPECT_EQ(program->finish(), 1) << program->errors().toStdString();
    EXPECT_TRUE(program->out().contains(" relaying TEMP to NO_SUCH_QUEUE and TEMP_TAGET2 every"))
        << program->out().toStdString();
    const QByteArrayList lines = program->errors().split('\n');
    const QByteArray time =
        "[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}[+-][0-9]{2}:[0-9]{2} ";
    const char* const expected[] = {
        ("HINT: Check the spelling of the TARGET Queue1 name, which is Case-Sensitive. "
         "\\(ReasonCode = \\(2085\\) - MQRC_UNKNOWN_OBJECT_NAME\\)"),
        "Target1 bad MQRC_UNKNOWN_OBJECT_NAME \\(2085\\)",
        // The put to target 2 that follows in the same tick finds the relay stopped.
        "Target2 bad the relay was stopped in this tick",
        "API RC: MQOPEN: CompCode =  2, Reason Code =  2085",
        "the relay stopped for a fault and --restart-after is 0: ending"};
    ASSERT_EQ(lines.size(), std::size(expected) + 1) << program->errors().toStdString();
    for (std::size_t i = 0; i < std::size(expected); ++i)
        EXPECT_TRUE(QRegularExpression(QString::fromLatin1("^" + time + expected[i] + "$"))
                        .match(QString::fromLatin1(lines[int(i)]))
                        .hasMatch())
            << lines[int(i)].toStdString();
    EXPECT_EQ(scene.depth("TEMP"), 1);
}

// A log that cannot be opened: which it is and why, and no MQI result, as every call completed.
TEST_F(HeadlessTest, ALogThatCannotBeOpenedSaysWhichAndWhy)
{
    const QString log = scene.path("no-such-folder/relay.log");
    auto program = start({"--log", log, "--restart-after", "0"});
    EXPECT_EQ(program->finish(), 1) << program->errors().toStdString();
    EXPECT_TRUE(program->errors().contains("Log file bad ")) << program->errors().toStdString();
    EXPECT_TRUE(program->errors().contains("the log " +
                                           QDir::toNativeSeparators(log).toLocal8Bit() +
                                           " cannot be opened for appending: "))
        << program->errors().toStdString();
    EXPECT_FALSE(program->errors().contains("API RC: ")) << program->errors().toStdString();
}

#ifndef _WIN32
// A link that another user planted in a folder that everyone may write to: not followed, and
// standard error says why.
TEST_F(HeadlessTest, ALogPathThatIsAnotherUsersLinkSaysWhyItIsNotFollowed)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only the superuser can give a link to another user";
    ASSERT_TRUE(QDir(scene.path()).mkdir("shared"));
    ::chmod(QFile::encodeName(scene.path("shared")).constData(), 01777);
    const QString precious = scene.path("precious");
    QFile file(precious);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("this user's own\n");
    file.close();
    const QString log = scene.path("shared/relay.log");
    ASSERT_TRUE(QFile::link(precious, log));
    ASSERT_EQ(::lchown(QFile::encodeName(log).constData(), 65534, gid_t(-1)), 0);

    auto program = start({"--log", log, "--restart-after", "0"});
    EXPECT_EQ(program->finish(), 1) << program->errors().toStdString();
    EXPECT_TRUE(program->errors().contains("Log file bad ")) << program->errors().toStdString();
    EXPECT_TRUE(program->errors().contains("the log " + log.toLocal8Bit() +
                                           " cannot be opened for appending: the link " +
                                           log.toLocal8Bit() + " belongs to user nobody (65534)"))
        << program->errors().toStdString();
    EXPECT_EQ(readFile(precious), "this user's own\n");
}
#endif

// A process of the queue manager's, stopped (SIGSTOP) while it holds the store's write lock (on
// Windows, which stops no process, waiting while it holds it): every write of the relay's waits on
// it, for the store's busy timeout of 10 s a call.
class StoppedLockHolder {
public:
    explicit StoppedLockHolder(const QString& store)
    {
        m_holder.start(TWINFEED_STORE_LOCK_HOLDER, {store});
    }
    ~StoppedLockHolder()
    {
        m_holder.kill();
        m_holder.waitForFinished(10000);
    }
    bool holds()
    {
        return QTest::qWaitFor(
            [&] {
                m_holder.waitForReadyRead(10);
                m_out += m_holder.readAllStandardOutput();
                return m_out.startsWith("holding") && stillHolds();
            },
            10000);
    }
    bool stillHolds() const
    {
#ifdef _WIN32
        return m_holder.state() == QProcess::Running;
#else
        // /proc/PID/stat: "PID (NAME) STATE ...", T for stopped.
        QFile stat(QStringLiteral("/proc/%1/stat").arg(m_holder.processId()));
        if (!stat.open(QIODevice::ReadOnly))
            return false;
        const QByteArray line = stat.readAll();
        return line.mid(line.lastIndexOf(')') + 2, 1) == "T";
#endif
    }

private:
    QProcess m_holder;
    QByteArray m_out;
};

struct EndCase {
    const char* name;
    bool window; // the window under the offscreen platform, else headless
};

class StalledStoreTest : public HeadlessTest, public ::testing::WithParamInterface<EndCase> {};

// SIGTERM while the relay's one thread waits in a call on the held store: the program ends all the
// same, long before the wait would, with every line that it logged whole and the store sound.
TEST_P(StalledStoreTest, SigtermEndsTheRelayWhileAStoppedProcessHoldsTheStore)
{
    constexpr int kMessages = 200;
    for (int i = 0; i < kMessages; ++i)
        scene.put("TEMP", "message " + QByteArray::number(i));
    // 20 messages a second: most of them are still on the source when the store is held.
    QStringList arguments = {"--interval", "50"};
    std::unique_ptr<RunningProgram> program;
    if (GetParam().window) {
        QProcessEnvironment environment = programEnvironment(scene.path("state"));
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        program = std::make_unique<RunningProgram>(
            TWINFEED_PROGRAM,
            arguments +
                QStringList{"--start", "--log", logPath(), "--clear-time", clearTimeAwayFromNow()},
            environment, scene.path("run"));
    } else {
        program = start(arguments);
    }
    ASSERT_TRUE(program->waitFor([&] { return log().count("\r\n") >= 3; })) << log().data();

    std::optional<StoppedLockHolder> holder(std::in_place,
                                            qEnvironmentVariable("TWINFEED_QM_STORE"));
    ASSERT_TRUE(holder->holds());
    // The relay's next write waits on the lock: its log stops growing.
    QTest::qWait(500);
    const QByteArray held = log();
    QTest::qWait(200);
    ASSERT_EQ(log(), held) << "the relay still writes: the store is not held";
    ASSERT_LT(held.count("\r\n"), kMessages);

    QElapsedTimer ending;
    ending.start();
    ASSERT_TRUE(sendTermination(program->process(), SIGTERM));
    EXPECT_EQ(program->finish(5000), 0) << program->errors().toStdString();
    ::testing::Test::RecordProperty("milliseconds_to_end", int(ending.elapsed()));
    EXPECT_TRUE(holder->stillHolds()) << "the program ended before the lock was released";

    // Every line whole, and no STOP line: it ended as Exit ends it.
    EXPECT_TRUE(held.endsWith("\r\n"));
    EXPECT_EQ(log(), held);
    EXPECT_FALSE(held.contains("STOP EXECUTION"));
    // The holder gone, the store takes writes again; nothing is lost: each message is on the
    // source or on target 1, and each that left the source has its record.
    holder.reset();
    scene.put("TEMP", "after");
    const std::int64_t left = scene.depth("TEMP") - 1;
    EXPECT_GE(left + scene.depth("TEMP_TAGET1"), kMessages);
    EXPECT_GE(held.count("|message "), kMessages - left);
}

INSTANTIATE_TEST_SUITE_P(Programs, StalledStoreTest,
                         ::testing::Values(EndCase{"Headless", false}, EndCase{"Window", true}),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

// A fault stop (target 1 refusing puts) and a queue manager that goes down and comes back: the
// relay starts again by itself, and every message reaches both targets.
TEST_F(HeadlessTest, RestartsAfterFaultsAndLosesNothing)
{
    auto program = start({"--restart-after", "1"});
    scene.put("TEMP", "before");
    ASSERT_TRUE(program->waitFor([&] { return scene.depth("TEMP_TAGET2") == 1; }));

    ASSERT_TRUE(queueTool({"alter", "TEMP_TAGET1", "--put", "inhibited"}));
    scene.put("TEMP", "while refused");
    EXPECT_TRUE(program->errorsHave("the relay stopped for a fault: Start again in 1 s"));
    EXPECT_TRUE(program->waitFor([&] { return log().count("START EXECUTION") >= 3; }))
        << "each restart is a Start of its own\n"
        << log().toStdString();
    ASSERT_TRUE(queueTool({"stop"}));
    EXPECT_TRUE(program->errorsHave("QM MQCONN bad MQRC_Q_MGR_NOT_AVAILABLE (2059)\n"));
    ASSERT_TRUE(queueTool({"start"}));
    // The journal shows each outage and its end.
    EXPECT_TRUE(program->errorsHave(" relaying again: QM MQCONN good\n"));
    ASSERT_TRUE(queueTool({"alter", "TEMP_TAGET1", "--put", "enabled"}));
    scene.put("TEMP", "after");

    ASSERT_TRUE(program->waitFor([&] { return scene.depth("TEMP") == 0; }))
        << program->errors().toStdString();
    EXPECT_TRUE(program->waitFor([&] { return scene.depth("TEMP_TAGET1") == 3; }));
    EXPECT_TRUE(program->errorsHave(" relaying again: Basic put good\n"));
    EXPECT_EQ(program->end(SIGTERM), 0);
    // Said once while it stood, however many restarts met it, until the outage: the relay may
    // meet it once more after the outage's own alerts, before the test enables the puts.
    const QByteArray errors = program->errors();
    EXPECT_EQ(errors.left(errors.indexOf("QM MQCONN bad"))
                  .count("Basic put bad MQRC_PUT_INHIBITED (2051)\n"),
              1)
        << errors.toStdString();
    // At least once: target 2 may hold a copy more of the message that target 1 refused.
    const std::set<QByteArray> all = {"before", "while refused", "after"};
    EXPECT_EQ(drain("TEMP_TAGET1"), (std::vector<QByteArray>{"before", "while refused", "after"}));
    const std::vector<QByteArray> target2 = drain("TEMP_TAGET2");
    EXPECT_EQ(std::set<QByteArray>(target2.begin(), target2.end()), all);
}

// An alert that stands while messages move, here a full target 2, is written once, not per message.
TEST_F(HeadlessTest, AnAlertThatStandsIsWrittenOnce)
{
    ASSERT_TRUE(queueTool({"alter", "TEMP_TAGET2", "--max-depth", "1"}));
    for (int i = 0; i < 5; ++i)
        scene.put("TEMP", "message " + QByteArray::number(i));
    auto program = start({});
    // The removing get ends the tick, after the put to target 2.
    EXPECT_TRUE(program->waitFor([&] { return scene.depth("TEMP") == 0; }));
    EXPECT_EQ(program->end(SIGTERM), 0);
    EXPECT_EQ(scene.depth("TEMP_TAGET1"), 5);
    EXPECT_EQ(program->errors().count("Additional put bad "), 1) << program->errors().toStdString();
    // Each message that target 2 missed is named, though.
    EXPECT_EQ(program->errors().count("target 2 missed: "), 4) << program->errors().toStdString();
    EXPECT_EQ(scene.depth("TEMP_TAGET2"), 1);
}

// Target 2 that cannot be opened stops the relay after target 1 took the message, which is then
// removed from the source (target 2 is the auxiliary): each restart moves one more message so.
// Standard error names each message that target 2 missed, and its record stands before the STOP
// line of the Stop that the put to target 2 ran.
TEST_F(HeadlessTest, TargetTwoRefusingNamesEachMessageItMissesAcrossRestarts)
{
    std::vector<std::pair<QByteArray, mq::MQMD>> puts;
    for (const QByteArray message : {"one", "two", "three"})
        puts.push_back({message, scene.put("TEMP", message)});
    auto program = start({"--settings", settings("TEMP\r\nTEMP_TAGET1\r\nNO_SUCH_QUEUE\r\n"),
                          "--restart-after", "1"});
    ASSERT_TRUE(program->waitFor([&] { return log().count("STOP EXECUTION") == 3; }))
        << program->errors().toStdString();
    EXPECT_EQ(program->end(SIGTERM), 0);

    EXPECT_EQ(scene.depth("TEMP"), 0);
    EXPECT_EQ(scene.depth("TEMP_TAGET1"), 3);
    const QByteArray errors = program->errors();
    EXPECT_EQ(errors.count("Target2 bad MQRC_UNKNOWN_OBJECT_NAME (2085); target 2 missed: "), 1)
        << "the alert once while it stands" << errors.toStdString();
    EXPECT_EQ(errors.count("target 2 missed: "), 3) << errors.toStdString();
    for (const auto& [message, md] : puts) {
        const QByteArray missed = "target 2 missed: " + QByteArray(md.PutDate, 8) + ' ' +
                                  QByteArray(md.PutTime, 8) + ", " +
                                  QByteArray::number(message.size()) + " bytes\n";
        EXPECT_TRUE(errors.contains(missed)) << missed.toStdString() << errors.toStdString();
    }

    // START, the record, STOP: three times over.
    const QList<files::LogEntry> entries = files::readLog(log());
    ASSERT_GE(entries.size(), 9) << log().toStdString();
    for (int run = 0; run < 3; ++run) {
        EXPECT_EQ(entries[3 * run].kind, files::LogEntry::Kind::Start) << run;
        EXPECT_EQ(entries[3 * run + 1].kind, files::LogEntry::Kind::Message) << run;
        EXPECT_EQ(entries[3 * run + 2].kind, files::LogEntry::Kind::Stop) << run;
    }
}

#ifndef _WIN32
// Under systemd, standard error goes to the journal, which stamps each line itself: the lines
// there carry no time of their own; standard output, elsewhere, keeps its stamp.
TEST_F(HeadlessTest, LinesToTheJournalCarryNoStampOfTheirOwn)
{
    const QString journal = scene.path("journal");
    {
        QFile file(journal);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    const std::optional<platform::FileIdentity> stream =
        platform::FileIdentity::ofPath(QFile::encodeName(journal).constData());
    ASSERT_TRUE(stream);
    QProcessEnvironment environment = programEnvironment(scene.path("state"));
    environment.insert("JOURNAL_STREAM",
                       QStringLiteral("%1:%2").arg(stream->device).arg(stream->inode));
    scene.put("TEMP", "stays");
    QProcess program;
    program.setProcessEnvironment(environment);
    program.setWorkingDirectory(scene.path("run"));
    program.setStandardErrorFile(journal); // truncated: the same file
    program.start(TWINFEED_PROGRAM,
                  {"--headless", "--start", "--log", logPath(), "--restart-after", "0",
                   "--settings", settings("TEMP\r\nNO_SUCH_QUEUE\r\nTEMP_TAGET2\r\n"),
                   "--clear-time", clearTimeAwayFromNow()});
    ASSERT_TRUE(program.waitForFinished(20000));
    EXPECT_EQ(program.exitCode(), 1);

    const QByteArrayList lines = readFile(journal).split('\n');
    ASSERT_GE(lines.size(), 2);
    EXPECT_EQ(lines[0], "HINT: Check the spelling of the TARGET Queue1 name, which is "
                        "Case-Sensitive. (ReasonCode = (2085) - MQRC_UNKNOWN_OBJECT_NAME)");
    EXPECT_EQ(lines[1], "Target1 bad MQRC_UNKNOWN_OBJECT_NAME (2085)");
    EXPECT_TRUE(QRegularExpression("^[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9:]{8}[+-][0-9]{2}:[0-9]{2} "
                                   "relaying TEMP to NO_SUCH_QUEUE")
                    .match(QString::fromLocal8Bit(program.readAllStandardOutput()))
                    .hasMatch());
}
#endif

// The relay's state for monitoring, in the text format that the node exporter's textfile
// collector reads: rewritten when an alert begins and ends, and at the end of the program.
TEST_F(HeadlessTest, TheStatusFileKeepsTheRelaysState)
{
    const QString status = scene.path("twinfeed.prom");
    ASSERT_TRUE(queueTool({"alter", "TEMP_TAGET2", "--put", "inhibited"}));
    scene.put("TEMP", "first");
    auto program = start({"--status-file", status});
    const QByteArray labels = R"(source="TEMP",target1="TEMP_TAGET1",target2="TEMP_TAGET2")";
    EXPECT_TRUE(program->waitFor([&] {
        return readFile(status).contains("twinfeed_alert{" + labels +
                                         R"(,text="Additional put bad"} 1)");
    })) << readFile(status).toStdString()
        << program->errors().toStdString();
    EXPECT_TRUE(readFile(status).contains("twinfeed_running{" + labels + "} 1\n"));
    EXPECT_TRUE(readFile(status).contains("# TYPE twinfeed_alert gauge\n"));

    ASSERT_TRUE(queueTool({"alter", "TEMP_TAGET2", "--put", "enabled"}));
    scene.put("TEMP", "second");
    EXPECT_TRUE(program->waitFor([&] { return !readFile(status).contains("twinfeed_alert{"); }))
        << readFile(status).toStdString() << program->errors().toStdString();
    EXPECT_TRUE(program->waitFor([&] { return scene.depth("TEMP") == 0; }));
    EXPECT_EQ(program->end(SIGTERM), 0);

    const QByteArray last = readFile(status);
    EXPECT_TRUE(last.contains("twinfeed_running{" + labels + "} 0\n")) << last.toStdString();
    EXPECT_TRUE(last.contains("twinfeed_messages_relayed_total{" + labels + "} 2\n"));
    EXPECT_TRUE(last.contains("twinfeed_restarts_total{" + labels + "} 0\n"));
    const QRegularExpressionMatch relayedAt =
        QRegularExpression("twinfeed_last_relay_timestamp_seconds\\{[^}]*\\} ([0-9]+)\n")
            .match(QString::fromLatin1(last));
    ASSERT_TRUE(relayedAt.hasMatch());
    EXPECT_NEAR(relayedAt.captured(1).toLongLong(), QDateTime::currentSecsSinceEpoch(), 60);
}

// A batch as one unit of work: every message once on each target in its order, a record each,
// and the progress line and the status file count each message, not each batch.
TEST_F(HeadlessTest, RelaysBatchesInUnitsOfWorkAndCountsEachMessage)
{
    const QString status = scene.path("twinfeed.prom");
    std::vector<QByteArray> messages;
    for (int i = 0; i < 120; ++i) {
        messages.push_back("batched " + QByteArray::number(i));
        scene.put("TEMP", messages.back());
    }
    auto program = start({"--syncpoint", "--batch", "50", "--status-file", status});
    ASSERT_TRUE(program->waitFor([&] { return scene.depth("TEMP") == 0; }))
        << program->errors().toStdString();
    EXPECT_TRUE(program->outputHas(" 120 messages relayed, ")) << program->out().toStdString();
    EXPECT_EQ(program->end(SIGTERM), 0) << program->errors().toStdString();
    EXPECT_EQ(program->errors(), "");
    EXPECT_TRUE(readFile(status).contains("twinfeed_messages_relayed_total{"
                                          R"(source="TEMP",target1="TEMP_TAGET1",)"
                                          R"(target2="TEMP_TAGET2"} 120)"))
        << readFile(status).toStdString();
    EXPECT_EQ(drain("TEMP_TAGET1"), messages);
    EXPECT_EQ(drain("TEMP_TAGET2"), messages);
    EXPECT_EQ(log().count("|batched "), 120);
}

// No fallback to the embedded queue manager: the program says which library and ends.
TEST_F(HeadlessTest, AnMqiLibraryThatCannotBeLoadedEndsItWithStatusOne)
{
    scene.put("TEMP", "stays");
    QProcessEnvironment environment = programEnvironment(scene.path("state"));
    environment.insert("TWINFEED_MQI_LIBRARY", "/nonexistent/libmqm_r.so");
    RunningProgram program(TWINFEED_PROGRAM, {"--headless", "--start", "--log", logPath()},
                           environment, scene.path("run"));
    EXPECT_EQ(program.finish(), 1);
    EXPECT_TRUE(program.errors().startsWith("twinfeed: ")) << program.errors().toStdString();
    EXPECT_TRUE(program.errors().contains("/nonexistent/libmqm_r.so"));
    EXPECT_EQ(scene.depth("TEMP"), 1);
    EXPECT_FALSE(QFile::exists(logPath()));
}

TEST_F(HeadlessTest, WithoutStartOrAvtoNothingCouldStartItSoItIsAUsageError)
{
    auto program = std::make_unique<RunningProgram>(
        TWINFEED_PROGRAM, QStringList{"--headless", "--log", logPath()},
        programEnvironment(scene.path("state")), scene.path("run"));
    EXPECT_EQ(program->finish(), 2);
    EXPECT_TRUE(program->errors().startsWith("twinfeed: --headless needs --start"));
    EXPECT_FALSE(QFile::exists(logPath()));
}

} // namespace

namespace {

// The window under Qt's offscreen platform, as the README's offscreen recipe runs it: the same
// command line, and nothing of the platform's own chatter on standard error.
TEST_F(HeadlessTest, TheOffscreenWindowTakesTheSameLineWithoutPlatformNoise)
{
    scene.put("TEMP", "through the window");
    QProcessEnvironment environment = programEnvironment(scene.path("state"));
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    RunningProgram program(
        TWINFEED_PROGRAM,
        {"--start", "--interval", "1", "--log", logPath(), "--clear-time", clearTimeAwayFromNow()},
        environment, scene.path("run"));
    EXPECT_TRUE(program.waitFor([&] { return scene.depth("TEMP_TAGET2") == 1; }));
    EXPECT_EQ(program.end(SIGTERM), 0);
    EXPECT_EQ(program.errors(), "");
    EXPECT_EQ(program.out(), "");
    EXPECT_TRUE(log().startsWith("START EXECUTION with logging ")) << log().toStdString();
}

} // namespace
