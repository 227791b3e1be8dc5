// SPDX-License-Identifier: Apache-2.0
// What the relay does when a queue is missing or refuses, when the queue manager is gone, and
// when another reader competes for the source queue.

#include "RelayFixture.h"

#include <QFile>

using engine::Display;
using engine::Field;
using engine::HeaderField;
using namespace mq;

namespace {

const QString kHintTitle = QStringLiteral("ReasonCode = (2085) - MQRC_UNKNOWN_OBJECT_NAME");
const QString kSourceHint =
    QStringLiteral("HINT: Check the spelling of the SOURCE Queue name, which is Case-Sensitive.");

} // namespace

// A target queue that does not exist: its hint, the focus on its field, the relay stopped, and
// the source message removed only when target 1 received it.
struct MissingTargetCase {
    const char* name;
    Field field;
    bool auxiliaryDisconnect;
    const char* prompt;
    const char* stateLine;
    const char* alertLine;
    std::int64_t sourceDepth;
    std::int64_t target1Depth;
    // Target 1 holds the message and target 2 does not: the alert line says so.
    bool target2Misses;
};

class RelayMissingTarget : public RelayFixture,
                           public ::testing::WithParamInterface<MissingTargetCase> {};

TEST_P(RelayMissingTarget, ShowsItsHintAndStops)
{
    const MissingTargetCase& scenario = GetParam();
    panel.setTicked(scenario.auxiliaryDisconnect);
    panel.setField(scenario.field, "NO_SUCH_QUEUE");
    const MQMD md = put(kSource, "payload");

    relay.start();

    ASSERT_EQ(panel.hints().size(), 1u);
    EXPECT_EQ(panel.hints()[0].prompt, scenario.prompt);
    EXPECT_EQ(panel.hints()[0].title, kHintTitle);
    EXPECT_EQ(panel.focus(), scenario.field);
    expectIdle();
    EXPECT_FALSE(relay.state().BasicPutFailed);
    EXPECT_EQ(panel.text(Display::StateLine), stamped(scenario.stateLine));
    EXPECT_EQ(panel.text(Display::AlertLine),
              stamped(scenario.alertLine) +
                  (scenario.target2Misses ? missedByTarget2(md, 7) : QString()));
    EXPECT_EQ(depth(kSource), scenario.sourceDepth);
    EXPECT_EQ(depth(kTarget1), scenario.target1Depth);
    EXPECT_EQ(depth(kTarget2), 0);
    EXPECT_EQ(relay.state().Hconn, MQHC_UNUSABLE_HCONN);
}

INSTANTIATE_TEST_SUITE_P(
    Relay, RelayMissingTarget,
    ::testing::Values(
        MissingTargetCase{
            "Target1", Field::Target1Queue, true,
            "HINT: Check the spelling of the TARGET Queue1 name, which is Case-Sensitive.",
            "Target1 bad ", "Target1 bad ", 1, 0, false},
        // After the Stop, the additional put connects again and finds the relay stopped.
        MissingTargetCase{
            "Target1ThenTarget2", Field::Target1Queue, false,
            "HINT: Check the spelling of the TARGET Queue1 name, which is Case-Sensitive.",
            "Target2 bad ", "Target2 bad ", 1, 0, false},
        // Target 1 has its copy, so the get still removes the message.
        MissingTargetCase{
            "Target2", Field::Target2Queue, false,
            "HINT: Check the spelling of the TARGET Queue2 name, which is Case-Sensitive.",
            "All good ", "Target2 bad ", 0, 1, true}),
    CaseName());

// Target 2 missing stops the relay in the additional put, after target 1 took the message: its
// record goes in before that Stop, into the log open since Start, so that it stands before the
// STOP line; the message is removed, and the alert line says what target 2 missed.
TEST_F(RelayFixture, ARecordStandsBeforeTheStopThatTheAdditionalPutRuns)
{
    panel.setField(Field::Target2Queue, "NO_SUCH_QUEUE");
    const MQMD md = put(kSource, "before the stop");
    const QByteArray at = now().toLatin1();

    relay.start();

    EXPECT_EQ(logBytes(), "START EXECUTION with logging " + at + "\r\n" + at + '|' +
                              fieldBytes(md.PutDate) + '|' + fieldBytes(md.PutTime) +
                              "|before the stop||\r\r\n" + "STOP EXECUTION with logging " + at +
                              "\r\n");
    EXPECT_EQ(depth(kSource), 0);
    EXPECT_EQ(depth(kTarget1), 1);
    EXPECT_EQ(panel.text(Display::AlertLine), stamped("Target2 bad ") + missedByTarget2(md, 15));
}

// The record goes to the log open since Start, whatever the field says by then: the path that the
// field names later (a missing folder here) is not needed.
TEST_F(RelayFixture, ARecordGoesToTheLogOpenSinceStart)
{
    const QString openLog = logPath();
    relay.start();
    const MQMD md = put(kSource, "into the open log");
    panel.setField(Field::Target2Queue, "NO_SUCH_QUEUE");
    panel.setField(Field::LogPath, path("missing/twinfeed.log"));

    relay.monitoringTick();

    EXPECT_EQ(depth(kSource), 0);
    EXPECT_EQ(depth(kTarget1), 1);
    EXPECT_EQ(panel.text(Display::AlertLine), stamped("Target2 bad ") + missedByTarget2(md, 17));
    EXPECT_EQ(panel.text(Display::StateLine), stamped("All good "));
    EXPECT_TRUE(fileContents(openLog).endsWith("|into the open log||\r\r\nSTOP EXECUTION with "
                                               "logging " +
                                               now().toLatin1() + "\r\n"));
    EXPECT_FALSE(QFile::exists(logPath()));
}

TEST_F(RelayFixture, SourceQueueMissingAtStartLeavesTheRelayIdle)
{
    panel.setField(Field::SourceQueue, "NO_SUCH_QUEUE");
    panel.showText(Display::AlertLine, "old alert");
    panel.showHeader(HeaderField::Priority, " 5");

    relay.start();

    ASSERT_EQ(panel.hints().size(), 1u);
    EXPECT_EQ(panel.hints()[0].prompt, kSourceHint);
    EXPECT_EQ(panel.hints()[0].title, kHintTitle);
    EXPECT_EQ(panel.focus(), Field::SourceQueue);
    expectIdle();
    EXPECT_EQ(panel.text(Display::AlertLine), "");
    EXPECT_EQ(panel.text(HeaderField::Priority), "");
    EXPECT_EQ(relay.state().MessageCount, 0);
    // Logging on: no START line, and the STOP line finds no open log.
    EXPECT_FALSE(QFile::exists(logPath()));
}

TEST_F(RelayFixture, SourceQueueMissingAtStartWithoutLoggingLeavesOnlyTheStopLine)
{
    panel.setField(Field::SourceQueue, "NO_SUCH_QUEUE");
    panel.setTicked(true);

    relay.start();

    EXPECT_EQ(logBytes(), "STOP EXECUTION without logging " + now().toLatin1() + "\r\n");
}

TEST_F(RelayFixture, SourceQueueGoneDuringARunShowsTheHintTwiceAndStops)
{
    relay.start();
    put(kSource, "stays");
    panel.setField(Field::SourceQueue, "NO_SUCH_QUEUE");

    relay.monitoringTick();

    // The tick's open and the open inside the browse each fail.
    ASSERT_EQ(panel.hints().size(), 2u);
    EXPECT_EQ(panel.hints()[1].prompt, kSourceHint);
    expectIdle();
    EXPECT_EQ(depth(kSource), 1);
    EXPECT_EQ(depth(kTarget1), 0);
    // Logging on: the first Stop wrote the STOP line and closed the log, the second finds it shut.
    EXPECT_EQ(logBytes().count("STOP EXECUTION with logging "), 1);
}

// Ways a queue refuses a put although it opens.
struct RefusalCase {
    const char* name;
    qmgr::QueueAttributes attributes;
    int messagesAlreadyThere;
};

qmgr::QueueAttributes putInhibited()
{
    qmgr::QueueAttributes attributes;
    attributes.inhibitPut = MQQA_PUT_INHIBITED;
    return attributes;
}

qmgr::QueueAttributes holdingOne()
{
    qmgr::QueueAttributes attributes;
    attributes.maxQDepth = 1;
    return attributes;
}

const auto kRefusals = ::testing::Values(RefusalCase{"PutInhibited", putInhibited(), 0},
                                         RefusalCase{"Full", holdingOne(), 1});

class RelayRefusingTarget : public RelayFixture, public ::testing::WithParamInterface<RefusalCase> {
protected:
    void refuse(const std::string& queue)
    {
        for (int i = 0; i < GetParam().messagesAlreadyThere; ++i)
            put(queue, "already there");
        ASSERT_EQ(admin().alterQueue(queue, GetParam().attributes), MQRC_NONE);
    }
};

TEST_P(RelayRefusingTarget, Target1StopsTheRelayAndKeepsTheSourceMessage)
{
    refuse(kTarget1);
    put(kSource, "kept");

    relay.start();

    EXPECT_TRUE(relay.state().BasicPutFailed);
    EXPECT_EQ(panel.text(Display::StateLine), stamped("Basic put bad "));
    EXPECT_EQ(panel.text(Display::AlertLine), stamped("Basic put bad "));
    expectIdle();
    EXPECT_EQ(depth(kSource), 1);
    EXPECT_EQ(depth(kTarget1), GetParam().messagesAlreadyThere);
    EXPECT_EQ(depth(kTarget2), 1); // the additional put ran before the relay stopped
    EXPECT_EQ(relay.state().MessageCount, 0);
    EXPECT_FALSE(logBytes().contains("kept"));
}

TEST_P(RelayRefusingTarget, Target2IsShownAndTheMessageIsRelayedAnyway)
{
    refuse(kTarget2);
    const MQMD md = put(kSource, "relayed");

    relay.start();

    EXPECT_FALSE(relay.state().BasicPutFailed);
    EXPECT_EQ(panel.text(Display::AlertLine),
              stamped("Additional put bad ") + missedByTarget2(md, 7));
    EXPECT_EQ(panel.text(Display::StateLine), stamped("All good "));
    EXPECT_EQ(relay.state().MessageCount, 1);
    expectRunning(200);
    EXPECT_EQ(depth(kSource), 0);
    EXPECT_EQ(depth(kTarget1), 1);
    EXPECT_TRUE(logBytes().contains("|relayed||\r\r\n"));
}

INSTANTIATE_TEST_SUITE_P(Relay, RelayRefusingTarget, kRefusals, CaseName());

TEST_F(RelayFixture, AnotherReaderTakingTheBrowsedMessageMakesTheGetRemoveNothing)
{
    relay.start();
    panel.showText(Display::StateLine, stamped("All good "));
    put(kSource, "taken by the other reader");
    put(kSource, "next in line");
    // The window's alert line is emptied between the browse and the puts.
    bool taken = false;
    panel.afterSetText = [&](std::optional<Display> display, const QString& text) {
        if (display == Display::AlertLine && text.isEmpty() && !taken)
            taken = get(kSource).has_value();
    };

    relay.monitoringTick();

    ASSERT_TRUE(taken);
    const std::vector<Message> left = browse(kSource);
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].data, "next in line");
    EXPECT_EQ(browse(kTarget1).at(0).data, "taken by the other reader");
    EXPECT_EQ(panel.text(Display::AlertLine), stamped("Source get bad "));
    EXPECT_EQ(panel.text(Display::StateLine), "");
    EXPECT_EQ(relay.state().MessageCount, 0);
    // Target 1 holds the message, so its record was written before the get.
    EXPECT_EQ(logBytes().count("||\r\r\n"), 1);
    EXPECT_TRUE(logBytes().contains("|taken by the other reader||\r\r\n"));

    panel.afterSetText = nullptr;
    relay.monitoringTick();
    EXPECT_EQ(depth(kSource), 0);
    EXPECT_EQ(browse(kTarget1).at(1).data, "next in line");
    EXPECT_EQ(panel.text(Display::AlertLine), "Message N  1");
    EXPECT_TRUE(logBytes().endsWith("|next in line||\r\r\n"));
}

TEST_F(RelayFixture, AStoppedQueueManagerLeavesTheMessageForLater)
{
    relay.start();
    put(kSource, "waits for the queue manager");
    ASSERT_EQ(admin().stopQueueManager(), MQRC_NONE);

    relay.monitoringTick();

    EXPECT_EQ(panel.text(Display::AlertLine), stamped("QM MQCONN bad "));
    EXPECT_EQ(relay.state().Hconn, 0);
    expectRunning(200); // a connection that fails stops nothing: the next tick tries again
    ASSERT_EQ(admin().startQueueManager(), MQRC_NONE);
    EXPECT_EQ(depth(kSource), 1);
    EXPECT_EQ(depth(kTarget1), 0);

    relay.monitoringTick();

    EXPECT_EQ(depth(kSource), 0);
    EXPECT_EQ(depth(kTarget1), 1);
    EXPECT_EQ(panel.text(Display::AlertLine), "Message N  1");
}

const std::string kLongName(48, 'Q');

// How each step reads a queue name: the source as typed, the targets trimmed of blanks (nothing
// else); a name that does not fit in 48 characters, or holds a NUL, is refused, never cut.
struct NameCase {
    const char* name;
    Field field;
    const char* text;
    std::string queue; // the queue the field is meant to name
    bool relayed;
};

class RelayQueueName : public RelayFixture, public ::testing::WithParamInterface<NameCase> {};

TEST_P(RelayQueueName, NamesTheQueueOrNot)
{
    const NameCase& scenario = GetParam();
    if (scenario.queue == kLongName) {
        ASSERT_EQ(admin().defineQueue(scenario.queue), MQRC_NONE);
    }
    const std::string source = scenario.field == Field::SourceQueue ? scenario.queue : kSource;
    const std::string target1 = scenario.field == Field::Target1Queue ? scenario.queue : kTarget1;
    panel.setField(scenario.field, scenario.text);
    put(source, "named");

    relay.start();

    EXPECT_EQ(depth(source), scenario.relayed ? 0 : 1);
    EXPECT_EQ(depth(target1), scenario.relayed ? 1 : 0);
    ASSERT_EQ(panel.hints().size(), scenario.relayed ? 0u : 1u);
    if (!scenario.relayed) {
        EXPECT_TRUE(panel.hints()[0].prompt.startsWith("HINT: Check the spelling of the "));
        EXPECT_EQ(panel.focus(), scenario.field);
        expectIdle();
    }
}

TEST_F(RelayFixture, AQueueNameHoldingANulNamesNoQueue)
{
    panel.setField(Field::SourceQueue, QString::fromLatin1("TEMP\0", 5));
    put(kSource, "stays");

    relay.start();

    ASSERT_EQ(panel.hints().size(), 1u);
    EXPECT_EQ(panel.hints()[0].prompt, kSourceHint);
    expectIdle();
    EXPECT_EQ(depth(kSource), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Relay, RelayQueueName,
    ::testing::Values(
        NameCase{"SourceLeadingBlank", Field::SourceQueue, " TEMP", "TEMP", false},
        NameCase{"SourceTrailingBlanks", Field::SourceQueue, "TEMP   ", "TEMP", true},
        NameCase{"SourceOf48", Field::SourceQueue,
                 "QQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQ", kLongName, true},
        NameCase{"SourceOf48AndBlanks", Field::SourceQueue,
                 "QQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQ   ", kLongName, true},
        NameCase{"SourceLongerThan48", Field::SourceQueue,
                 "QQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQ_MORE", kLongName, false},
        NameCase{"TargetBlanksAround", Field::Target1Queue, "  TEMP_TAGET1 ", "TEMP_TAGET1", true},
        NameCase{"TargetTabIsNoBlank", Field::Target1Queue, "\tTEMP_TAGET1", "TEMP_TAGET1", false},
        NameCase{"TargetLongerThan48", Field::Target1Queue,
                 "QQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQ_MORE", kLongName, false}),
    CaseName());
