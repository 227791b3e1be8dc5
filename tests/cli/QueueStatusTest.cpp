// SPDX-License-Identifier: Apache-2.0
// twinfeed-qm status, the backout attributes of define and alter, and the queue manager's
// dead-letter queue, run as processes on a store of their own.

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Runs status, define, alter, list and qmgr as separate processes and compares their exact output,
// so what one command sets must reach the next through the store. An Outcome carries a finished
// command's exit code and both streams back from run. One test also keeps a second process waiting
// in a get while status looks at the queue from outside. The tests expect exit code 1 for a
// request that is refused with a reason and 2 for unusable arguments.
struct Outcome {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

class QueueStatusTest : public ::testing::Test {
public:
    // Creates no store or queue, because one test needs the store to be absent at first.
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }

    // Takes its list by value, so the caller's arguments stay as they are. It is separate from
    // run() for the process that has to stay alive during a test.
    QStringList withStore(QStringList arguments) const
    {
        return arguments << "--store" << m_dir.filePath("qmgr.db");
    }

    Outcome run(const QStringList& arguments) const
    {
        QProcess process;
        process.start(kProgram, withStore(arguments));
        EXPECT_TRUE(process.waitForFinished(30000));
        return {process.exitCode(), process.readAllStandardOutput(),
                process.readAllStandardError()};
    }

    static inline const QString kProgram = TWINFEED_BINARY_DIR "/src/cli/twinfeed-qm";
    QTemporaryDir m_dir;
};

TEST_F(QueueStatusTest, ShowsTheDepthAndTheHandlesOtherProcessesHaveOpen)
{
    ASSERT_EQ(run({"define", "FULL"}).exitCode, 0);
    ASSERT_EQ(run({"put", "FULL", "a", "b"}).exitCode, 0);
    ASSERT_EQ(run({"define", "EMPTY"}).exitCode, 0);
    // The status command itself does not show up in the open counts.
    EXPECT_EQ(run({"status", "FULL"}).out, "FULL depth 2 available 2 uncommitted-puts 0 "
                                           "uncommitted-gets 0 open-input 0 open-output 0\n");

    // A get that waits holds its input handle until it ends.
    QProcess waiting;
    // The queue is empty, so this get stays blocked for up to 60 seconds, far longer than the
    // checks should need.
    waiting.start(kProgram, withStore({"get", "EMPTY", "--wait", "60000"}));
    ASSERT_TRUE(waiting.waitForStarted());
    QByteArray status;
    // A started process has not necessarily opened the queue yet, so status is asked again until
    // the handle appears. The limit of 3000 tries keeps a failure from looping forever; the last
    // status is then compared and shown.
    for (int tries = 0; tries < 3000 && !status.contains("open-input 1"); ++tries)
        status = run({"status", "EMPTY"}).out;
    EXPECT_EQ(status, "EMPTY depth 0 available 0 uncommitted-puts 0 uncommitted-gets 0 "
                      "open-input 1 open-output 0\n");
    const QJsonObject json =
        QJsonDocument::fromJson(run({"status", "EMPTY", "--json"}).out).object();
    EXPECT_EQ(json, (QJsonObject{{"Name", "EMPTY"},
                                 {"CurrentQDepth", 0},
                                 {"Available", 0},
                                 {"UncommittedPuts", 0},
                                 {"UncommittedGets", 0},
                                 {"OpenInputCount", 1},
                                 {"OpenOutputCount", 0}}));
    // Killed, so the process has no chance to close its handle. The count must still return to 0,
    // and the wait makes sure the process is gone before status asks.
    waiting.kill();
    EXPECT_TRUE(waiting.waitForFinished(30000));
    EXPECT_EQ(run({"status", "EMPTY"}).out, "EMPTY depth 0 available 0 uncommitted-puts 0 "
                                            "uncommitted-gets 0 open-input 0 open-output 0\n");
}

TEST_F(QueueStatusTest, NamesWhatIsMissing)
{
    Outcome noStore = run({"status", "Q"});
    EXPECT_EQ(noStore.exitCode, 1);
    EXPECT_TRUE(noStore.err.startsWith("twinfeed-qm status Q: there is no store at "))
        << noStore.err.toStdString();
    // Asking for the status must not create the store; the define that follows does.
    EXPECT_FALSE(QFile::exists(m_dir.filePath("qmgr.db")));
    ASSERT_EQ(run({"define", "Q"}).exitCode, 0);
    Outcome unknown = run({"status", "NOPE"});
    EXPECT_EQ(unknown.exitCode, 1);
    EXPECT_EQ(unknown.err, "twinfeed-qm status NOPE: MQRC_UNKNOWN_OBJECT_NAME (2085)\n");
    EXPECT_EQ(run({"status"}).exitCode, 2);
}

// Each step: the arguments, the exit code, and what list B (or qmgr) prints after it, or the
// error it gives.
struct Step {
    QStringList arguments;
    int exitCode;
    // Left empty for exit code 2, where the loop compares nothing but the code.
    QByteArray output;
};

TEST_F(QueueStatusTest, SetsTheBackoutAttributesAndTheDeadLetterQueue)
{
    // The part of the list line that stays the same through the steps; the backout settings follow
    // it.
    const QByteArray plain = "B depth 0 available 0 uncommitted-puts 0 uncommitted-gets 0 "
                             "max-depth 5000 max-msg-length 4194304 put enabled get enabled "
                             "priority 0 persistence no";
    // The steps build on each other, all on queue B. With threshold 0 the backout part disappears
    // from the line. The two refused steps are followed by a define with --replace that names no
    // backout queue, and the queue shows as none.
    const Step steps[] = {
        {{"define", "B", "--backout-threshold", "3", "--backout-queue", "B.BACKOUT"},
         0,
         plain + " backout-threshold 3 backout-queue B.BACKOUT\n"},
        {{"alter", "B", "--backout-queue", ""},
         0,
         plain + " backout-threshold 3 backout-queue none\n"},
        {{"alter", "B", "--backout-threshold", "0"}, 0, plain + "\n"},
        {{"alter", "B", "--backout-queue", "no spaces"},
         1,
         "twinfeed-qm alter B: MQRC_OBJECT_NAME_ERROR (2152)\n"},
        {{"alter", "B", "--backout-threshold", "-1"}, 2, {}},
        {{"define", "B", "--replace", "--backout-threshold", "999999999"},
         0,
         plain + " backout-threshold 999999999 backout-queue none\n"},
    };
    for (const Step& step : steps) {
        Outcome outcome = run(step.arguments);
        EXPECT_EQ(outcome.exitCode, step.exitCode) << step.arguments.join(' ').toStdString();
        if (step.exitCode == 0) {
            EXPECT_EQ(run({"list", "B"}).out, step.output);
        } else if (step.exitCode == 1) {
            EXPECT_EQ(outcome.err, step.output);
        }
    }

    const QJsonObject queue = QJsonDocument::fromJson(run({"list", "B", "--json"}).out).object();
    EXPECT_EQ(queue.value("BackoutThreshold").toInt(), 999999999);
    // JSON gives an empty string where the text output says none.
    EXPECT_EQ(queue.value("BackoutRequeueQName").toString(), "");

    EXPECT_EQ(run({"qmgr"}).out, "TWINFEED running max-uncommitted-msgs 10000\n");
    EXPECT_EQ(run({"qmgr", "--dead-letter-queue", "DEAD.LETTERS"}).out,
              "TWINFEED running max-uncommitted-msgs 10000 dead-letter-queue DEAD.LETTERS\n");
    // Asked again without the option: the name must have been stored, not merely echoed by the
    // process that set it. An empty name, below, takes it away again.
    EXPECT_EQ(run({"qmgr"}).out,
              "TWINFEED running max-uncommitted-msgs 10000 dead-letter-queue DEAD.LETTERS\n");
    EXPECT_EQ(run({"qmgr", "--dead-letter-queue", "bad name"}).err,
              "twinfeed-qm qmgr: MQRC_OBJECT_NAME_ERROR (2152)\n");
    EXPECT_EQ(run({"qmgr", "--dead-letter-queue", ""}).out,
              "TWINFEED running max-uncommitted-msgs 10000\n");
}

} // namespace
