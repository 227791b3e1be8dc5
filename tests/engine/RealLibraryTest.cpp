// SPDX-License-Identifier: Apache-2.0
// The relay through an MQI library that behaves as a real queue manager's library does where the
// embedded queue manager is kinder (libtwinfeed_faulty_mqi): what the relay does for each
// behaviour, and that no message and no record is lost.

#include "RelayFixture.h"

#include <QFile>

using engine::Display;
using namespace mq;

namespace {

struct LibraryCase {
    const char* name;
    const char* faults;    // the library's control file: CALL REASON COUNT [SKIP] per line
    qsizetype dataLength;  // of the one message relayed
    int ticks;             // monitoring ticks after Start
    bool running;          // the relay afterwards; when stopped, a Start follows
    std::int64_t target1;  // copies on target 1 at the end: more than one when relayed again
    const char* alertLine; // a stamped alert left on show, or nullptr for the message count
};

} // namespace

class RealLibrary : public RelayFixture, public ::testing::WithParamInterface<LibraryCase> {
protected:
    RealLibrary() : RelayFixture(TWINFEED_FAULTY_MQI)
    {
        QFile control(path("faults"));
        EXPECT_TRUE(control.open(QIODevice::WriteOnly));
        control.write(GetParam().faults);
        qputenv("TWINFEED_FAULTS", QFile::encodeName(control.fileName()));
    }
    ~RealLibrary() override { qunsetenv("TWINFEED_FAULTS"); }
};

TEST_P(RealLibrary, RelaysEveryMessageWithItsRecord)
{
    const LibraryCase& scenario = GetParam();
    QByteArray data(scenario.dataLength, '\0');
    for (qsizetype i = 0; i < data.size(); ++i)
        data[i] = static_cast<char>('a' + i % 23);
    put(kSource, data);

    relay.start();
    for (int tick = 0; tick < scenario.ticks; ++tick)
        relay.monitoringTick();

    // A connection that did not come from a successful MQCONN is none: never -1 or a broken one.
    EXPECT_LE(relay.state().Hconn, 0);
    EXPECT_EQ(panel.text(Display::AlertLine),
              scenario.alertLine ? stamped(scenario.alertLine) : QStringLiteral("Message N  1"));
    if (!scenario.running) {
        expectIdle();
        EXPECT_EQ(depth(kSource), 1);
        relay.start(); // the operator's next Start
    }
    expectRunning(200);

    // Nothing lost: the message is on target 1 (twice when a broken connection made the relay
    // take it again, as at-least-once delivery allows), whole, with a record for each copy.
    EXPECT_EQ(depth(kSource), 0);
    const std::vector<Message> copies = browse(kTarget1);
    ASSERT_EQ(copies.size(), static_cast<std::size_t>(scenario.target1));
    for (const Message& copy : copies)
        EXPECT_TRUE(copy.data == data) << copy.data.size() << " bytes";
    EXPECT_EQ(logBytes().count('|' + data.left(10000) + "||\r\r\n"), scenario.target1);
}

INSTANTIATE_TEST_SUITE_P(
    Relay, RealLibrary,
    ::testing::Values(
        // The queue manager is down at the auto start: every failed connect leaves -1, which the
        // relay takes for no connection, so a later tick connects and relays.
        LibraryCase{"ConnectFailsThenSucceeds", "MQCONN 2059 3\n", 20, 1, true, 1, nullptr},
        // The connection breaks at the removing get: the message stays on the source, the next
        // tick connects anew and relays it again.
        LibraryCase{"BrokenAtTheRemovingGet", "MQGET 2009 1 1\n", 20, 1, true, 2, nullptr},
        // The connection breaks at the basic put: the relay stops with the message on the source
        // (a failed basic put); the next Start relays it.
        LibraryCase{"BrokenAtTheBasicPut", "MQPUT 2009 1\n", 20, 0, false, 1, "Target2 bad "},
        // A browse answered with 2080: the buffer grows to the reported length and the browse is
        // made again.
        LibraryCase{"BrowseTruncated", "BROWSE 2080 1\n", 20, 0, true, 1, nullptr},
        LibraryCase{"LongerThanTheBuffer", "", 25000, 0, true, 1, nullptr}),
    CaseName());
