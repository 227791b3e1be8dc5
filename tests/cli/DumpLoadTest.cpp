// SPDX-License-Identifier: Apache-2.0
// twinfeed-qm dump and load: a round trip keeps every message exactly, and a file that is not a
// dump of this version, or holds a damaged record, is refused with its line and nothing put.

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>

namespace {

// Dumps queues to files and loads them back through the command-line program, each command a
// process of its own on the store in the test's temporary folder. The tests put messages, dump
// FROM, sometimes edit the dump's bytes, and load the result into TO. They compare the two queues
// as JSON from browse, which leaves the messages in place. Two parameterized suites feed the same
// steps with kinds of message data and with kinds of damage.
const QString kProgram = TWINFEED_BINARY_DIR "/src/cli/twinfeed-qm";

struct Outcome {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

class DumpLoadTest : public ::testing::Test {
public:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        for (const char* queue : {"FROM", "TO"})
            ASSERT_EQ(run({"define", queue}).exitCode, 0);
    }

    // Hands back both output streams unjudged, so it serves commands that should fail as well as
    // those that should succeed. A timeout fails the test but does not stop it.
    Outcome run(const QStringList& arguments)
    {
        QProcess process;
        process.start(kProgram, QStringList(arguments) << "--store" << m_dir.filePath("qmgr.db"));
        EXPECT_TRUE(process.waitForFinished(60000));
        return {process.exitCode(), process.readAllStandardOutput(),
                process.readAllStandardError()};
    }

    // For steps whose output does not matter. It shows the program's error text on failure and
    // lets the test go on.
    void expectOk(const QStringList& arguments)
    {
        Outcome result = run(arguments);
        EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
    }

    // Opened without text mode, so line feeds and NUL bytes reach the disk unchanged. The local
    // QFile closes on return, so the content is written out before a child process reads the path
    // returned.
    QString file(const QString& name, const QByteArray& bytes)
    {
        QFile file(m_dir.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
        return file.fileName();
    }

    QByteArray read(const QString& name)
    {
        QFile file(m_dir.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return file.readAll();
    }

    // Reads one JSON object per line, skipping the empty piece after the last line feed. The exit
    // code is not looked at: a browse that fails and prints nothing gives an empty list, so
    // callers should check the size as well.
    QList<QJsonObject> browsed(const QString& queue)
    {
        QList<QJsonObject> messages;
        for (const QByteArray& line : run({"browse", queue, "--json"}).out.split('\n'))
            if (!line.isEmpty())
                messages << QJsonDocument::fromJson(line).object();
        return messages;
    }

    QTemporaryDir m_dir;
};

// One kind of message for the round trip: its name ends the test's name, and putOptions are added
// to the put command.
struct MessageKind {
    const char* name;
    // A function rather than the bytes, so that the 4 MiB case is built when its test runs and not
    // when the tests are registered.
    std::function<QByteArray()> data;
    QStringList putOptions;
};

class RoundTripTest : public DumpLoadTest, public ::testing::WithParamInterface<MessageKind> {};

// Dumped and loaded into an empty queue: the same messages in the same order, descriptors equal.
TEST_P(RoundTripTest, GivesTheSameMessagesWithEqualDescriptors)
{
    const QByteArray data = GetParam().data();
    // The data goes through a file because a command-line argument cannot hold NUL bytes.
    const QString message = file("message", data);
    expectOk(QStringList{"put", "FROM", "--file", message} + GetParam().putOptions);
    // Same data but another priority and correlation id, so a load that mixed up descriptors or
    // order would show in the comparison.
    expectOk({"put", "FROM", "--file", message, "--priority", "1", "--correl-id", "SECOND"});
    expectOk({"put", "FROM", "last"});
    Outcome dumped = run({"dump", "FROM", m_dir.filePath("queue.dump")});
    EXPECT_EQ(dumped.out, "3\n") << dumped.err.toStdString();
    // Without --keep-context the loaded messages would get the loader's context, and the
    // descriptors could differ from those in FROM.
    Outcome loaded = run({"load", "TO", m_dir.filePath("queue.dump"), "--keep-context"});
    EXPECT_EQ(loaded.out, "3\n") << loaded.err.toStdString();

    const QList<QJsonObject> from = browsed("FROM");
    const QList<QJsonObject> to = browsed("TO");
    // Checked first because two empty lists would also compare equal.
    ASSERT_EQ(to.size(), 3);
    EXPECT_EQ(to, from);
    // The first two messages hold the same data, so whichever of them is got, the bytes must match
    // exactly, with no line feed added.
    EXPECT_EQ(run({"get", "TO", "--raw"}).out, data);
}

// All 256 byte values three times over, 768 bytes.
QByteArray everyByte()
{
    QByteArray bytes;
    for (int i = 0; i < 256; ++i)
        bytes.append(static_cast<char>(i));
    return bytes.repeated(3);
}

// The kinds aim at what a text format could spoil: line breaks, NUL bytes, backslashes, text that
// looks like a field, and bytes that are not UTF-8. NulBytes passes the size 6 explicitly, since
// the constructor would otherwise stop at the first NUL. FourMiB swaps one byte at offset 1000, so
// the size stays 4194304.
INSTANTIATE_TEST_SUITE_P(
    Kinds, RoundTripTest,
    ::testing::Values(
        MessageKind{"Binary", everyByte, {"--format", "MQBIN"}},
        MessageKind{"Empty", [] { return QByteArray(); }, {}},
        MessageKind{"FourMiB",
                    [] { return QByteArray(4 * 1024 * 1024, 'x').replace(1000, 1, "\xfe"); },
                    {"--persistence", "yes"}},
        MessageKind{"LineBreaks",
                    [] { return QByteArray("\nfirst\r\nsecond\n\nthird\n"); },
                    {"--msg-type", "request", "--reply-to-q", "REPLY.Q"}},
        MessageKind{
            "NulBytes", [] { return QByteArray("a\0b\0\0c", 6); }, {"--expiry", "unlimited"}},
        MessageKind{"Escapes",
                    [] { return QByteArray("a backslash \\ and \\x41 are text, Text: too"); },
                    {"--msg-id", "ID WITH A \\ AND BLANKS  "}},
        MessageKind{"Utf8", [] { return QByteArray("caf\xc3\xa9 \xe2\x82\xac"); }, {}}),
    [](const auto& test) { return std::string(test.param.name); });

TEST_F(DumpLoadTest, TheFileIsLinesOfFieldsWithAHeaderAndATrailer)
{
    expectOk({"put", "FROM", "--correl-id", "C1", "hello"});
    expectOk({"dump", "FROM", m_dir.filePath("queue.dump"), "--count", "1"});
    // The file ends with a line feed, so the split gives one empty item at the end. With 29 items,
    // END is at index 27, which is size minus 2.
    const QByteArrayList lines = read("queue.dump").split('\n');
    ASSERT_EQ(lines.size(),
              29); // the header and comment, 25 of the record, END, the last line feed
    EXPECT_EQ(lines[0], "TWINFEED-QM-DUMP 1");
    EXPECT_EQ(lines[2], "MESSAGE 1");
    // "C1" is the bytes 43 and 31, filled with zeros to the 24 bytes of a CorrelId, 48 hexadecimal
    // digits.
    EXPECT_TRUE(lines.contains("CorrelId: 433100000000000000000000000000000000000000000000"));
    EXPECT_TRUE(lines.contains("Format: MQSTR"));
    // An empty field keeps its line, without a blank after the colon.
    EXPECT_TRUE(lines.contains("ReplyToQ:"));
    EXPECT_TRUE(lines.contains("Length: 5"));
    EXPECT_TRUE(lines.contains("Text: hello"));
    EXPECT_EQ(lines.value(lines.size() - 2), "END 1");
}

// Without --keep-context the loader's context, as for any put; with it, the file's.
TEST_F(DumpLoadTest, KeepContextKeepsTheFilesContextFields)
{
    expectOk({"put", "FROM", "kept"});
    expectOk({"dump", "FROM", m_dir.filePath("queue.dump")});
    QByteArray dump = read("queue.dump");
    // Both edits replace from the field's name up to, but not including, the line feed, so the
    // dump keeps its number of lines.
    const qsizetype user = dump.indexOf("UserIdentifier: ");
    dump.replace(user, dump.indexOf('\n', user) - user, "UserIdentifier: someone");
    const qsizetype date = dump.indexOf("PutDate: ");
    dump.replace(date, dump.indexOf('\n', date) - date, "PutDate: 19990101");
    file("edited.dump", dump);

    // The same file is loaded twice into one queue: to[0] is the load without --keep-context,
    // to[1] the one with it.
    expectOk({"load", "TO", m_dir.filePath("edited.dump")});
    expectOk({"load", "TO", m_dir.filePath("edited.dump"), "--keep-context"});
    const QList<QJsonObject> to = browsed("TO");
    ASSERT_EQ(to.size(), 2);
    const QJsonObject original = browsed("FROM").value(0);
    // The loader runs as the user who put the original, so its own identifier equals the
    // original's and differs from the edited "someone".
    EXPECT_EQ(to[0]["UserIdentifier"], original["UserIdentifier"]);
    EXPECT_NE(to[0]["PutDate"], "19990101");
    // UserIdentifier is 12 characters wide: the 7 of "someone" and 5 blanks.
    EXPECT_EQ(to[1]["UserIdentifier"], "someone     ");
    EXPECT_EQ(to[1]["PutDate"], "19990101");
    for (const QJsonObject& message : to) // the rest of the descriptor as in the file either way
        EXPECT_EQ(message["MsgId"], original["MsgId"]);
}

TEST_F(DumpLoadTest, DumpWithRemoveTakesTheMessagesOnceTheFileIsWritten)
{
    expectOk({"put", "FROM", "one", "two", "three"});
    // The dump takes two of three messages, and --remove must take just those two, which the next
    // get shows by finding "three" alone.
    EXPECT_EQ(run({"dump", "FROM", m_dir.filePath("two.dump"), "--count", "2", "--remove"}).out,
              "2\n");
    EXPECT_EQ(run({"get", "FROM", "--all"}).out, "three\n");
    // A file that cannot be written: the messages stay.
    expectOk({"put", "FROM", "four"});
    // The folder does not exist, so the dump cannot create its file.
    Outcome unwritable = run({"dump", "FROM", m_dir.filePath("no/such/folder/x.dump"), "--remove"});
    EXPECT_EQ(unwritable.exitCode, 1);
    EXPECT_TRUE(unwritable.err.startsWith("twinfeed-qm dump FROM: cannot write "))
        << unwritable.err.toStdString();
    EXPECT_EQ(run({"get", "FROM", "--all"}).out, "four\n");
    // The messages removed from FROM earlier live on in the dump and load in their order.
    expectOk({"load", "TO", m_dir.filePath("two.dump")});
    EXPECT_EQ(run({"get", "TO", "--all"}).out, "one\ntwo\n");
}

// One way to spoil a good dump, with the error it must give. The braces in error stand for line
// numbers that the test works out from the good dump.
struct DamageCase {
    const char* name;
    std::function<QByteArray(QByteArray)> damage; // of a good dump of two messages
    // After "FILE:": {} the line of the second MESSAGE, {priority} its Priority, {last} its last.
    const char* error;
};

class DamagedDumpTest : public DumpLoadTest, public ::testing::WithParamInterface<DamageCase> {};

// Refused with the line and what is wrong, and nothing put: the queue stays as it was.
TEST_P(DamagedDumpTest, IsRefusedWithItsLineAndNothingPut)
{
    expectOk({"put", "FROM", "first", "second"});
    expectOk({"dump", "FROM", m_dir.filePath("good.dump")});
    const QByteArray good = read("good.dump");
    const int second = int(good.left(good.indexOf("MESSAGE 2")).count('\n')) + 1;
    const QString damaged = file("damaged.dump", GetParam().damage(good));
    // TO holds a message beforehand, so the final comparison also catches a refused load that
    // removed something.
    expectOk({"put", "TO", "already there"});
    const QList<QJsonObject> before = browsed("TO");

    Outcome refused = run({"load", "TO", damaged});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_EQ(refused.err, "twinfeed-qm load TO: " + damaged.toLocal8Bit() + ":" +
                               QByteArray(GetParam().error)
                                   .replace("{}", QByteArray::number(second))
                                   .replace("{priority}", QByteArray::number(second + 4))
                                   .replace("{last}", QByteArray::number(second + 24)) +
                               "; nothing loaded\n");
    EXPECT_EQ(browsed("TO"), before);
}

// Replaces one occurrence of from, after passing over skip earlier ones; skip 1 reaches the second
// message's field. The text must occur at least skip + 1 times. An empty to removes it, and with
// its line feed the whole line.
QByteArray replaced(QByteArray dump, const QByteArray& from, const QByteArray& to, int skip = 0)
{
    qsizetype at = dump.indexOf(from);
    for (int i = 0; i < skip; ++i)
        at = dump.indexOf(from, at + 1);
    return dump.replace(at, from.size(), to);
}

// The expected line depends on the damage. A bad value is reported on its own line, a missing
// field or a length that disagrees with the data on the MESSAGE line, and a dump cut short on its
// last line. In ShortData, Length still says 6 while "secon" has 5 bytes.
INSTANTIATE_TEST_SUITE_P(
    Damages, DamagedDumpTest,
    ::testing::Values(
        DamageCase{"AnotherVersion", [](QByteArray d) { return replaced(d, "DUMP 1", "DUMP 2"); },
                   "1: a dump of format 2, this twinfeed-qm reads format 1"},
        DamageCase{"NotADump", [](QByteArray) { return QByteArray("first\nsecond\n"); },
                   "1: not a twinfeed-qm dump (no TWINFEED-QM-DUMP line)"},
        DamageCase{"ShortData",
                   [](QByteArray d) { return replaced(d, "Text: second", "Text: secon"); },
                   "{}: MESSAGE of Length 6 holds 5 bytes"},
        DamageCase{"BadNumber",
                   [](QByteArray d) { return replaced(d, "Priority: 0", "Priority: high", 1); },
                   "{priority}: Priority is not a number"},
        DamageCase{"Truncated", [](QByteArray d) { return d.left(d.indexOf("END")); },
                   "{last}: the dump ends without its END line"},
        DamageCase{"MissingField", [](QByteArray d) { return replaced(d, "MsgType: 8\n", "", 1); },
                   "{}: MESSAGE without MsgType"}),
    [](const auto& test) { return std::string(test.param.name); });

} // namespace
