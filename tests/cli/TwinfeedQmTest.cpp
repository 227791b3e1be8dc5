// SPDX-License-Identifier: Apache-2.0
// twinfeed-qm run as a process on a store of its own.

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Checks the command-line program from outside, by its exit status and the exact text it writes.
// Each command is a new process, and the fixture's temporary database file is all that carries
// queues, messages and attributes from one to the next, so the order of commands within a test
// matters. run() feeds standard input and collects an Outcome, expectOk() is for steps that must
// succeed, and derived fixtures add parameters or a prepared queue. Across the tests, status 0 is
// success, 1 a refusal with its reason, 2 a usage error and 3 a get that received nothing.
struct Outcome {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

class TwinfeedQmTest : public ::testing::Test {
public:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }

    // Kept apart from run() so that a test which starts its own QProcess reaches the same store.
    // The option goes last, after the command and its arguments, so even an empty argument list
    // reaches the program as --store and a path.
    QStringList withStore(QStringList arguments) const
    {
        return arguments << "--store" << m_dir.filePath("qmgr.db");
    }

    // Runs one command to its end and blocks meanwhile, so it does not suit a command that waits
    // for another one. A process that fails to start or takes over 30 seconds is recorded as a
    // failure, but the Outcome is still returned.
    Outcome run(const QStringList& arguments, const QByteArray& input = {}) const
    {
        QProcess process;
        process.start(kProgram, withStore(arguments));
        EXPECT_TRUE(process.waitForStarted());
        process.write(input);
        // Ends standard input once the pending bytes are written. A put without TEXT or --file
        // reads until end of input and would otherwise keep waiting until the timeout.
        process.closeWriteChannel();
        EXPECT_TRUE(process.waitForFinished(30000));
        return {process.exitCode(), process.readAllStandardOutput(),
                process.readAllStandardError()};
    }

    // Reports a failure with the program's own error text but does not stop the test, so later
    // checks may fail as a consequence; the first failure reported is the one to read.
    void expectOk(const QStringList& arguments, const QByteArray& input = {}) const
    {
        Outcome result = run(arguments, input);
        EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
    }

    // The build supplies TWINFEED_BINARY_DIR as a string literal, which the compiler joins with
    // the path after it.
    static inline const QString kProgram = TWINFEED_BINARY_DIR "/src/cli/twinfeed-qm";
    QTemporaryDir m_dir;
};

TEST_F(TwinfeedQmTest, DefinesPutsBrowsesAndGets)
{
    expectOk({"define", "TEMP", "--max-depth", "10", "--priority", "2", "--persistence", "yes"});
    // Each TEXT argument becomes a message of its own: these two give depth 2, and "two words"
    // stays one message of 9 bytes.
    expectOk({"put", "TEMP", "hello", "two words"});
    EXPECT_EQ(run({"depth", "TEMP"}).out, "2\n");
    EXPECT_EQ(run({"list"}).out, "TEMP depth 2 available 2 uncommitted-puts 0 uncommitted-gets 0 "
                                 "max-depth 10 max-msg-length 4194304 put enabled get enabled "
                                 "priority 2 persistence yes\n");

    // Browsing leaves the messages in place, which the gets further down rely on. Priority 2 and
    // Persistence 1 come from the queue's definition, as the put named neither. The format is
    // padded with blanks to 8 characters, so MQSTR is followed by three.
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

    // A plain get takes one message, the oldest; --all then takes what is left, so the third get
    // finds the queue empty and gives up after its 10 milliseconds.
    EXPECT_EQ(run({"get", "TEMP"}).out, "hello\n");
    EXPECT_EQ(run({"get", "TEMP", "--all"}).out, "two words\n");
    Outcome empty = run({"get", "TEMP", "--wait", "10"});
    EXPECT_EQ(empty.exitCode, 3);
    EXPECT_EQ(empty.out, "");
}

TEST_F(TwinfeedQmTest, PutsLinesOfStandardInputAndTheBytesOfAFile)
{
    expectOk({"define", "Q"});
    // Without TEXT or --file, each line of standard input is a message. The empty middle line
    // counts as one of length 0, and the last needs no line feed: three messages in all. get
    // writes a line feed after each, hence the one after "third" that the input did not have.
    expectOk({"put", "Q"}, "first\n\nthird");
    EXPECT_EQ(run({"get", "Q", "--count", "3"}).out, "first\n\nthird\n");

    QByteArray bytes;
    // Every byte value from 0 to 255, repeated 40 times, makes 10240 bytes. Any conversion of line
    // ends, NULs or character sets on the way in or out would show up in the comparison.
    for (int i = 0; i < 256; ++i)
        bytes.append(static_cast<char>(i));
    QFile file(m_dir.filePath("message.bin"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes.repeated(40));
    // Closing writes out what QFile still buffers; the put is another process and reads just what
    // has reached the file.
    file.close();
    expectOk({"put", "Q", "--file", file.fileName()});
    // --raw adds no line feed after the data, unlike the plain get above.
    EXPECT_EQ(run({"get", "Q", "--raw"}).out, bytes.repeated(40));

    // A file that cannot be read fails the command, with why, and puts nothing.
    const QString missing = m_dir.filePath("missing.bin");
    // The text after the path is the system's reason and differs between platforms, so the
    // comparison stops at the colon. An unreadable file counts as a refusal with status 1, not as
    // a usage error, so no usage line may follow.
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
    // delete refuses a queue that still holds messages. There are two ways past that: clear first,
    // which prints how many messages it removed, or delete with --purge, which here takes the
    // queue together with its one message.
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

    // The attribute is stored with the queue, so it stops a put made by a later process.
    expectOk({"alter", "Q", "--put", "inhibited"});
    EXPECT_EQ(run({"put", "Q", "x"}).err, "twinfeed-qm put Q: MQRC_PUT_INHIBITED (2051)\n");

    // The stopped state is kept in the store too: a get in a new process is refused until start.
    // After that, status 3 shows that the get was carried out and found the queue empty, where 1
    // would mean it was still refused.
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
    // Started directly because run() would block until the get ends, and the put that ends it
    // could not be made.
    getter.start(kProgram, withStore({"get", "Q", "--wait", "60000"}));
    // This shows that the process runs, not that its get is already waiting. The result is the
    // same either way: a message put earlier is simply found at once.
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

// Each case is a test with a fixture and an empty temporary directory of its own. None defines a
// queue first, so status 2 also shows that the arguments are checked before the queue is looked
// up.
class TwinfeedQmUsageTest : public TwinfeedQmTest,
                            public ::testing::WithParamInterface<UsageCase> {};

// A usage error names the command, gives its usage line alone and points to its --help.
TEST_P(TwinfeedQmUsageTest, ExitsWithTwoAndTheCommandsUsageLine)
{
    Outcome result = run(GetParam().arguments);
    EXPECT_EQ(result.exitCode, 2);
    // value(0) yields an empty string for the case with no arguments, where at(0) would be out of
    // range.
    const QByteArray command = GetParam().arguments.value(0).toUtf8();
    // The general usage line starts with COMMAND and stands for a missing or unknown command,
    // which has no help to point to. So "bogus" expects "Try 'twinfeed-qm --help'." and "define"
    // expects "Try 'twinfeed-qm define --help'."
    const bool known = !GetParam().usage.startsWith("COMMAND");
    EXPECT_EQ(result.err, GetParam().error + "\nusage: twinfeed-qm " + GetParam().usage +
                              "\nTry 'twinfeed-qm " + (known ? command + " " : "") + "--help'.\n");
    EXPECT_EQ(result.out, "");
}

// Standard error is compared as a whole, so the line breaks and four-space indents in these usage
// constants are part of what is expected. A new option in the program has to be added here in the
// same place.
const QByteArray kDefineUsage =
    "define QUEUE [--max-depth N] [--max-msg-length N] [--put enabled|inhibited]\n"
    "    [--get enabled|inhibited] [--priority N] [--persistence yes|no]\n"
    "    [--backout-threshold N] [--backout-queue Q] [--replace | --if-missing]";
const QByteArray kGetUsage =
    "get QUEUE [--wait MS] [--count N | --all] [--describe] [--hex | --raw | --json]\n"
    "    [--msg-id HEX] [--correl-id HEX]";
const QByteArray kPutUsage =
    "put QUEUE [TEXT ...] [--file F [--lines]] [--msg-id ID] [--correl-id ID]\n"
    "    [--priority N] [--persistence yes|no] [--format NAME] [--msg-type TYPE]\n"
    "    [--reply-to-q Q] [--reply-to-qmgr QMGR] [--expiry TENTHS]";
const QByteArray kBrowseUsage =
    "browse QUEUE [--count N] [--describe] [--hex | --json] [--msg-id HEX] [--correl-id HEX]";
// Has to begin with COMMAND, since the test tells the general usage from a command's own by that
// word.
const QByteArray kProgramUsage = "COMMAND [ARGUMENTS] [--store PATH]";

// Several cases sit just past a limit: priority 10 where 9 is the highest, and a correlation
// identifier of 25 bytes where 24 fit. An identifier in hex needs two digits for each of its 24
// bytes, so the four digits 414D fall short of 48.
INSTANTIATE_TEST_SUITE_P(
    Mistakes, TwinfeedQmUsageTest,
    ::testing::Values(
        UsageCase{{}, "twinfeed-qm: no command given", kProgramUsage},
        UsageCase{{"bogus"}, "twinfeed-qm: unknown command bogus", kProgramUsage},
        UsageCase{{"define"}, "twinfeed-qm define: missing argument", kDefineUsage},
        UsageCase{{"define", "Q", "extra"},
                  "twinfeed-qm define: unexpected argument extra",
                  kDefineUsage},
        UsageCase{{"list", "A", "B"},
                  "twinfeed-qm list: unexpected argument B",
                  "list [PATTERN] [--json]"},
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
                  kPutUsage},
        UsageCase{{"list", "A*Z"},
                  "twinfeed-qm list: a pattern has * only at its end",
                  "list [PATTERN] [--json]"},
        UsageCase{{"browse", "Q", "--hex", "--json"},
                  "twinfeed-qm browse: --hex, --raw and --json exclude each other, and "
                  "--describe goes with --hex alone",
                  kBrowseUsage},
        UsageCase{{"browse", "Q", "--msg-id", "414D"},
                  "twinfeed-qm browse: --msg-id needs 48 hex digits",
                  kBrowseUsage},
        UsageCase{{"browse", "Q", "--raw"},
                  "twinfeed-qm browse: option --raw does not apply",
                  kBrowseUsage},
        UsageCase{{"put", "Q", "--correl-id", "twenty-five bytes of text"},
                  "twinfeed-qm put: --correl-id is 48 hex digits or a text of at most 24 bytes",
                  kPutUsage},
        UsageCase{{"put", "Q", "--format", "TOOLONGNAME"},
                  "twinfeed-qm put: --format has at most 8 characters",
                  kPutUsage},
        UsageCase{{"put", "Q", "--msg-type", "letter"},
                  "twinfeed-qm put: --msg-type needs a number from 1 to 999999999",
                  kPutUsage},
        UsageCase{{"put", "Q", "x", "--lines"},
                  "twinfeed-qm put: --lines goes with --file or standard input",
                  kPutUsage},
        UsageCase{{"move", "Q", "Q"},
                  "twinfeed-qm move: FROM and TO are one queue",
                  "move FROM TO [--count N | --all] [--msg-id HEX] [--correl-id HEX]"},
        UsageCase{{"copy", "Q"},
                  "twinfeed-qm copy: missing argument",
                  "copy FROM TO [--count N | --all] [--msg-id HEX] [--correl-id HEX]"},
        UsageCase{{"depth", "Q", "--purge"},
                  "twinfeed-qm depth: option --purge does not apply",
                  "depth QUEUE"}),
    [](const auto& test) {
        // GoogleTest wants unique names made of letters, digits and underscores, so the other
        // characters are replaced: define Q --max-depth -1 becomes
        // Arguments_define_Q___max_depth__1. The prefix keeps a readable name for the case without
        // arguments. Two cases that differ just in punctuation would collide.
        QString name = "Arguments_" + test.param.arguments.join('_');
        return name.replace(QRegularExpression("[^A-Za-z0-9_]"), "_").toStdString();
    });

// --help of each command: its usage line and what it does, even without its arguments.
TEST_F(TwinfeedQmTest, EachCommandHasItsHelp)
{
    const QByteArray all = run({"--help"}).out;
    for (const char* command :
         {"define", "alter", "delete", "list", "depth", "put", "browse", "get", "copy", "move",
          "dump", "load", "clear", "qmgr", "stop", "start"}) {
        Outcome help = run({command, "--help"});
        EXPECT_EQ(help.exitCode, 0) << command;
        // Some usages run over several lines; the first is enough to find the command in the
        // general help.
        const QByteArray usage = help.out.split('\n').value(0);
        EXPECT_TRUE(usage.startsWith(QByteArray("usage: twinfeed-qm ") + command))
            << help.out.toStdString();
        // "usage: twinfeed-qm " is 19 characters long, so mid(19) leaves the usage from the
        // command's name on, which the general help repeats after an indent of two spaces.
        EXPECT_TRUE(all.contains("  " + usage.mid(19))) << command;
        EXPECT_GT(help.out.count('\n'), 2) << command;
    }
    // Asking for help, with or without a command, must not create the store.
    EXPECT_FALSE(QFile::exists(m_dir.filePath("qmgr.db")));
}

TEST_F(TwinfeedQmTest, DefineReplacesOrKeepsAnExistingQueueWhenAsked)
{
    expectOk({"define", "Q", "--max-depth", "7", "--priority", "3"});
    const QByteArray defined = run({"list"}).out;
    // The command succeeds although the queue exists, and its --max-depth 9 is ignored: the
    // listing is still the one with depth 7 and priority 3.
    expectOk({"define", "Q", "--if-missing", "--max-depth", "9"});
    EXPECT_EQ(run({"list"}).out, defined);
    // As DEFINE ... REPLACE: the attributes named, the defaults for the others.
    expectOk({"define", "Q", "--replace", "--max-depth", "9"});
    // Max-depth is the 9 that was named, while priority has gone from 3 back to the default 0
    // because --replace did not mention it.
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
    // One immediate get, one that waits 20 milliseconds and one that asks for all: an empty queue
    // gives status 3 for each, and is not reported as an error, so both streams stay empty.
    for (const QStringList& get :
         QList<QStringList>{{"get", "Q"}, {"get", "Q", "--wait", "20"}, {"get", "Q", "--all"}}) {
        Outcome result = run(get);
        EXPECT_EQ(result.exitCode, 3) << get.join(' ').toStdString();
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, "");
    }
    expectOk({"put", "Q", "only"});
    // Three are asked for and one is there. A single message is enough for status 0, so a script
    // has to count the output to learn that fewer came.
    Outcome fewer = run({"get", "Q", "--count", "3"});
    EXPECT_EQ(fewer.exitCode, 0);
    EXPECT_EQ(fewer.out, "only\n");
}

// A command that only reads says that no store is at the path, and makes none there.
TEST_F(TwinfeedQmTest, ReadingCommandsMakeNoStore)
{
    const QString store = m_dir.filePath("qmgr.db");
    for (const QStringList& command : QList<QStringList>{
             {"list"}, {"depth", "Q"}, {"browse", "Q"}, {"dump", "Q", "q.dump"}, {"qmgr"}}) {
        Outcome result = run(command);
        EXPECT_EQ(result.exitCode, 1);
        // The message names the command and its first argument at most, which mid(0, 2) picks:
        // "dump Q" without the file name, or just "list" where there is nothing more.
        EXPECT_EQ(result.err, "twinfeed-qm " + command.mid(0, 2).join(' ').toUtf8() +
                                  ": there is no store at " + store.toLocal8Bit() + "\n");
        // The whole directory must be empty, not merely free of qmgr.db, so that files a database
        // might leave beside it are noticed as well.
        EXPECT_TRUE(QDir(m_dir.path()).isEmpty()) << command.join(' ').toStdString();
    }
    // define does create the store at the same path, after which a reading command works.
    expectOk({"define", "Q"});
    EXPECT_EQ(run({"depth", "Q"}).out, "0\n");
}

// A message that is not printable text: NUL and control bytes, a byte that is not UTF-8.
const QByteArray kBinary("a\0b\x01\x02 binary \xff", 14);

// Prepares queue Q with two messages in a fixed order, the text "hello" and then the 14 bytes of
// kBinary. The tests address them by that position, and each get they make changes what the next
// command sees.
class TwinfeedQmSeeingTest : public TwinfeedQmTest {
public:
    void SetUp() override
    {
        // GoogleTest calls just the most derived SetUp, so the base class's check of the directory
        // has to be called by hand.
        TwinfeedQmTest::SetUp();
        expectOk({"define", "Q"});
        expectOk({"put", "Q", "hello"});
        QFile file(m_dir.filePath("binary"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(kBinary);
        file.close();
        expectOk({"put", "Q", "--file", file.fileName()});
    }

    // Each line of browse --json as an object.
    QList<QJsonObject> browsedJson()
    {
        // The output ends with a line feed, so split() gives an empty last piece, which is
        // skipped. A line that is not valid JSON becomes an empty object and still counts, so it
        // fails the field checks instead of vanishing.
        QList<QJsonObject> objects;
        for (const QByteArray& line : run({"browse", "Q", "--json"}).out.split('\n'))
            if (!line.isEmpty())
                objects << QJsonDocument::fromJson(line).object();
        return objects;
    }
};

TEST_F(TwinfeedQmSeeingTest, ShowsDataAsTextOrInHexButBinaryNeverRaw)
{
    // A row of the dump holds the offset in 8 hex digits, up to 16 bytes in two groups of eight,
    // and the same bytes as characters, with a dot for those that are not printable. A short row
    // is padded so that the character column stays aligned.
    const QByteArray helloHex =
        "00000000  68 65 6C 6C 6F                                    |hello|\n";
    const QByteArray binaryHex =
        "00000000  61 00 62 01 02 20 62 69  6E 61 72 79 20 FF        |a.b.. binary .|\n";
    // Without an option each message is shown in the form that suits it: "hello" as text, the
    // other as a dump. Its NUL, control and 0xFF bytes must not reach the output as they are.
    const QByteArray browsed = run({"browse", "Q"}).out;
    EXPECT_TRUE(browsed.contains("Length: 5\nhello\n\n")) << browsed.toStdString();
    EXPECT_TRUE(browsed.contains("Length: 14\n" + binaryHex + "\n")) << browsed.toStdString();
    EXPECT_FALSE(browsed.contains(kBinary));

    // --hex forces the dump even for printable text, and --count 1 stops after the first message.
    const QByteArray hex = run({"browse", "Q", "--hex", "--count", "1"}).out;
    EXPECT_TRUE(hex.endsWith("Length: 5\n" + helloHex + "\n")) << hex.toStdString();
    EXPECT_EQ(hex.count("MsgId: "), 1);

    // The summary's fields and every other one, by name, in the descriptor's order.
    const QByteArray described = run({"browse", "Q", "--describe", "--count", "1"}).out;
    // Position of the last field found. Each search starts there, so a field that exists but comes
    // too early is not found and indexOf() returns -1, which fails the check.
    qsizetype at = 0;
    for (const char* field : {"MsgId: 414D5120",
                              "CorrelId: "
                              "000000000000000000000000000000000000000000000000",
                              "MsgType: 8",
                              "Priority: 0",
                              "Persistence: 0",
                              "Expiry: -1",
                              "Report: 0",
                              "Feedback: 0",
                              "Format: MQSTR   ",
                              "Encoding: 546",
                              "CodedCharSetId: 819",
                              "ReplyToQ: ",
                              "ReplyToQMgr: ",
                              "UserIdentifier: ",
                              "AccountingToken: ",
                              "ApplIdentityData: ",
                              "PutApplType: ",
                              "PutApplName: ",
                              "PutDate: 20",
                              "PutTime: ",
                              "ApplOriginData: ",
                              "BackoutCount: 0",
                              "Length: 5\nhello\n\n"}) {
        const qsizetype found = described.indexOf(field, at);
        EXPECT_GE(found, at) << field << " in\n" << described.toStdString();
        // Keeps the position after a miss instead of taking over -1, so one missing field does not
        // upset the search for the following ones.
        at = std::max(at, found);
    }

    // get shows the same; --raw writes the bytes themselves where no terminal takes them.
    EXPECT_EQ(run({"get", "Q", "--hex"}).out, helloHex);
    EXPECT_EQ(run({"get", "Q", "--raw"}).out, kBinary);
}

TEST_F(TwinfeedQmSeeingTest, JsonHoldsTheDescriptorAndTheDataAsTextOrBase64)
{
    const QList<QJsonObject> messages = browsedJson();
    ASSERT_EQ(messages.size(), 2);
    EXPECT_EQ(messages[0]["DataEncoding"], "utf-8");
    EXPECT_EQ(messages[0]["Data"], "hello");
    EXPECT_EQ(messages[0]["Length"], 5);
    // The binary data holds a byte that is not valid UTF-8 and could not pass through a JSON
    // string unchanged. DataEncoding tells a reader which form Data has; Length counts the
    // message's own bytes, 14, not the longer base64 text.
    EXPECT_EQ(messages[1]["DataEncoding"], "base64");
    EXPECT_EQ(QByteArray::fromBase64(messages[1]["Data"].toString().toLatin1()), kBinary);
    EXPECT_EQ(messages[1]["Length"], 14);
    for (const QJsonObject& message : messages) {
        EXPECT_TRUE(message["MsgId"].toString().startsWith("414D5120"));
        EXPECT_EQ(message["Format"], "MQSTR   ");
        EXPECT_EQ(message["CodedCharSetId"], 819);
        EXPECT_EQ(message["Persistence"], 0);
        EXPECT_EQ(message["CorrelId"], QString(48, '0'));
    }
    // The objects are compared whole: get must report the same fields and values as the earlier
    // browse, and the browse itself must not have altered any.
    const QJsonObject got = QJsonDocument::fromJson(run({"get", "Q", "--json"}).out).object();
    EXPECT_EQ(got, messages[0]);
}

// --msg-id and --correl-id select, for browse and get; a MsgId no message has gets nothing.
TEST_F(TwinfeedQmSeeingTest, SelectsByMsgIdAndCorrelId)
{
    const QList<QJsonObject> messages = browsedJson();
    ASSERT_EQ(messages.size(), 2);
    // The put left the identifier to the queue manager, so the test has to read it from the browse
    // output.
    const QString second = messages[1]["MsgId"].toString();
    EXPECT_EQ(run({"browse", "Q", "--msg-id", second, "--json"}).out.count('\n'), 1);
    // Lower-case hex digits select as well, and the second message is taken although "hello" is
    // ahead of it.
    EXPECT_EQ(run({"get", "Q", "--msg-id", second.toLower(), "--raw"}).out, kBinary);
    // The same identifier now finds nothing. This get and the next must not fall back to the first
    // message, which the last line proves by still receiving "hello".
    EXPECT_EQ(run({"get", "Q", "--msg-id", second}).exitCode, 3);
    EXPECT_EQ(run({"get", "Q", "--correl-id", QString(47, '0') + "1"}).exitCode, 3);
    EXPECT_EQ(run({"get", "Q", "--correl-id", QString(48, '0')}).out, "hello\n");
}

// What passes as text: single-byte text and UTF-8; control bytes, C1 ones among them, do not.
TEST_F(TwinfeedQmTest, PrintableTextIsSingleByteOrUtf8WithoutControlBytes)
{
    expectOk({"define", "Q"});
    struct Case {
        QByteArray data;
        bool text;
    };
    // The lone 0xE9 is not valid UTF-8 but passes as single-byte text, while 0x9B, ESC and DEL are
    // control bytes and force the dump. The "csi" literal is split because a hex escape takes in
    // all hex digits that follow: the 2 would otherwise become part of it.
    const Case cases[] = {
        {"tab\tline\r\nend", true},
        {"caf\xe9", true},
        {"caf\xc3\xa9 \xe2\x82\xac", true},
        {"escape \x1b[2J", false},
        {"csi \x9b"
         "2J",
         false},
        {"del \x7f", false},
    };
    for (const Case& c : cases) {
        QFile file(m_dir.filePath("message"));
        // The cases reuse one file name, so the content of the case before has to go, or the tail
        // of a longer one would remain.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(c.data);
        file.close();
        expectOk({"put", "Q", "--file", file.fileName()});
        // The get also empties the queue, so the next round sees its own message and not this one.
        const QByteArray shown = run({"get", "Q"}).out;
        // The two checks are opposites: text comes back unchanged with a line feed added, and
        // anything else comes back as a dump that begins with offset zero.
        EXPECT_EQ(shown == c.data + "\n", c.text) << c.data.toStdString();
        EXPECT_EQ(shown.startsWith("00000000  "), !c.text) << c.data.toStdString();
    }
}

TEST_F(TwinfeedQmTest, ListsTheQueuesAPatternNames)
{
    for (const char* queue : {"APP.IN", "APP.OUT", "APPX", "OTHER"})
        expectOk({"define", queue});
    expectOk({"put", "APP.IN", "m"});
    // The name is the first word of a listing line; "APP.IN depth 1 ..." gives APP.IN. Blank
    // pieces after the last line feed are dropped, so no match gives an empty list.
    auto names = [&](const QStringList& arguments) {
        QByteArrayList result;
        for (const QByteArray& line : run(arguments).out.split('\n'))
            if (!line.isEmpty())
                result << line.split(' ').value(0);
        return result;
    };
    // A trailing * matches whatever follows the prefix, so the dot in "APP.*" keeps APPX out and
    // "APP*" lets it in. Without a * the whole name has to match: "APP" finds nothing. Results
    // come in name order.
    EXPECT_EQ(names({"list", "APP.*"}), (QByteArrayList{"APP.IN", "APP.OUT"}));
    EXPECT_EQ(names({"list", "APP*"}), (QByteArrayList{"APP.IN", "APP.OUT", "APPX"}));
    EXPECT_EQ(names({"list", "APPX"}), QByteArrayList{"APPX"});
    EXPECT_EQ(names({"list", "APP"}), QByteArrayList{});
    EXPECT_EQ(names({"list", "*"}).size(), 4);

    expectOk({"alter", "APP.IN", "--get", "inhibited", "--max-depth", "7"});
    QJsonObject queue = QJsonDocument::fromJson(run({"list", "APP.IN", "--json"}).out).object();
    // Date and time differ from run to run, so their length alone is checked. take() also removes
    // them, which allows the rest to be compared as one object; an attribute added to the output
    // has to be added there too.
    EXPECT_EQ(queue.take("CreationDate").toString().size(), 10);
    EXPECT_EQ(queue.take("CreationTime").toString().size(), 8);
    // Available remains 1 although gets are inhibited: it counts messages, whatever the queue's
    // get setting is.
    EXPECT_EQ(queue, (QJsonObject{{"Name", "APP.IN"},
                                  {"CurrentQDepth", 1},
                                  {"Available", 1},
                                  {"UncommittedPuts", 0},
                                  {"UncommittedGets", 0},
                                  {"MaxQDepth", 7},
                                  {"MaxMsgLength", 4194304},
                                  {"InhibitPut", false},
                                  {"InhibitGet", true},
                                  {"DefPriority", 0},
                                  {"DefPersistence", false},
                                  {"TriggerControl", false},
                                  {"TriggerType", 1},
                                  {"TriggerDepth", 1},
                                  {"TriggerMsgPriority", 0},
                                  {"TriggerData", ""},
                                  {"BackoutThreshold", 0},
                                  {"BackoutRequeueQName", ""}}));
}

// Lists just the fields a case is about; others in the JSON go unchecked. The name becomes part of
// the test's name, so it has to be unique and made of letters and digits.
struct DescriptorCase {
    const char* name;
    QStringList options;
    QJsonObject fields; // expected in browse --json
};

class TwinfeedQmDescriptorTest : public TwinfeedQmTest,
                                 public ::testing::WithParamInterface<DescriptorCase> {};

TEST_P(TwinfeedQmDescriptorTest, PutsTheDescriptorAsked)
{
    // Priority 4 and persistence yes differ from the defaults of a plain define, so the Defaults
    // case can tell values taken from the queue from values that are simply zero. Another case
    // overrides both with 9 and no.
    expectOk({"define", "Q", "--priority", "4", "--persistence", "yes"});
    expectOk(QStringList{"put", "Q", "data"} + GetParam().options);
    const QJsonObject message =
        QJsonDocument::fromJson(run({"browse", "Q", "--json"}).out).object();
    // A field absent from the output reads as undefined, which equals none of the expected values,
    // so it fails here with its name.
    for (auto field = GetParam().fields.begin(); field != GetParam().fields.end(); ++field)
        EXPECT_EQ(message[field.key()], field.value()) << field.key().toStdString();
    EXPECT_EQ(message["Data"], "data");
}

// Queue names in the descriptor are padded with blanks to 48 characters, and an unset one is all
// blanks. The Request case follows the same rule: REPLY.Q is 7 characters and 41 blanks.
const QString kBlank48(48, ' ');

// An identifier of 48 hex digits is taken as 24 bytes and shown in upper case. Other text is
// stored byte by byte and filled with zero bytes: ORDER-1 gives 4F524445522D31 and then 17 zero
// bytes. The 24-byte text fills the field exactly and needs no padding.
INSTANTIATE_TEST_SUITE_P(
    Options, TwinfeedQmDescriptorTest,
    ::testing::Values(
        // The queue's priority and persistence, a datagram in MQSTR, no CorrelId, no expiry.
        DescriptorCase{"Defaults",
                       {},
                       {{"Priority", 4},
                        {"Persistence", 1},
                        {"MsgType", 8},
                        {"Format", "MQSTR   "},
                        {"CorrelId", QString(48, '0')},
                        {"Expiry", -1},
                        {"ReplyToQ", kBlank48}}},
        DescriptorCase{"HexIds",
                       {"--msg-id", "0102030405060708090A0B0C0D0E0F101112131415161718",
                        "--correl-id", "ffeeddccbbaa99887766554433221100ffeeddccbbaa9988"},
                       {{"MsgId", "0102030405060708090A0B0C0D0E0F101112131415161718"},
                        {"CorrelId", "FFEEDDCCBBAA99887766554433221100FFEEDDCCBBAA9988"}}},
        DescriptorCase{"TextIds",
                       {"--correl-id", "ORDER-1", "--msg-id", "exactly twenty-four byte"},
                       {{"CorrelId", "4F524445522D3100000000000000000000000000"
                                     "00000000"},
                        {"MsgId", "65786163746C79207477656E74792D666F75722062797465"}}},
        DescriptorCase{"Request",
                       {"--msg-type", "request", "--reply-to-q", "REPLY.Q", "--reply-to-qmgr",
                        "QM2", "--expiry", "600"},
                       {{"MsgType", 1},
                        {"ReplyToQ", "REPLY.Q" + QString(41, ' ')},
                        {"ReplyToQMgr", "QM2" + QString(45, ' ')},
                        {"Expiry", 600}}},
        DescriptorCase{"PriorityPersistenceFormat",
                       {"--priority", "9", "--persistence", "no", "--format", "MQHRF2",
                        "--msg-type", "65536", "--expiry", "unlimited"},
                       {{"Priority", 9},
                        {"Persistence", 0},
                        {"Format", "MQHRF2  "},
                        {"MsgType", 65536},
                        {"Expiry", -1}}}),
    [](const auto& test) { return std::string(test.param.name); });

TEST_F(TwinfeedQmTest, PutsAFileWholeOrLineByLine)
{
    expectOk({"define", "Q"});
    // The length is given because the text contains a NUL, at which a plain C string would end: 7
    // bytes for the first line, 1 for the empty one, 18 for the third and 24 for the last make 50.
    const QByteArray text("first\r\n\nthird has \0 a NUL\nlast without a line feed", 50);
    QFile file(m_dir.filePath("lines.txt"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
    file.close();
    expectOk({"put", "Q", "--file", file.fileName(), "--lines", "--priority", "3"});
    QList<QByteArray> data;
    for (const QByteArray& line : run({"browse", "Q", "--json"}).out.split('\n')) {
        if (line.isEmpty())
            continue;
        const QJsonObject message = QJsonDocument::fromJson(line).object();
        // Options given with --lines apply to each message made from the file, not just to the
        // first.
        EXPECT_EQ(message["Priority"], 3);
        data << message["Data"].toString().toUtf8();
    }
    // The line feed alone separates messages. The carriage return therefore stays in "first\r",
    // the empty line is an empty message, the NUL does not cut the third, and the unterminated
    // last line counts too.
    EXPECT_EQ(data, (QList<QByteArray>{"first\r", "", QByteArray("third has \0 a NUL", 17),
                                       "last without a line feed"}));
    // The four messages have to go first, or the raw get would return "first\r" instead of the
    // whole file.
    expectOk({"clear", "Q"});
    expectOk({"put", "Q", "--file", file.fileName()});
    EXPECT_EQ(run({"get", "Q", "--raw"}).out, text);
}

// The MQI's queue name holds 48 characters: a longer name is refused by every command that takes
// one, never cut to name the queue of its first 48.
TEST_F(TwinfeedQmTest, EveryCommandRefusesAQueueNameLongerThan48Characters)
{
    // The longest name allowed, and the same name with one character more. Cutting the longer one
    // to 48 would yield exactly the existing queue, so a command that did so would succeed and be
    // noticed.
    const QString name48(48, 'Q');
    const QString name49 = name48 + "X";
    expectOk({"define", name48});
    expectOk({"put", name48, "kept"});
    // The two-queue commands are tried with the long name on either side: as the source of copy
    // and as the target of move.
    const QList<QStringList> commands = {
        {"define", name49},
        {"alter", name49, "--max-depth", "7"},
        {"delete", name49, "--purge"},
        {"depth", name49},
        {"put", name49, "more"},
        {"browse", name49},
        {"get", name49},
        {"clear", name49},
        {"copy", name49, name48},
        {"move", name48, name49},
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
    // The existing queue is untouched: its message survived the delete, clear, get and move, and
    // max-depth is still 5000, not the 7 given to alter. No second line means that define created
    // nothing.
    EXPECT_EQ(run({"list"}).out, name48.toUtf8() +
                                     " depth 1 available 1 uncommitted-puts 0 "
                                     "uncommitted-gets 0 max-depth 5000 "
                                     "max-msg-length 4194304 put enabled get enabled priority 0 "
                                     "persistence no\n");
}

} // namespace
