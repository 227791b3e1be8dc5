// SPDX-License-Identifier: Apache-2.0
// twinfeed-qm copy and move: descriptors kept exactly, and a move killed at any moment neither
// loses nor doubles a message.

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <iostream>
#include <set>

namespace {

// Runs the built twinfeed-qm as separate processes on a store of the test's own, and judges copy
// and move by what later commands print about the two queues FROM and TO. The fixture defines both
// queues before each test; run() starts a command and waits for it, and browsed() and depth() read
// the result through it. The selection cases reuse that fixture with parameters. The kill test
// starts its moves directly, since run() would wait for them to end.
const QString kProgram = TWINFEED_BINARY_DIR "/src/cli/twinfeed-qm";

class CopyMoveTest : public ::testing::Test {
public:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        for (const char* queue : {"FROM", "TO"})
            ASSERT_EQ(run({"define", queue}).first, 0);
    }

    // The exit code and standard output.
    std::pair<int, QByteArray> run(const QStringList& arguments, const QByteArray& input = {})
    {
        QProcess process;
        process.start(kProgram, QStringList(arguments) << "--store" << store());
        EXPECT_TRUE(process.waitForStarted());
        process.write(input);
        // Closing the channel gives the program its end of input; a put that reads its messages
        // from standard input would otherwise wait for more.
        process.closeWriteChannel();
        EXPECT_TRUE(process.waitForFinished(60000));
        // Anything on standard error fails the test, so run() suits only commands that should
        // succeed quietly.
        EXPECT_EQ(process.readAllStandardError(), "") << arguments.join(' ').toStdString();
        return {process.exitCode(), process.readAllStandardOutput()};
    }

    QList<QJsonObject> browsed(const QString& queue)
    {
        QList<QJsonObject> messages;
        // browse prints one JSON object a line and leaves the messages queued. The newline at the
        // end yields an empty last piece, which is skipped.
        for (const QByteArray& line : run({"browse", queue, "--json"}).second.split('\n'))
            if (!line.isEmpty())
                messages << QJsonDocument::fromJson(line).object();
        return messages;
    }

    qint64 depth(const QString& queue)
    {
        // toLongLong() gives 0 for text that is no number, so a failed command looks like an empty
        // queue here; run() reports its error output separately.
        return run({"depth", queue}).second.trimmed().toLongLong();
    }

    QString store() const { return m_dir.filePath("qmgr.db"); }

    QTemporaryDir m_dir;
};

TEST_F(CopyMoveTest, CopyKeepsEveryDescriptorFieldAndTheData)
{
    ASSERT_EQ(run({"put", "FROM", "plain"}).first, 0);
    // The fields get values of their own so that a copy which fell back to defaults would differ.
    // The long expiry keeps the message alive through the test.
    ASSERT_EQ(run({"put", "FROM", "--correl-id", "ORDER-1", "--priority", "7", "--persistence",
                   "yes", "--format", "MYFMT", "--msg-type", "request", "--reply-to-q", "REPLY",
                   "--reply-to-qmgr", "QM2", "--expiry", "999999", "ordered"})
                  .first,
              0);
    QByteArray binary;
    // 7 and 256 have no common factor, so the pattern runs through all 256 byte values, NUL and
    // newline included, before it repeats; 300 KiB holds 1200 such rounds.
    for (int i = 0; i < 300 * 1024; ++i)
        binary.append(static_cast<char>(i * 7 % 256));
    QFile file(m_dir.filePath("binary"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(binary);
    // Closed before the put, so that the other process finds all the bytes on disk.
    file.close();
    ASSERT_EQ(run({"put", "FROM", "--file", file.fileName()}).first, 0);
    const QList<QJsonObject> from = browsed("FROM");
    ASSERT_EQ(from.size(), 3);

    EXPECT_EQ(run({"copy", "FROM", "TO"}), std::make_pair(0, QByteArray("3\n")));
    QList<QJsonObject> to = browsed("TO");
    ASSERT_EQ(to.size(), 3);
    for (int i = 0; i < 3; ++i) {
        // Expiry counts down while a message waits; all else is the same.
        QJsonObject expected = from[i];
        // take() also removes the field, so the comparison below covers everything except Expiry.
        // The copy is browsed later, so its remaining time can only be equal or less.
        QJsonObject copied = to[i];
        EXPECT_LE(copied.take("Expiry").toInt(), expected.take("Expiry").toInt());
        EXPECT_EQ(copied, expected) << i;
    }
    EXPECT_EQ(browsed("FROM").size(), 3);
}

struct SelectionCase {
    const char* name;
    QStringList options;
    QByteArrayList moved; // in order
};

// CopyMoveTest is already a gtest fixture, so only the parameter interface is added; TestWithParam
// would bring in a second Test base.
class CopyMoveSelectionTest : public CopyMoveTest,
                              public ::testing::WithParamInterface<SelectionCase> {};

TEST_P(CopyMoveSelectionTest, MovesWhatIsSelectedAndLeavesTheRest)
{
    // The two messages with A are not next to each other, so selecting by A has to pass over B and
    // still keep the order.
    for (const char* correlId : {"A", "B", "A", "C"})
        ASSERT_EQ(run({"put", "FROM", "--correl-id", correlId, QString("for ") + correlId}).first,
                  0);
    QStringList move = QStringList{"move", "FROM", "TO"} + GetParam().options;
    EXPECT_EQ(run(move), std::make_pair(0, QByteArray::number(GetParam().moved.size()) + "\n"));
    QByteArrayList moved;
    for (const QJsonObject& message : browsed("TO"))
        moved << message["Data"].toString().toUtf8();
    EXPECT_EQ(moved, GetParam().moved);
    EXPECT_EQ(depth("FROM"), 4 - moved.size());
}

// put takes the identifier as text, but move takes it in hex: "A" is byte 41, and 46 zeros fill it
// up to 48 digits, or 24 bytes. The row that matches nothing uses 44, "D", which no message has.
const QString kCorrelIdA = "41" + QString(46, '0');

INSTANTIATE_TEST_SUITE_P(
    Selections, CopyMoveSelectionTest,
    ::testing::Values(SelectionCase{"All", {}, {"for A", "for B", "for A", "for C"}},
                      SelectionCase{"AllByOption", {"--all"}, {"for A", "for B", "for A", "for C"}},
                      SelectionCase{"Count", {"--count", "2"}, {"for A", "for B"}},
                      SelectionCase{"CorrelId", {"--correl-id", kCorrelIdA}, {"for A", "for A"}},
                      SelectionCase{
                          "CorrelIdCount", {"--correl-id", kCorrelIdA, "--count", "1"}, {"for A"}},
                      SelectionCase{"NoneMatch", {"--correl-id", "44" + QString(46, '0')}, {}}),
    [](const auto& test) { return std::string(test.param.name); });

// A move killed again and again, at moments spread over its run, then run to its end: after
// each kill every message is in exactly one queue, all of them in one, and at the end all are
// in the other, each once.
TEST_F(CopyMoveTest, AMoveKilledAtAnyMomentNeitherLosesNorDoublesAMessage)
{
#ifdef _WIN32
    GTEST_SKIP() << "under wine a console program killed while it starts leaves its console host "
                    "holding the test's output open, and ctest waits minutes for it; the move's "
                    "unit of work is the same code on every system";
#endif
    constexpr int kMessages = 1000;
    QByteArray lines;
    for (int i = 0; i < kMessages; ++i)
        lines += "message " + QByteArray::number(i) + "\n";
    // With no text on the command line, put makes one message of each input line. The numbers make
    // the texts distinct, which the check for doubles at the end relies on.
    ASSERT_EQ(run({"put", "FROM"}, lines).first, 0);

    QString from = "FROM";
    QString to = "TO";
    int killedInTheMiddle = 0;
    for (int round = 0; round < 24; ++round) {
        QProcess move;
        move.start(kProgram, {"move", from, to, "--store", store()});
        ASSERT_TRUE(move.waitForStarted());
        // The delays stay below 200 ms and jump about: 0, 37, 74, 111, 148, 185, then 222 % 200 =
        // 22.
        QThread::msleep(static_cast<unsigned long>(round * 37 % 200));
        move.kill();
        // The killed process must be gone before the depths are read, or it might still commit
        // between the two readings.
        ASSERT_TRUE(move.waitForFinished(60000));
        const qint64 left = depth(from);
        const qint64 arrived = depth(to);
        ASSERT_EQ(left + arrived, kMessages) << "round " << round;
        // The sum alone would accept a move that stopped halfway, such as 400 and 600; a move is
        // one unit, so one queue must be empty.
        ASSERT_TRUE(left == 0 || arrived == 0) << "round " << round << ": " << left << " left";
        // A killed process may have committed already, so a full source queue is required too.
        // Kills before the move had begun its work count as well.
        if (move.exitStatus() == QProcess::CrashExit && left == kMessages)
            ++killedInTheMiddle;
        if (left == 0) // the move ended before the kill: the next one moves them back
            std::swap(from, to);
    }
    std::cout << "kills that ended a move before its commit: " << killedInTheMiddle << " of 24\n";
    // If every move had ended before its kill, the rounds would have proved nothing about
    // interruption.
    EXPECT_GT(killedInTheMiddle, 0);

    // After the swaps, from names whichever queue holds the messages, so this move has all 1000 to
    // carry.
    EXPECT_EQ(run({"move", from, to}).second, QByteArray::number(kMessages) + "\n");
    std::set<QByteArray> seen;
    // get --all takes the messages off the queue. insert() reports false for a text already seen,
    // and with no doubles, 1000 entries in the set mean that none was lost.
    for (const QByteArray& line : run({"get", to, "--all"}).second.split('\n')) {
        if (!line.isEmpty()) {
            EXPECT_TRUE(seen.insert(line).second) << "twice: " << line.toStdString();
        }
    }
    EXPECT_EQ(seen.size(), std::size_t(kMessages));
    EXPECT_EQ(depth(from), 0);
}

} // namespace
