// SPDX-License-Identifier: Apache-2.0
// Start and Stop, what they refuse, what they leave on show, and the timers that must not nest.

#include "RelayFixture.h"

#include <QDir>
#include <QFile>

#include <limits>

using engine::Display;
using engine::Field;
using engine::HeaderField;
using engine::RunState;
using engine::Timer;
using namespace mq;

TEST_F(RelayFixture, StartWithLoggingKeepsTheLogOpenUntilStop)
{
    // Taken before the path field changes below, so the log can still be read under the name that
    // Start used.
    const QString firstPath = logPath();
    const QByteArray startedAt = now().toLatin1();
    relay.start();
    const QByteArray started = "START EXECUTION with logging " + startedAt + "\r\n";
    EXPECT_EQ(logBytes(), started);
    // The open log follows no later change of the path field.
    panel.setField(Field::LogPath, path("other.log"));
    // This message arrives after the field has changed. Its record must still land in the first
    // file, which shows that the tick writes to the log already open instead of opening one by
    // name.
    put(kSource, "still to the first file");
    relay.monitoringTick();
    // Moves the clock between the two lines, so the STOP line has to carry the time of Stop and
    // not the one taken at Start.
    clock.advance(5);

    relay.stop();

    const QByteArray log = fileContents(firstPath);
    EXPECT_TRUE(log.startsWith(started));
    EXPECT_TRUE(log.contains("|still to the first file||\r\r\n"));
    EXPECT_TRUE(log.endsWith("STOP EXECUTION with logging " + now().toLatin1() + "\r\n"));
    EXPECT_FALSE(QFile::exists(logPath()));
}

// A second Stop in a row repeats every step; only the log tells the two logging modes apart.
class RelayStopTwice : public RelayFixture, public ::testing::WithParamInterface<bool> {};

// With logging, the first Stop writes its line and the second adds none, which gives 1. With the
// box ticked, each Stop writes a line of its own, which gives 2.
TEST_P(RelayStopTwice, WritesASecondStopLineOnlyWithoutLogging)
{
    const bool auxiliaryDisconnect = GetParam();
    panel.setTicked(auxiliaryDisconnect);
    relay.start();

    relay.stop();
    // A marker put on show between the two Stops: if the second one wrote or emptied the alert
    // line, the marker would be gone.
    panel.showText(Display::AlertLine, "kept");
    relay.stop();

    expectIdle();
    EXPECT_EQ(panel.text(Display::LastCallResult), ""); // nothing was open: no call, no alert
    EXPECT_EQ(panel.text(Display::AlertLine), "kept");
    EXPECT_EQ(logBytes().count("STOP EXECUTION"), auxiliaryDisconnect ? 2 : 1);
}

INSTANTIATE_TEST_SUITE_P(Relay, RelayStopTwice, ::testing::Values(false, true),
                         [](const auto& testCase) {
                             // True is the ticked auxiliary disconnect box, which means running
                             // without logging.
                             return testCase.param ? "WithoutLogging" : "WithLogging";
                         });

// The text typed into the field and the interval expected on the timer. Since 0 is an accepted
// value, a refusal needs a negative number as its mark.
struct IntervalCase {
    const char* name;
    const char* text;
    int interval; // -1: refused
};

class RelayMonitoringInterval : public RelayFixture,
                                public ::testing::WithParamInterface<IntervalCase> {};

TEST_P(RelayMonitoringInterval, IsAWholeNumberOfMillisecondsOrStartRefuses)
{
    const IntervalCase& scenario = GetParam();
    panel.setField(Field::MonitoringInterval, scenario.text);
    // Put before Start, because Start runs the first tick itself. An accepted interval therefore
    // empties the source without a call to monitoringTick(), and a refused one leaves the message
    // where it is.
    put(kSource, "message");

    relay.start();

    if (scenario.interval < 0) {
        EXPECT_EQ(panel.text(Display::AlertLine), stamped("Monitoring interval bad "));
        expectIdle();
        EXPECT_EQ(depth(kSource), 1);
        EXPECT_EQ(depth(kTarget1), 0);
        EXPECT_FALSE(logBytes().contains("START"));
    } else {
        expectRunning(scenario.interval);
        EXPECT_EQ(depth(kSource), 0);
    }
}

// The upper bound is tried from both sides: 2147483647 fits a signed 32-bit number and is taken as
// it stands, while 2147483648 is one too many and is refused. In the case Negative the -1 at the
// end is the mark for a refusal, not the value of the text "-1".
INSTANTIATE_TEST_SUITE_P(
    Relay, RelayMonitoringInterval,
    ::testing::Values(
        IntervalCase{"Plain", "200", 200}, IntervalCase{"BlanksAround", "  200 ", 200},
        // Disarmed: only the tick of Start runs, the relay still counts as running.
        IntervalCase{"Zero", "0", 0}, IntervalCase{"Large", "2147483647", 2147483647},
        IntervalCase{"Empty", "", -1}, IntervalCase{"Blanks", "   ", -1},
        IntervalCase{"Letters", "fast", -1}, IntervalCase{"Fraction", "2.5", -1},
        IntervalCase{"Negative", "-1", -1}, IntervalCase{"TooLarge", "2147483648", -1},
        IntervalCase{"BlankInside", "2 00", -1},
        // Blanks are spaces only; nothing but digits between them.
        IntervalCase{"TabBefore", "\t200", -1}, IntervalCase{"LineEndAfter", "200\n", -1},
        IntervalCase{"PlusSign", "+200", -1}),
    CaseName());

// The interval is checked before anything is logged: no START line, and no lone STOP line either.
TEST_F(RelayFixture, ABadIntervalWithoutLoggingLeavesTheLogUntouched)
{
    // With the box ticked, a Stop writes its line even when nothing is running, as RelayStopTwice
    // shows. The missing file at the end therefore also proves that the refusal left no such line
    // behind.
    panel.setTicked(true);
    panel.setField(Field::MonitoringInterval, "fast");

    relay.start();

    EXPECT_EQ(panel.text(Display::AlertLine), stamped("Monitoring interval bad "));
    expectIdle();
    EXPECT_FALSE(QFile::exists(logPath()));
}

struct LogPathCase {
    const char* name;
    const char* path; // relative to the test's folder, or absolute
    bool auxiliaryDisconnect;
};

class RelayUnwritableLog : public RelayFixture,
                           public ::testing::WithParamInterface<LogPathCase> {};

// Both logging modes need a log they can write, so each refuses here before the tick of Start
// takes anything: the message is still on the source and target 1 is empty.
TEST_P(RelayUnwritableLog, MakesStartRefuse)
{
    const LogPathCase& scenario = GetParam();
    panel.setTicked(scenario.auxiliaryDisconnect);
    // filePath() returns an absolute name unchanged. "missing/twinfeed.log" thus lands in the
    // test's folder, where its parent does not exist, while "/dev/full" stays the device.
    panel.setField(Field::LogPath, QDir(path()).filePath(scenario.path));
    put(kSource, "message");

    relay.start();

    EXPECT_EQ(panel.text(Display::AlertLine), stamped("Log file bad "));
    expectIdle();
    EXPECT_EQ(relay.state().runState, RunState::NO);
    EXPECT_EQ(depth(kSource), 1);
    EXPECT_EQ(depth(kTarget1), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Relay, RelayUnwritableLog,
    ::testing::Values(LogPathCase{"MissingFolder", "missing/twinfeed.log", false},
                      LogPathCase{"MissingFolderWithoutLogging", "missing/twinfeed.log", true},
                      // A disk that is full: the file opens, the write fails.
                      LogPathCase{"FullDisk", "/dev/full", false}),
    CaseName());

// Why the log could not be opened goes with its alert, for a program to report it, and the alert
// stands until a Start writes its START line.
TEST_F(RelayFixture, AStartThatCannotOpenTheLogKeepsWhy)
{
    const QString missingFolder = path("missing/twinfeed.log");
    QFile file(missingFolder);
    // The same open is tried here first, so that file.errorString() holds the system's own wording
    // for this failure. The expected problem text below is built from it and does not depend on
    // platform or language.
    ASSERT_FALSE(file.open(QIODevice::WriteOnly | QIODevice::Append));
    const QString openable = logPath();
    panel.setField(Field::LogPath, missingFolder);

    relay.start();

    ASSERT_TRUE(relay.state().alert);
    EXPECT_EQ(relay.state().alert->problem,
              "the log " + QDir::toNativeSeparators(missingFolder) +
                  " cannot be opened for appending: " + file.errorString());
    // The log is listed among the standing alerts after the refusal and must leave that list once
    // the second Start has succeeded.
    EXPECT_EQ(relay.state().standing.count(engine::AlertSubject::Log), 1u);

    panel.setField(Field::LogPath, openable);
    relay.start();
    expectRunning(200);
    EXPECT_EQ(relay.state().standing.count(engine::AlertSubject::Log), 0u);
}

TEST_F(RelayFixture, ALogThatOpensButRefusesTheLineHasNoOpenProblem)
{
    // The case needs a file that opens and then refuses the data, which cannot be made this way
    // where the device does not exist.
    if (!QFile::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full here";
    panel.setField(Field::LogPath, "/dev/full");

    relay.start();

    EXPECT_EQ(panel.text(Display::AlertLine), stamped("Log file bad "));
    ASSERT_TRUE(relay.state().alert);
    // The text ends without a colon and a reason, unlike in the test before, because the open
    // itself succeeded and left no error to quote.
    EXPECT_EQ(relay.state().alert->problem, "the log /dev/full cannot be opened for appending");
}

TEST_F(RelayFixture, StopLeavesTheLastTickOnShowAndStartEmptiesMostOfIt)
{
    put(kSource, "first run");
    relay.start();
    relay.stop();

    // Stop empties none of these, so the operator can still read the last message and its count
    // after the relay has stopped.
    EXPECT_EQ(panel.text(Display::AlertLine), "Message N  1");
    EXPECT_EQ(panel.text(Display::StateLine), stamped("All good "));
    EXPECT_EQ(panel.text(Display::MessageData), "first run");
    EXPECT_EQ(panel.text(Display::MessageLength), "9");
    EXPECT_FALSE(panel.text(HeaderField::PutDate).isEmpty());
    EXPECT_EQ(relay.state().MessageCount, 1);

    relay.start(); // nothing to relay

    // The new run empties the alert line, the state line and the header fields, even with no
    // message waiting.
    EXPECT_EQ(panel.text(Display::AlertLine), "");
    EXPECT_EQ(panel.text(Display::StateLine), "");
    for (HeaderField field :
         {HeaderField::CodedCharSetId, HeaderField::Format, HeaderField::Priority,
          HeaderField::Persistence, HeaderField::ReplyToQMgr, HeaderField::UserIdentifier,
          HeaderField::PutApplName, HeaderField::PutDate, HeaderField::PutTime})
        EXPECT_EQ(panel.text(field), "") << int(field);
    // Data and length are the exception: they keep showing the first run's message until another
    // one replaces them.
    EXPECT_EQ(panel.text(Display::MessageData), "first run");
    EXPECT_EQ(panel.text(Display::MessageLength), "9");
    EXPECT_EQ(relay.state().MessageCount, 0);

    put(kSource, "second run");
    relay.monitoringTick();
    // The count belongs to a run. This is the second message of the test but the first since the
    // last Start, so it shows as 1 and not 2.
    EXPECT_EQ(panel.text(Display::AlertLine), "Message N  1");
}

TEST_F(RelayFixture, ATickAfterStopOnlyDisarmsTheTimers)
{
    relay.start();
    relay.stop();
    put(kSource, "stays");
    // Both timers are armed again by hand, so the zeros checked below can only come from the tick
    // and not from the Stop before it.
    panel.setInterval(Timer::Monitoring, 200);
    panel.setInterval(Timer::Clear, 60000);

    relay.monitoringTick();

    EXPECT_EQ(panel.interval(Timer::Monitoring), 0);
    EXPECT_EQ(panel.interval(Timer::Clear), 0);
    EXPECT_EQ(depth(kSource), 1);
    EXPECT_EQ(panel.text(Display::LastCallResult), "");
}

TEST_F(RelayFixture, MessageCountStopsAtTheLargest32BitValue)
{
    // Start has to come first: it sets the count back to 0 and would undo the value planted next.
    relay.start();
    // Stands for two thousand million messages relayed in this run.
    const_cast<engine::RelayState&>(relay.state()).MessageCount =
        std::numeric_limits<MQLONG>::max();
    put(kSource, "one more");

    relay.monitoringTick();

    // The message is relayed as usual at the limit. Only the count stays put, where one more step
    // would overflow a signed 32-bit number.
    EXPECT_EQ(depth(kSource), 0);
    EXPECT_EQ(relay.state().MessageCount, std::numeric_limits<MQLONG>::max());
    EXPECT_EQ(panel.text(Display::AlertLine), "Message N  2147483647");
}

// Counts what the engine writes to the window while a timer expiry is delivered.
class RelayTimerExpiry : public RelayFixture {
protected:
    // Returns how many texts were written while the delivery ran. Only texts count: setInterval()
    // and setEnabled() do not run the hook, so a change made through them would not show in this
    // number.
    int writesDuring(const std::function<void()>& delivery)
    {
        int writes = 0;
        auto previous = panel.afterSetText;
        panel.afterSetText = [&](std::optional<Display>, const QString&) { ++writes; };
        delivery();
        panel.afterSetText = previous;
        return writes;
    }
    // Uses the calls meant for an expiring timer, which are the ones that must hold back while a
    // step is under way. The other tests run a tick directly through monitoringTick().
    void deliverBothExpiries()
    {
        relay.monitoringTimerExpired();
        relay.clearTimerExpired();
    }
};

TEST_F(RelayTimerExpiry, StartsNothingWhileAHintBoxIsOpen)
{
    // No such queue is defined, so Start runs into a hint box, and the expiries are delivered
    // while that box is open.
    panel.setField(Field::Target1Queue, "NO_SUCH_QUEUE");
    put(kSource, "message");
    put(kSource, "another");
    // Starts at -1 so that the 0 expected below also proves that the callback ran. Had no hint box
    // opened, the value would still be -1.
    int writes = -1;
    panel.whileHintOpen = [&] { writes = writesDuring([&] { deliverBothExpiries(); }); };

    relay.start();

    EXPECT_EQ(writes, 0);
    // A nested tick could have opened a second box or taken a message. One hint and both messages
    // still on the source rule that out.
    EXPECT_EQ(panel.hints().size(), 1u);
    EXPECT_EQ(depth(kSource), 2);
}

TEST_F(RelayTimerExpiry, StartsNothingWhileATickRuns)
{
    relay.start();
    put(kSource, "first");
    put(kSource, "second");
    int writes = -1;
    panel.afterSetText = [&](std::optional<Display> display, const QString&) {
        // The state line is written in the middle of a tick. The check on writes lets only the
        // first such write deliver the expiries.
        if (display == Display::StateLine && writes < 0)
            writes = writesDuring([&] { deliverBothExpiries(); });
    };

    relay.monitoringTick();

    EXPECT_EQ(writes, 0);
    // One tick relays one message: the first has moved to target 1 and the second waits. An expiry
    // that started a tick of its own would have taken the second as well.
    EXPECT_EQ(depth(kSource), 1);
    EXPECT_EQ(depth(kTarget1), 1);
}

TEST_F(RelayTimerExpiry, StartsNothingWhileStartRuns)
{
    // Waiting before Start, so that the tick inside Start has a message to relay. A second tick
    // let in by an expiry could disturb the single copy and the count of 1 checked at the end.
    put(kSource, "only once");
    int writes = -1;
    // Start empties the alert line before it opens the source queue.
    panel.afterSetText = [&](std::optional<Display> display, const QString&) {
        if (display == Display::AlertLine && writes < 0)
            writes = writesDuring([&] { deliverBothExpiries(); });
    };

    relay.start();

    EXPECT_EQ(writes, 0);
    EXPECT_EQ(depth(kTarget1), 1);
    EXPECT_EQ(panel.text(Display::AlertLine), "Message N  1");
}

TEST_F(RelayTimerExpiry, NestedCallsStillRun)
{
    // Stop called directly inside a tick is not held back: it is how the steps give up.
    relay.start();
    put(kSource, "message");
    panel.afterSetText = [&](std::optional<Display> display, const QString& text) {
        // The tick empties the alert line before it shows a count, and that moment is used to call
        // Stop. Stop leaves the alert line as it was, as the tests above show, so the hook is not
        // set off again by its own call.
        if (display == Display::AlertLine && text.isEmpty())
            relay.stop();
    };

    relay.monitoringTick();

    // The nested Stop did its whole work: the window is idle and the log has its STOP line,
    // although the tick that was interrupted had yet to return. Where the message ends up is not
    // checked here.
    expectIdle();
    EXPECT_TRUE(logBytes().contains("STOP EXECUTION with logging "));
}
