// SPDX-License-Identifier: Apache-2.0
// The relay's main paths end to end. These tests also run against the queue manager loaded as a
// library (TWINFEED_MQI_LIBRARY), which must give the same results.

#include "RelayFixture.h"

#include "engine/HostText.h"
#include "engine/NumberText.h"

#include <cstring>

using engine::Display;
using engine::HeaderField;
using namespace mq;

namespace {

// Drives the relay through start, monitoring ticks and stop, then compares four places where a run
// leaves traces: the queues, the panel, the relay's state and the log file. A test fills the
// source queue first, because start already relays one message, and each later tick takes at most
// one more. The clock moves only when a test advances it, so stamped lines and log records can be
// compared exactly. The parameterised suite repeats one run over payloads chosen for their bytes
// and lengths.
const QString kDisconnected = QStringLiteral("MQDISC: CompCode =  0, Reason Code =  0");

// Strips the blank character alone, unlike QByteArray::trimmed, which would also take tabs and
// line ends. An empty array ends both loops at once.
QByteArray withoutBlanksAround(QByteArray bytes)
{
    while (bytes.startsWith(' '))
        bytes.remove(0, 1);
    while (bytes.endsWith(' '))
        bytes.chop(1);
    return bytes;
}

} // namespace

using RelayEndToEnd = RelayFixture;

TEST_F(RelayEndToEnd, RelaysAMessageToBothTargetsAndLogsIt)
{
    // Priority, persistence, CorrelId and ReplyToQ get values that differ from those expected on
    // the copies, so a field carried over by mistake would show.
    MQMD source = textMessage();
    source.Priority = 7;
    source.Persistence = MQPER_PERSISTENT;
    std::memcpy(source.CorrelId, "CORRELATION", 11);
    std::memcpy(source.ReplyToQ, "REPLY.QUEUE", 11);
    put(kSource, "Hello world", source);
    // Browsed before the start, since the relay removes the message and its MsgId, PutDate and
    // PutTime are needed for the comparisons below.
    const MQMD browsed = browse(kSource).at(0).md;
    const QString startedAt = now();

    relay.start();

    EXPECT_EQ(depth(kSource), 0);
    for (const std::string& target : {kTarget1, kTarget2}) {
        const std::vector<Message> copies = browse(target);
        ASSERT_EQ(copies.size(), 1u) << target;
        const MQMD& copy = copies[0].md;
        EXPECT_EQ(copies[0].data, "Hello world");
        EXPECT_EQ(fieldBytes(copy.Format), "MQSTR   ");
        EXPECT_NE(fieldBytes(copy.MsgId), fieldBytes(browsed.MsgId));
        // Nothing of the source descriptor is carried over.
        EXPECT_EQ(fieldBytes(copy.CorrelId), QByteArray(MQ_CORREL_ID_LENGTH, '\0'));
        // The unused part of the field may hold NULs or blanks; turning NULs into blanks lets one
        // trim cover both.
        EXPECT_EQ(fieldBytes(copy.ReplyToQ).replace('\0', ' ').trimmed(), "");
        EXPECT_EQ(copy.MsgType, MQMT_DATAGRAM);
        EXPECT_EQ(copy.Priority, 0);
        EXPECT_EQ(copy.Persistence, MQPER_NOT_PERSISTENT);
    }
    EXPECT_NE(fieldBytes(browse(kTarget1)[0].md.MsgId), fieldBytes(browse(kTarget2)[0].md.MsgId));

    expectRunning(200);
    EXPECT_EQ(panel.text(Display::StateLine), stamped("All good "));
    EXPECT_EQ(panel.text(Display::AlertLine), "Message N  1");
    // The relay is still running here, yet its last call is a disconnect: it does not keep its
    // connection between ticks.
    EXPECT_EQ(panel.text(Display::LastCallResult), kDisconnected);
    EXPECT_EQ(relay.state().GetMode, engine::RelayState::kRemove);
    const std::pair<HeaderField, QString> header[] = {
        {HeaderField::CodedCharSetId, engine::numberText(browsed.CodedCharSetId)},
        {HeaderField::Format, "MQSTR   "},
        {HeaderField::Priority, " 7"},
        {HeaderField::Persistence, " 1"},
        {HeaderField::ReplyToQMgr, engine::fromHostBytes(fieldBytes(browsed.ReplyToQMgr))},
        {HeaderField::UserIdentifier, engine::fromHostBytes(fieldBytes(browsed.UserIdentifier))},
        {HeaderField::PutApplName, engine::fromHostBytes(fieldBytes(browsed.PutApplName))},
        {HeaderField::PutDate, engine::fromHostBytes(fieldBytes(browsed.PutDate))},
        {HeaderField::PutTime, engine::fromHostBytes(fieldBytes(browsed.PutTime))},
    };
    for (const auto& [field, text] : header)
        EXPECT_EQ(panel.text(field), text) << int(field);
    EXPECT_EQ(panel.text(Display::MessageData), "Hello world");
    EXPECT_EQ(panel.text(Display::MessageLength), "11");
    // The field is shown at its full width of 48, with its padding.
    EXPECT_EQ(panel.text(HeaderField::ReplyToQMgr).size(), 48);

    // Moves the time on so that the STOP line must carry a later stamp than the START line and the
    // record.
    clock.advance(90);
    relay.stop();

    expectIdle();
    // A record is the time, PutDate, PutTime and data joined by '|', closed by "||" and \r\r\n,
    // while the START and STOP lines end in \r\n.
    EXPECT_EQ(logBytes(), "START EXECUTION with logging " + startedAt.toLatin1() + "\r\n" +
                              startedAt.toLatin1() + '|' + fieldBytes(browsed.PutDate) + '|' +
                              fieldBytes(browsed.PutTime) + "|Hello world||\r\r\n" +
                              "STOP EXECUTION with logging " + now().toLatin1() + "\r\n");
}

TEST_F(RelayEndToEnd, WithAuxiliaryDisconnectOnlyTarget1IsFedAndNoMessageIsLogged)
{
    put(kSource, "only to target 1");
    // Ticked before the start, because the control is disabled while the relay runs.
    panel.setTicked(true);
    const QString startedAt = now();

    relay.start();
    relay.stop();

    EXPECT_EQ(depth(kSource), 0);
    EXPECT_EQ(depth(kTarget1), 1);
    EXPECT_EQ(depth(kTarget2), 0);
    EXPECT_EQ(panel.text(Display::AlertLine), "Message N  1");
    EXPECT_EQ(logBytes(), "START EXECUTION without logging " + startedAt.toLatin1() + "\r\n" +
                              "STOP EXECUTION without logging " + startedAt.toLatin1() + "\r\n");
}

TEST_F(RelayEndToEnd, EachTickRelaysOneMessageInOrder)
{
    for (const char* data : {"first", "second", "third"})
        put(kSource, data);

    relay.start();
    // Start has relayed "first" itself, so two ticks are enough for the rest and the third meets
    // an empty queue.
    EXPECT_EQ(depth(kSource), 2);
    relay.monitoringTick();
    relay.monitoringTick();
    relay.monitoringTick(); // finds the queue empty

    // The count stays at 3 after the empty tick, which also leaves the last message on show.
    EXPECT_EQ(panel.text(Display::AlertLine), "Message N  3");
    EXPECT_EQ(panel.text(Display::MessageData), "third");
    for (const std::string& target : {kTarget1, kTarget2}) {
        const std::vector<Message> copies = browse(target);
        ASSERT_EQ(copies.size(), 3u);
        EXPECT_EQ(copies[0].data, "first");
        EXPECT_EQ(copies[1].data, "second");
        EXPECT_EQ(copies[2].data, "third");
    }
    EXPECT_EQ(logBytes().count("||\r\r\n"), 3);
}

TEST_F(RelayEndToEnd, AnEmptySourceQueueChangesNoDisplay)
{
    // Texts put there beforehand would reveal a pass that clears or rewrites the message displays
    // without having a message.
    panel.showText(Display::MessageData, "shown before");
    panel.showText(Display::MessageLength, "12");
    relay.start();
    clock.advance(1);
    relay.monitoringTick();

    EXPECT_EQ(panel.text(Display::AlertLine), "");
    EXPECT_EQ(panel.text(Display::StateLine), "");
    EXPECT_EQ(panel.text(HeaderField::CodedCharSetId), "");
    EXPECT_EQ(panel.text(Display::MessageData), "shown before");
    EXPECT_EQ(panel.text(Display::MessageLength), "12");
    EXPECT_EQ(panel.text(Display::LastCallResult), kDisconnected);
    EXPECT_EQ(depth(kTarget1), 0);
    expectRunning(200);
    // The START line is in the log, but "||" would appear only with a message record.
    EXPECT_FALSE(logBytes().contains("||"));
}

// Messages whose bytes must arrive unchanged, whole, whatever their length: the window and the log
// show at most the first 10000 bytes, Length the whole length.
struct MessageCase {
    const char* name;
    QByteArray data;
};

class RelayMessageBytes : public RelayFixture, public ::testing::WithParamInterface<MessageCase> {};

TEST_P(RelayMessageBytes, ReachBothTargetsAndTheLogUnchanged)
{
    const QByteArray& data = GetParam().data;
    put(kSource, data);

    relay.start();

    EXPECT_EQ(depth(kSource), 0);
    for (const std::string& target : {kTarget1, kTarget2}) {
        const std::vector<Message> copies = browse(target);
        ASSERT_EQ(copies.size(), 1u);
        // Compared inside EXPECT_TRUE so that a failure prints the size and not megabytes of data.
        EXPECT_TRUE(copies[0].data == data) << target << ": " << copies[0].data.size() << " bytes";
    }
    // The cut comes before the blanks are stripped. With 10001 bytes, the window and log get 10000
    // while the length reads 10001.
    const QByteArray shown = data.left(10000);
    EXPECT_EQ(panel.text(Display::MessageLength), QString::number(data.size()));
    EXPECT_EQ(panel.text(Display::MessageData), engine::fromHostBytes(withoutBlanksAround(shown)));
    // The log keeps the blanks that the window drops: "   padded text   " is logged with them and
    // shown as "padded text". Separators and line ends inside the data are written as they are.
    EXPECT_TRUE(logBytes().endsWith('|' + shown + "||\r\r\n"));
    EXPECT_EQ(logBytes().count("||\r\r\n"), 1);
    EXPECT_EQ(panel.text(Display::StateLine), stamped("All good "));
    EXPECT_EQ(panel.text(Display::AlertLine), "Message N  1");
    expectRunning(200);
}

// Bytes that differ along the message, so that a part cut out or repeated shows.
QByteArray longMessage(int size)
{
    QByteArray bytes(size, '\0');
    // The letter skips one step at every seventh byte: index 6 gives 'g' and index 7 gives 'i'.
    // The pattern repeats only after 91 bytes, so losing a block of 10000 shifts the letters that
    // follow.
    for (int i = 0; i < size; ++i)
        bytes[i] = static_cast<char>('a' + (i / 7 + i) % 26);
    return bytes;
}

QByteArray everyByte()
{
    QByteArray bytes;
    // The counter is an int because a char could not reach 256 and the loop would not end.
    for (int value = 0; value < 256; ++value)
        bytes.append(static_cast<char>(value));
    return bytes;
}

// Two cases sit on either side of the 10000 byte limit; the final 'b' of the longer one must reach
// the targets but neither the window nor the log.
INSTANTIATE_TEST_SUITE_P(
    RelayEndToEnd, RelayMessageBytes,
    ::testing::Values(MessageCase{"Separators", "a|b\r\nc\rd\ne||f"},
                      MessageCase{"EveryByteValue", everyByte()},
                      MessageCase{"BlanksAround", "   padded text   "}, MessageCase{"OneByte", "x"},
                      MessageCase{"FillsTheBuffer", QByteArray(10000, 'm')},
                      MessageCase{"Empty", QByteArray()},
                      MessageCase{"OneBeyondTheBuffer", QByteArray(10000, 'a') + 'b'},
                      MessageCase{"FourMiB", longMessage(4 << 20)}),
    CaseName());

// A message of no bytes still counts as a message: it is copied to both targets, raises
// MessageCount and gets its own record.
TEST_F(RelayEndToEnd, AnEmptyMessageHoldsUpNoMessageBehindIt)
{
    put(kSource, "");
    put(kSource, "behind it");

    relay.start();
    relay.monitoringTick();

    EXPECT_EQ(depth(kSource), 0);
    const std::vector<Message> copies = browse(kTarget1);
    ASSERT_EQ(copies.size(), 2u);
    EXPECT_EQ(copies[0].data, "");
    EXPECT_EQ(copies[1].data, "behind it");
    EXPECT_EQ(depth(kTarget2), 2);
    EXPECT_EQ(relay.state().MessageCount, 2);
    EXPECT_EQ(logBytes().count("||\r\r\n"), 2);
}

// A message that target 1 does not take (longer than its MaxMsgLength) stops the relay as any
// failed put does, with the queue manager's reason on show and the message on the source.
TEST_F(RelayEndToEnd, AMessageThatTarget1RefusesStopsTheRelayWithItsReason)
{
    qmgr::QueueAttributes attributes;
    attributes.maxMsgLength = 10000;
    ASSERT_EQ(admin().alterQueue(kTarget1, attributes), MQRC_NONE);
    // One byte over the limit just set on target 1; target 2 and the source keep theirs.
    const QByteArray data = longMessage(10001);
    put(kSource, data);

    relay.start();

    EXPECT_EQ(panel.text(Display::StateLine), stamped("Basic put bad "));
    // The failed put stays on show, where a successful pass ends with the result of MQDISC.
    EXPECT_EQ(panel.text(Display::LastCallResult), "MQPUT: CompCode =  2, Reason Code =  2030");
    EXPECT_TRUE(relay.state().BasicPutFailed);
    expectIdle();
    const std::vector<Message> left = browse(kSource);
    ASSERT_EQ(left.size(), 1u);
    EXPECT_TRUE(left[0].data == data);
    EXPECT_EQ(depth(kTarget1), 0);
    // No record is written, as target 1 never held the message.
    EXPECT_FALSE(logBytes().contains("||"));
}

TEST_F(RelayEndToEnd, ATimerExpiryRunsATickWhenNothingElseRuns)
{
    relay.start();
    // Put after the start, which found the queue empty, so only the timer's tick can have relayed
    // it.
    put(kSource, "by the timer");

    relay.monitoringTimerExpired();

    EXPECT_EQ(depth(kSource), 0);
    EXPECT_EQ(panel.text(Display::AlertLine), "Message N  1");
}
