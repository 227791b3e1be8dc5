// SPDX-License-Identifier: Apache-2.0
// twinfeed-qm run as a process on a store of its own.

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

struct Outcome {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

class TwinfeedQmTest : public ::testing::Test {
public:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }

    QStringList withStore(QStringList arguments) const
    {
        return arguments << "--store" << m_dir.filePath("qmgr.db");
    }

    Outcome run(const QStringList& arguments, const QByteArray& input = {}) const
    {
        QProcess process;
        process.start(kProgram, withStore(arguments));
        EXPECT_TRUE(process.waitForStarted());
        process.write(input);
        process.closeWriteChannel();
        EXPECT_TRUE(process.waitForFinished(30000));
        return {process.exitCode(), process.readAllStandardOutput(),
                process.readAllStandardError()};
    }

    void expectOk(const QStringList& arguments, const QByteArray& input = {}) const
    {
        Outcome result = run(arguments, input);
        EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
    }

    static inline const QString kProgram = TWINFEED_BINARY_DIR "/src/cli/twinfeed-qm";
    QTemporaryDir m_dir;
};

TEST_F(TwinfeedQmTest, DefinesPutsBrowsesAndGets)
{
    expectOk({"define", "TEMP", "--max-depth", "10", "--priority", "2", "--persistence", "yes"});
    expectOk({"put", "TEMP", "hello", "two words"});
    EXPECT_EQ(run({"depth", "TEMP"}).out, "2\n");
    EXPECT_EQ(run({"list"}).out, "TEMP depth 2 available 2 uncommitted-puts 0 uncommitted-gets 0 "
                                 "max-depth 10 max-msg-length 4194304 put enabled get enabled "
                                 "priority 2 persistence yes\n");

    QByteArray browsed = run({"browse", "TEMP"}).out;
    EXPECT_TRUE(browsed.contains("Format: MQSTR   \n"));
    EXPECT_TRUE(browsed.contains("Priority: 2\n"));
    EXPECT_TRUE(browsed.contains("Persistence: 1\n"));
    EXPECT_TRUE(browsed.contains("CodedCharSetId: 819\n"));
#ifdef _WIN32
    // Windows names the program by the rightmost 28 characters of its full path.
    EXPECT_TRUE(browsed.contains("twinfeed-qm.exe\n"));
#else
    EXPECT_TRUE(browsed.contains("PutApplName: twinfeed-qm"));
#endif
    EXPECT_TRUE(browsed.contains("MsgId: 414D5120"));
    EXPECT_TRUE(browsed.contains("Length: 9\ntwo words\n"));
    EXPECT_EQ(browsed.count("MsgId: "), 2);

    EXPECT_EQ(run({"get", "TEMP"}).out, "hello\n");
    EXPECT_EQ(run({"get", "TEMP", "--all"}).out, "two words\n");
    Outcome empty = run({"get", "TEMP", "--wait", "10"});
    EXPECT_EQ(empty.exitCode, 3);
    EXPECT_EQ(empty.out, "");
}

TEST_F(TwinfeedQmTest, PutsLinesOfStandardInputAndTheBytesOfAFile)
{
    expectOk({"define", "Q"});
    expectOk({"put", "Q"}, "first\n\nthird");
    EXPECT_EQ(run({"get", "Q", "--count", "3"}).out, "first\n\nthird\n");

    QByteArray bytes;
    for (int i = 0; i < 256; ++i)
        bytes.append(static_cast<char>(i));
    QFile file(m_dir.filePath("message.bin"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes.repeated(40));
    file.close();
    expectOk({"put", "Q", "--file", file.fileName()});
    EXPECT_EQ(run({"get", "Q", "--raw"}).out, bytes.repeated(40));

    // A file that cannot be read fails the command, with why, and puts nothing.
    const QString missing = m_dir.filePath("missing.bin");
    Outcome unread = run({"put", "Q", "--file", missing});
    EXPECT_EQ(unread.exitCode, 1);
    EXPECT_TRUE(
        unread.err.startsWith("twinfeed-qm put Q: cannot read " + missing.toLocal8Bit() + ": "))
        << unread.err.toStdString();
    EXPECT_FALSE(unread.err.contains("usage:")) << unread.err.toStdString();
    EXPECT_EQ(run({"depth", "Q"}).out, "0\n");
}

TEST_F(TwinfeedQmTest, ClearsAndDeletes)
{
    expectOk({"define", "Q"});
    expectOk({"put", "Q", "a", "b", "c"});
    Outcome refused = run({"delete", "Q"});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_EQ(refused.err, "twinfeed-qm delete Q: MQRC_Q_NOT_EMPTY (2055)\n");
    EXPECT_EQ(run({"clear", "Q"}).out, "3\n");
    expectOk({"put", "Q", "d"});
    expectOk({"delete", "Q", "--purge"});
    EXPECT_EQ(run({"list"}).out, "");
}

TEST_F(TwinfeedQmTest, RefusalsExitWithOneAndTheReason)
{
    expectOk({"define", "Q"});
    Outcome unknown = run({"put", "NOPE", "x"});
    EXPECT_EQ(unknown.exitCode, 1);
    EXPECT_EQ(unknown.err, "twinfeed-qm put NOPE: MQRC_UNKNOWN_OBJECT_NAME (2085)\n");
    EXPECT_EQ(run({"get", "NOPE"}).err, "twinfeed-qm get NOPE: MQRC_UNKNOWN_OBJECT_NAME (2085)\n");
    EXPECT_EQ(run({"alter", "NOPE", "--put", "inhibited"}).exitCode, 1);
    EXPECT_EQ(run({"define", "Q"}).err,
              "twinfeed-qm define Q: MQRC_OBJECT_ALREADY_EXISTS (2100)\n");

    expectOk({"alter", "Q", "--put", "inhibited"});
    EXPECT_EQ(run({"put", "Q", "x"}).err, "twinfeed-qm put Q: MQRC_PUT_INHIBITED (2051)\n");

    expectOk({"stop"});
    Outcome stopped = run({"get", "Q"});
    EXPECT_EQ(stopped.exitCode, 1);
    EXPECT_EQ(stopped.err, "twinfeed-qm get Q: MQRC_Q_MGR_NOT_AVAILABLE (2059)\n");
    expectOk({"start"});
    EXPECT_EQ(run({"get", "Q"}).exitCode, 3);
}

TEST_F(TwinfeedQmTest, AWaitingGetReceivesAMessagePutByAnotherProcess)
{
    expectOk({"define", "Q"});
    QProcess getter;
    getter.start(kProgram, withStore({"get", "Q", "--wait", "60000"}));
    ASSERT_TRUE(getter.waitForStarted());
    expectOk({"put", "Q", "news"});
    ASSERT_TRUE(getter.waitForFinished(60000));
    EXPECT_EQ(getter.exitCode(), 0);
    EXPECT_EQ(getter.readAllStandardOutput(), "news\n");
}

struct UsageCase {
    QStringList arguments;
    QByteArray error; // the first line on standard error
    QByteArray usage; // the usage line that follows it
};

class TwinfeedQmUsageTest : public TwinfeedQmTest,
                            public ::testing::WithParamInterface<UsageCase> {};

// A usage error names the command, gives its usage line alone and points to its --help.
TEST_P(TwinfeedQmUsageTest, ExitsWithTwoAndTheCommandsUsageLine)
{
    Outcome result = run(GetParam().arguments);
    EXPECT_EQ(result.exitCode, 2);
    const QByteArray command = GetParam().arguments.value(0).toUtf8();
    const bool known = !GetParam().usage.startsWith("COMMAND");
    EXPECT_EQ(result.err, GetParam().error + "\nusage: twinfeed-qm " + GetParam().usage +
                              "\nTry 'twinfeed-qm " + (known ? command + " " : "") + "--help'.\n");
    EXPECT_EQ(result.out, "");
}

const QByteArray kDefineUsage =
    "define QUEUE [--max-depth N] [--max-msg-length N] [--put enabled|inhibited]\n"
    "    [--get enabled|inhibited] [--priority N] [--persistence yes|no] [--replace | "
    "--if-missing]";
const QByteArray kGetUsage = "get QUEUE [--wait MS] [--count N | --all] [--raw]";
const QByteArray kProgramUsage = "COMMAND [ARGUMENTS] [--store PATH]";

INSTANTIATE_TEST_SUITE_P(
    Mistakes, TwinfeedQmUsageTest,
    ::testing::Values(
        UsageCase{{}, "twinfeed-qm: no command given", kProgramUsage},
        UsageCase{{"bogus"}, "twinfeed-qm: unknown command bogus", kProgramUsage},
        UsageCase{{"define"}, "twinfeed-qm define: missing argument", kDefineUsage},
        UsageCase{{"define", "Q", "extra"},
                  "twinfeed-qm define: unexpected argument extra",
                  kDefineUsage},
        UsageCase{{"list", "extra"}, "twinfeed-qm list: unexpected argument extra", "list"},
        UsageCase{{"define", "Q", "--put", "maybe"},
                  "twinfeed-qm define: --put is enabled or inhibited",
                  kDefineUsage},
        UsageCase{{"define", "Q", "--max-depth", "-1"},
                  "twinfeed-qm define: --max-depth needs a number from 0 to 999999999",
                  kDefineUsage},
        UsageCase{{"define", "Q", "--priority", "10"},
                  "twinfeed-qm define: --priority needs a number from 0 to 9",
                  kDefineUsage},
        UsageCase{{"define", "Q", "--replace", "--if-missing"},
                  "twinfeed-qm define: --replace and --if-missing exclude each other",
                  kDefineUsage},
        UsageCase{{"get", "Q", "--count", "x"},
                  "twinfeed-qm get: --count needs a number from 1 to 2147483647",
                  kGetUsage},
        UsageCase{{"get", "Q", "--count", "2", "--all"},
                  "twinfeed-qm get: --count and --all exclude each other",
                  kGetUsage},
        UsageCase{{"get", "--nope", "Q"}, "twinfeed-qm get: unknown option --nope", kGetUsage},
        UsageCase{{"put", "Q", "x", "--file", "f"},
                  "twinfeed-qm put: TEXT and --file exclude each other",
                  "put QUEUE [TEXT ...] [--file F]"},
        UsageCase{{"depth", "Q", "--purge"},
                  "twinfeed-qm depth: option --purge does not apply",
                  "depth QUEUE"}),
    [](const auto& test) {
        QString name = "Arguments_" + test.param.arguments.join('_');
        return name.replace(QRegularExpression("[^A-Za-z0-9_]"), "_").toStdString();
    });

// --help of each command: its usage line and what it does, even without its arguments.
TEST_F(TwinfeedQmTest, EachCommandHasItsHelp)
{
    const QByteArray all = run({"--help"}).out;
    for (const char* command : {"define", "alter", "delete", "list", "depth", "put", "browse",
                                "get", "clear", "qmgr", "stop", "start"}) {
        Outcome help = run({command, "--help"});
        EXPECT_EQ(help.exitCode, 0) << command;
        const QByteArray usage = help.out.split('\n').value(0);
        EXPECT_TRUE(usage.startsWith(QByteArray("usage: twinfeed-qm ") + command))
            << help.out.toStdString();
        EXPECT_TRUE(all.contains("  " + usage.mid(19))) << command;
        EXPECT_GT(help.out.count('\n'), 2) << command;
    }
    EXPECT_FALSE(QFile::exists(m_dir.filePath("qmgr.db")));
}

TEST_F(TwinfeedQmTest, DefineReplacesOrKeepsAnExistingQueueWhenAsked)
{
    expectOk({"define", "Q", "--max-depth", "7", "--priority", "3"});
    const QByteArray defined = run({"list"}).out;
    expectOk({"define", "Q", "--if-missing", "--max-depth", "9"});
    EXPECT_EQ(run({"list"}).out, defined);
    // As DEFINE ... REPLACE: the attributes named, the defaults for the others.
    expectOk({"define", "Q", "--replace", "--max-depth", "9"});
    EXPECT_EQ(run({"list"}).out, "Q depth 0 available 0 uncommitted-puts 0 uncommitted-gets 0 "
                                 "max-depth 9 max-msg-length 4194304 put enabled get enabled "
                                 "priority 0 persistence no\n");
    // Both define a queue that is missing.
    expectOk({"define", "R", "--replace"});
    expectOk({"define", "S", "--if-missing"});
    EXPECT_EQ(run({"depth", "R"}).out, "0\n");
    EXPECT_EQ(run({"depth", "S"}).out, "0\n");
}

// get's exit status tells a script whether a message came: 3 when none did.
TEST_F(TwinfeedQmTest, GetExitsWithThreeWhenNoMessageCame)
{
    expectOk({"define", "Q"});
    for (const QStringList& get :
         QList<QStringList>{{"get", "Q"}, {"get", "Q", "--wait", "20"}, {"get", "Q", "--all"}}) {
        Outcome result = run(get);
        EXPECT_EQ(result.exitCode, 3) << get.join(' ').toStdString();
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, "");
    }
    expectOk({"put", "Q", "only"});
    Outcome fewer = run({"get", "Q", "--count", "3"});
    EXPECT_EQ(fewer.exitCode, 0);
    EXPECT_EQ(fewer.out, "only\n");
}

// A command that only reads says that no store is at the path, and makes none there.
TEST_F(TwinfeedQmTest, ReadingCommandsMakeNoStore)
{
    const QString store = m_dir.filePath("qmgr.db");
    for (const QStringList& command :
         QList<QStringList>{{"list"}, {"depth", "Q"}, {"browse", "Q"}, {"qmgr"}}) {
        Outcome result = run(command);
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_EQ(result.err, "twinfeed-qm " + command.join(' ').toUtf8() +
                                  ": there is no store at " + store.toLocal8Bit() + "\n");
        EXPECT_TRUE(QDir(m_dir.path()).isEmpty()) << command.join(' ').toStdString();
    }
    expectOk({"define", "Q"});
    EXPECT_EQ(run({"depth", "Q"}).out, "0\n");
}

// The MQI's queue name holds 48 characters: a longer name is refused by every command that takes
// one, never cut to name the queue of its first 48.
TEST_F(TwinfeedQmTest, EveryCommandRefusesAQueueNameLongerThan48Characters)
{
    const QString name48(48, 'Q');
    const QString name49 = name48 + "X";
    expectOk({"define", name48});
    expectOk({"put", name48, "kept"});
    const QList<QStringList> commands = {
        {"define", name49},
        {"alter", name49, "--max-depth", "7"},
        {"delete", name49, "--purge"},
        {"depth", name49},
        {"put", name49, "more"},
        {"browse", name49},
        {"get", name49},
        {"clear", name49},
    };
    for (const QStringList& command : commands) {
        Outcome result = run(command);
        EXPECT_EQ(result.exitCode, 2) << command.join(' ').toStdString();
        EXPECT_TRUE(result.err.startsWith("twinfeed-qm " + command[0].toUtf8() +
                                          ": the queue name " + name49.toUtf8() +
                                          " is longer than 48 characters\n"))
            << result.err.toStdString();
        EXPECT_TRUE(result.out.isEmpty()) << command.join(' ').toStdString();
    }
    EXPECT_EQ(run({"list"}).out, name48.toUtf8() +
                                     " depth 1 available 1 uncommitted-puts 0 "
                                     "uncommitted-gets 0 max-depth 5000 "
                                     "max-msg-length 4194304 put enabled get enabled priority 0 "
                                     "persistence no\n");
}

} // namespace
