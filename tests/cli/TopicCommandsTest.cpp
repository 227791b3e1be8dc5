// SPDX-License-Identifier: Apache-2.0
// twinfeed-qm's topic objects and subscriptions, run as a process on a store of its own.
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Starts the command-line program anew for each step and keeps its exit code and both output
// streams for comparison. The steps of a test share one database file in the fixture's temporary
// directory, so a topic defined by one process has to be on disk for the next to list or delete
// it.
struct Outcome {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

class TopicCommandsTest : public ::testing::Test {
public:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }

    // Takes the list by value because it appends --store and the path; the caller's own list,
    // printed when a case fails, stays as it was.
    Outcome run(QStringList arguments) const
    {
        QProcess process;
        process.start(TWINFEED_BINARY_DIR "/src/cli/twinfeed-qm",
                      arguments << "--store" << m_dir.filePath("qmgr.db"));
        EXPECT_TRUE(process.waitForFinished(30000));
        return {process.exitCode(), process.readAllStandardOutput(),
                process.readAllStandardError()};
    }

    QTemporaryDir m_dir;
};

TEST_F(TopicCommandsTest, DefinesListsAndDeletesTopicObjects)
{
    EXPECT_EQ(run({"define-topic", "SPORTS", "news/sports"}).exitCode, 0);
    EXPECT_EQ(run({"define-topic", "ALL.NEWS", "news"}).exitCode, 0);
    // The order is by name, not by definition: ALL.NEWS was defined second and comes first.
    EXPECT_EQ(run({"list-topics"}).out,
              "ALL.NEWS topic-string news\nSPORTS topic-string news/sports\n");
    EXPECT_EQ(run({"delete-topic", "ALL.NEWS"}).exitCode, 0);
    EXPECT_EQ(run({"list-topics"}).out, "SPORTS topic-string news/sports\n");
    EXPECT_EQ(run({"list-subs"}).out, "");
}

// Each refusal names the command, its object and the reason, or the usage.
TEST_F(TopicCommandsTest, RefusesWithTheReason)
{
    ASSERT_EQ(run({"define-topic", "SPORTS", "news/sports"}).exitCode, 0);
    const struct {
        QStringList arguments;
        int exitCode;
        const char* error;
    } cases[] = {
        {{"define-topic", "SPORTS", "other"},
         1,
         "twinfeed-qm define-topic SPORTS: MQRC_OBJECT_ALREADY_EXISTS (2100)\n"},
        {{"delete-topic", "NONE"},
         1,
         "twinfeed-qm delete-topic NONE: MQRC_UNKNOWN_OBJECT_NAME (2085)\n"},
        {{"delete-sub", "NONE"}, 1, "twinfeed-qm delete-sub NONE: MQRC_NO_SUBSCRIPTION (2428)\n"},
        {{"define-topic", "WILD", "news/#"}, 2, "no level # or +"},
        {{"define-topic", "EMPTY", ""}, 2, "is not empty"},
        {{"define-topic", QString(49, 'T'), "news"}, 2, "1 to 48 characters"},
        {{"define-topic", "SPORTS"}, 2, "usage: twinfeed-qm define-topic NAME TOPIC-STRING"},
    };
    // The cases share the store that already holds SPORTS, which makes the first one a duplicate.
    // The listing after the loop shows that no refused command changed that topic or added
    // another.
    for (const auto& c : cases) {
        Outcome result = run(c.arguments);
        EXPECT_EQ(result.exitCode, c.exitCode) << c.arguments.join(' ').toStdString();
        EXPECT_TRUE(result.err.contains(c.error)) << result.err.toStdString();
    }
    EXPECT_EQ(run({"list-topics"}).out, "SPORTS topic-string news/sports\n");
}

} // namespace
