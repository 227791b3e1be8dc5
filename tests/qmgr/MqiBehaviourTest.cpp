// SPDX-License-Identifier: Apache-2.0
// What the embedded queue manager does on success: handles, names, order, browse, selection,
// truncation, the fields MQPUT fills in, bytes, waiting, stopping.

#include "MqiFixture.h"

#include <QDateTime>

#include <chrono>
#include <ctime>
#include <thread>
#include <utility>
#include <vector>

using namespace mq;

namespace {

using MqiBehaviourTest = MqiFixture;

// Takes exactly size bytes, NULs and trailing blanks included. Descriptor fields have a fixed
// width and need no closing NUL, and a plain C-string conversion would stop at a NUL and hide bad
// padding.
std::string field(const char* data, std::size_t size)
{
    return std::string(data, size);
}

TEST_F(MqiBehaviourTest, HandlesArePositiveAndEndAtMinusOne)
{
    MQHCONN hconn = connected();
    EXPECT_GT(hconn, 0);
    MQHOBJ hobj = opened(hconn, "Q", MQOO_OUTPUT);
    EXPECT_GT(hobj, 0);
    // Close and disconnect overwrite the caller's variable, which is why the same variable is
    // checked again afterwards.
    EXPECT_EQ(close(hconn, hobj), ok);
    EXPECT_EQ(hobj, MQHO_UNUSABLE_HOBJ);
    EXPECT_EQ(disconnect(hconn), ok);
    EXPECT_EQ(hconn, MQHC_UNUSABLE_HCONN);
}

TEST_F(MqiBehaviourTest, FailedConnectLeavesTheHandleAtZero)
{
    m_admin.stopQueueManager();
    // Starts at a value that is neither zero nor a failure mark, so the zero below proves that the
    // call wrote it.
    MQHCONN hconn = 77;
    EXPECT_EQ(connect(hconn), failed(MQRC_Q_MGR_NOT_AVAILABLE));
    EXPECT_EQ(hconn, 0);
    // The name is checked even while the queue manager is stopped: a wrong name gives the name
    // error, not "not available".
    EXPECT_EQ(connect(hconn, "OTHER"), failed(MQRC_Q_MGR_NAME_ERROR));
    EXPECT_EQ(hconn, 0);
}

TEST_F(MqiBehaviourTest, DisconnectClosesWhatTheConnectionOpened)
{
    MQHCONN first = connected();
    MQHOBJ exclusive = opened(first, "Q", MQOO_INPUT_EXCLUSIVE);
    // Disconnect overwrites first with the unusable value, so the old number is saved to try it
    // again below.
    MQHCONN copy = first;
    ASSERT_EQ(disconnect(first), ok);

    MQHCONN second = connected();
    MQHOBJ hobj = 0;
    EXPECT_EQ(open(second, "Q", MQOO_INPUT_EXCLUSIVE, hobj), ok); // the exclusive one is gone
    std::string data;
    EXPECT_EQ(get(copy, exclusive, MQGMO_NO_WAIT, data), failed(MQRC_HCONN_ERROR));
    // The connection is valid here and only the object handle is stale. This also shows that the
    // new open was not given the old handle's number, or the get would have reached the queue.
    EXPECT_EQ(get(second, exclusive, MQGMO_NO_WAIT, data), failed(MQRC_HOBJ_ERROR));
}

TEST_F(MqiBehaviourTest, AThreadsSecondConnectReturnsItsConnectionAlreadyMade)
{
    MQHCONN first = connected();
    MQHCONN again = 0;
    EXPECT_EQ(connect(again), warning(MQRC_ALREADY_CONNECTED));
    EXPECT_EQ(again, first);
    EXPECT_NE(otherConnection(), first); // another thread's is its own

    // Both variables hold the same number, but only the one passed is overwritten; first keeps the
    // old value and so finds the connection gone.
    ASSERT_EQ(disconnect(again), ok); // one MQDISC ends it
    EXPECT_EQ(disconnect(first), failed(MQRC_HCONN_ERROR));
    MQHCONN next = connected();
    EXPECT_GT(next, 0);

    // A broken connection is not given again: the next MQCONN makes one that works.
    ASSERT_EQ(m_admin.stopQueueManager(), MQRC_NONE);
    ASSERT_EQ(m_admin.startQueueManager(), MQRC_NONE);
    MQHCONN afterBreak = connected();
    EXPECT_NE(afterBreak, next);
    EXPECT_GT(opened(afterBreak, "Q", MQOO_OUTPUT), 0);
    // The broken connection is still known by its handle until it is disconnected, so the reason
    // is "broken" and not the handle error seen above.
    EXPECT_EQ(disconnect(next), failed(MQRC_CONNECTION_BROKEN));
}

TEST_F(MqiBehaviourTest, QueueNamesEndAtANulOrTrailingBlanks)
{
    MQHCONN hconn = connected();
    MQHOBJ hobj = 0;
    // The explicit length keeps the NUL and the "junk" after it in the string; a plain literal
    // would end at "Q" and test nothing.
    EXPECT_EQ(open(hconn, std::string("Q\0junk", 6), MQOO_OUTPUT, hobj), ok);
    EXPECT_EQ(open(hconn, "Q      ", MQOO_OUTPUT, hobj), ok);
    // Names are case-sensitive, and an empty one is reported as unknown.
    EXPECT_EQ(open(hconn, "q", MQOO_OUTPUT, hobj), failed(MQRC_UNKNOWN_OBJECT_NAME));
    EXPECT_EQ(open(hconn, "", MQOO_OUTPUT, hobj), failed(MQRC_UNKNOWN_OBJECT_NAME));
}

TEST_F(MqiBehaviourTest, DeliversByPriorityThenInArrivalOrder)
{
    MQHCONN hconn = connected();
    MQHOBJ out = opened(hconn, "Q", MQOO_OUTPUT);
    // Arrival order is mixed on purpose: the 7s come out first, then the 1s, each group in the
    // order put. "default" arrives fourth but leaves last, as it takes the queue's priority of 0.
    const std::pair<const char*, MQLONG> messages[] = {
        {"low1", 1}, {"high1", 7}, {"low2", 1}, {"default", MQPRI_PRIORITY_AS_Q_DEF}, {"high2", 7}};
    for (auto [text, priority] : messages) {
        MQMD md = MQMD_DEFAULT;
        md.Priority = priority;
        ASSERT_EQ(put(hconn, out, text, md), ok);
    }
    MQHOBJ in = opened(hconn, "Q", MQOO_INPUT_AS_Q_DEF);
    std::vector<std::string> order;
    std::vector<MQLONG> priorities;
    std::string data;
    // The loop ends at the first result that is not ok, whatever the reason, so the comparison
    // with the full list is what shows that none was missed.
    while (get(hconn, in, MQGMO_NO_WAIT, data) == ok) {
        order.push_back(data);
        priorities.push_back(m_lastGet.Priority);
    }
    EXPECT_EQ(order, (std::vector<std::string>{"high1", "high2", "low1", "low2", "default"}));
    EXPECT_EQ(priorities, (std::vector<MQLONG>{7, 7, 1, 1, 0})); // the queue's default, never -1
}

TEST_F(MqiBehaviourTest, BrowseMovesACursorPerHandleAndLeavesTheMessages)
{
    putAll("Q", {"a", "b"});
    MQHCONN hconn = connected();
    MQHOBJ first = opened(hconn, "Q", MQOO_BROWSE);
    MQHOBJ second = opened(hconn, "Q", MQOO_BROWSE);
    std::string data;
    EXPECT_EQ(get(hconn, first, MQGMO_BROWSE_NEXT, data), ok); // a new cursor is before the first
    EXPECT_EQ(data, "a");
    EXPECT_EQ(get(hconn, first, MQGMO_BROWSE_NEXT, data), ok);
    EXPECT_EQ(data, "b");
    // Reaching the end does not reset the cursor. It stays after "b", which is why "c", put later,
    // is the next message it finds.
    EXPECT_EQ(get(hconn, first, MQGMO_BROWSE_NEXT, data), failed(MQRC_NO_MSG_AVAILABLE));
    EXPECT_EQ(get(hconn, second, MQGMO_BROWSE_FIRST, data), ok);
    EXPECT_EQ(data, "a");

    putAll("Q", {"c"}); // the cursor kept its place at the end
    EXPECT_EQ(get(hconn, first, MQGMO_BROWSE_NEXT, data), ok);
    EXPECT_EQ(data, "c");
    // BROWSE_FIRST takes the cursor back to the start wherever it was.
    EXPECT_EQ(get(hconn, first, MQGMO_BROWSE_FIRST, data), ok);
    EXPECT_EQ(data, "a");
    qmgr::QueueInfo info;
    m_admin.queueInfo("Q", info);
    // Six successful browses took nothing away: "a", "b" and "c" are all still there.
    EXPECT_EQ(info.depth, 3);
}

TEST_F(MqiBehaviourTest, SelectsByMsgIdAndCorrelId)
{
    MQHCONN hconn = connected();
    MQHOBJ out = opened(hconn, "Q", MQOO_OUTPUT);
    MQMD tagged = MQMD_DEFAULT;
    // Only 8 bytes are set and the rest stay zero. The selecting descriptor below is built the
    // same way, so the whole field matches.
    std::memcpy(tagged.CorrelId, "ORDER-42", 8);
    ASSERT_EQ(put(hconn, out, "first"), ok);
    ASSERT_EQ(put(hconn, out, "second", tagged), ok);
    // m_lastPut holds the descriptor as the put returned it, with the generated MsgId. It is
    // copied now because the next put replaces it.
    MQMD second = m_lastPut;
    ASSERT_EQ(put(hconn, out, "third"), ok);

    MQHOBJ in = opened(hconn, "Q", MQOO_INPUT_AS_Q_DEF | MQOO_BROWSE);
    std::string data;
    MQMD byMsgId = MQMD_DEFAULT;
    std::memcpy(byMsgId.MsgId, second.MsgId, sizeof byMsgId.MsgId);
    EXPECT_EQ(get(hconn, in, MQGMO_BROWSE_FIRST, data, 100, byMsgId), ok);
    EXPECT_EQ(data, "second");
    MQMD byCorrelId = MQMD_DEFAULT;
    std::memcpy(byCorrelId.CorrelId, "ORDER-42", 8);
    // This get removes the message that the browse left in place, so repeating it finds nothing
    // even though "first" and "third" are still queued.
    EXPECT_EQ(get(hconn, in, MQGMO_NO_WAIT, data, 100, byCorrelId), ok);
    EXPECT_EQ(data, "second");
    EXPECT_EQ(get(hconn, in, MQGMO_NO_WAIT, data, 100, byCorrelId), failed(MQRC_NO_MSG_AVAILABLE));
    EXPECT_EQ(get(hconn, in, MQGMO_NO_WAIT, data), ok); // all-zero ids select any
    EXPECT_EQ(data, "first");
}

TEST_F(MqiBehaviourTest, SelectionByMsgIdKeepsTheDeliveryOrder)
{
    MQHCONN hconn = connected();
    MQHOBJ out = opened(hconn, "Q", MQOO_OUTPUT);
    // Copies the ids without their closing NUL, leaving the rest of each field zero. An empty
    // correlId therefore leaves the field as it was by default.
    auto putWithId = [&](const std::string& data, const char* msgId, MQLONG priority,
                         const char* correlId = "") {
        MQMD md = MQMD_DEFAULT;
        std::memcpy(md.MsgId, msgId, std::strlen(msgId));
        std::memcpy(md.CorrelId, correlId, std::strlen(correlId));
        md.Priority = priority;
        ASSERT_EQ(put(hconn, out, data, md), ok);
    };
    putWithId("low", "SAME", 1);
    putWithId("high", "SAME", 5);
    // Has the highest priority of all but another id, so a selection that merely took the head of
    // the queue would return it wrongly.
    putWithId("other", "OTHER", 9);
    putWithId("high, tagged", "SAME", 5, "TAG");
    putWithId("low, later", "SAME", 1);

    MQMD same = MQMD_DEFAULT;
    std::memcpy(same.MsgId, "SAME", 4);
    MQHOBJ in = opened(hconn, "Q", MQOO_INPUT_AS_Q_DEF | MQOO_BROWSE);
    std::string data;
    std::vector<std::string> browsed;
    // Starts with BROWSE_FIRST and goes on with BROWSE_NEXT, passing the same id each time, so
    // that the selection applies to every step of the cursor.
    for (MQLONG options = MQGMO_BROWSE_FIRST; get(hconn, in, options, data, 100, same) == ok;
         options = MQGMO_BROWSE_NEXT)
        browsed.push_back(data);
    // Among the messages with id "SAME", priority 5 comes before 1, and arrival order decides
    // within each: "high" was put before "high, tagged", and "low" before "low, later".
    EXPECT_EQ(browsed, (std::vector<std::string>{"high", "high, tagged", "low", "low, later"}));

    MQMD sameAndTagged = same;
    std::memcpy(sameAndTagged.CorrelId, "TAG", 3);
    // With both ids given, both must match: "high" has the right MsgId and is ahead in the queue,
    // but it lacks the tag and is passed over.
    EXPECT_EQ(get(hconn, in, MQGMO_NO_WAIT, data, 100, sameAndTagged), ok);
    EXPECT_EQ(data, "high, tagged");
    std::vector<std::string> got;
    while (get(hconn, in, MQGMO_NO_WAIT, data, 100, same) == ok)
        got.push_back(data);
    EXPECT_EQ(got, (std::vector<std::string>{"high", "low", "low, later"}));
    EXPECT_EQ(get(hconn, in, MQGMO_NO_WAIT, data), ok);
    EXPECT_EQ(data, "other");
}

TEST_F(MqiBehaviourTest, TruncationReportsTheFullLengthAndFillsOnlyWhatFits)
{
    putAll("Q", {"0123456789"});
    MQHCONN hconn = connected();
    MQHOBJ hobj = opened(hconn, "Q", MQOO_INPUT_AS_Q_DEF | MQOO_BROWSE);
    MQGMO gmo = MQGMO_DEFAULT;
    MQMD md = MQMD_DEFAULT;
    char buffer[8];
    // Marks the buffer so that untouched bytes show. The get is told of only 4 of its 8 bytes, so
    // "0123" is written and the last four must still be "#".
    std::memset(buffer, '#', sizeof buffer);
    MQLONG dataLength = 0;
    Result result;
    m_mqi.MQGET(hconn, hobj, &md, &gmo, 4, buffer, &dataLength, &result.compCode, &result.reason);
    EXPECT_EQ(result, warning(MQRC_TRUNCATED_MSG_FAILED));
    // The length is that of the whole message, not of the part copied, so a caller can tell how
    // large a buffer to bring next time.
    EXPECT_EQ(dataLength, 10);
    EXPECT_EQ(std::string(buffer, 8), "0123####");
    EXPECT_EQ(field(md.Format, 8), "        ");

    std::string data; // a failed truncated browse leaves the cursor: the next one sees it again
    EXPECT_EQ(get(hconn, hobj, MQGMO_BROWSE_NEXT, data, 2), warning(MQRC_TRUNCATED_MSG_FAILED));
    EXPECT_EQ(get(hconn, hobj, MQGMO_BROWSE_NEXT, data, 10), ok);
    EXPECT_EQ(data, "0123456789");

    // Accepting the truncation removes the message though only 3 of its 10 bytes were delivered;
    // the get after it finds the queue empty.
    EXPECT_EQ(get(hconn, hobj, MQGMO_ACCEPT_TRUNCATED_MSG, data, 3),
              warning(MQRC_TRUNCATED_MSG_ACCEPTED));
    EXPECT_EQ(data, "012");
    EXPECT_EQ(m_dataLength, 10);
    EXPECT_EQ(get(hconn, hobj, MQGMO_NO_WAIT, data), failed(MQRC_NO_MSG_AVAILABLE));
}

TEST_F(MqiBehaviourTest, PutFillsTheDescriptorAsAQueueManagerDoes)
{
    qmgr::QueueAttributes attributes;
    // Values unlike those an ordinary queue gives, so the checks below show that the put took them
    // from this queue's definition.
    attributes.defPriority = 4;
    attributes.defPersistence = MQPER_PERSISTENT;
    ASSERT_EQ(m_admin.defineQueue("DEFAULTS", attributes), MQRC_NONE);
    MQHCONN hconn = connected();
    MQHOBJ out = opened(hconn, "DEFAULTS", MQOO_OUTPUT);
    MQMD md = MQMD_DEFAULT;
    std::memcpy(md.Format, MQFMT_STRING, 8);
    qputenv("TZ", "JST-9"); // PutDate and PutTime stay in UTC whatever the local zone
    // Makes the C runtime read the changed TZ.
    tzset();
    // PutTime counts hundredths of a second, so a put can appear up to 10 ms earlier than it was.
    // The margins on both sides keep that rounding from failing the check.
    QDateTime before = QDateTime::currentDateTimeUtc().addMSecs(-10);
    MQPMO pmo = MQPMO_DEFAULT;
    Result result;
    m_mqi.MQPUT(hconn, out, &md, &pmo, 4, const_cast<char*>("text"), &result.compCode,
                &result.reason);
    ASSERT_EQ(result, ok);
    QDateTime after = QDateTime::currentDateTimeUtc().addMSecs(10);

    // The descriptor came with an all-zero MsgId, so the queue manager generated one, and the
    // second put must get a different one.
    EXPECT_EQ(field(reinterpret_cast<char*>(md.MsgId), 4), "AMQ ");
    MQMD firstMd = md;
    ASSERT_EQ(put(hconn, out, "more"), ok);
    EXPECT_NE(std::memcmp(firstMd.MsgId, m_lastPut.MsgId, MQ_MSG_ID_LENGTH), 0);
    // The name is padded with blanks to the field's width: 8 characters and 40 blanks make 48.
    EXPECT_EQ(field(pmo.ResolvedQName, 48), std::string("DEFAULTS") + std::string(40, ' '));
    EXPECT_EQ(pmo.KnownDestCount, 1);

    MQHOBJ in = opened(hconn, "DEFAULTS", MQOO_INPUT_AS_Q_DEF);
    std::string data;
    ASSERT_EQ(get(hconn, in, MQGMO_NO_WAIT, data), ok);
    // A reference, not a copy: another get through the fixture would change what the checks below
    // read.
    const MQMD& got = m_lastGet;
    EXPECT_EQ(std::memcmp(got.MsgId, firstMd.MsgId, MQ_MSG_ID_LENGTH), 0);
    EXPECT_EQ(field(got.Format, 8), "MQSTR   ");
    EXPECT_EQ(got.Priority, 4);
    EXPECT_EQ(got.Persistence, MQPER_PERSISTENT);
    EXPECT_EQ(got.CodedCharSetId, 819);
    EXPECT_EQ(got.PutApplType, MQAT_DEFAULT);
#ifdef _WIN32
    // Windows names the program by the rightmost 28 characters of its full path.
    const std::string applName = field(got.PutApplName, 28);
    // Cuts the padding off before looking at the ending. If the field were all blank,
    // find_last_not_of would give npos, adding 1 would wrap to 0, and the empty result would fail
    // the check.
    EXPECT_TRUE(applName.substr(0, applName.find_last_not_of(' ') + 1).ends_with("qmgr_tests.exe"))
        << applName;
#else
    // The test program's own name, 10 characters and 18 blanks, so renaming the executable breaks
    // this check.
    EXPECT_EQ(field(got.PutApplName, 28), "qmgr_tests                  ");
#endif
    std::string user = field(got.UserIdentifier, 12);
    EXPECT_NE(user, std::string(12, ' '));
    EXPECT_EQ(field(md.UserIdentifier, 12), user); // written back to the caller's descriptor

    // The time has 8 digits ending in hundredths, and the added "0" turns these into the
    // milliseconds the pattern wants: "14253678" becomes 14:25:36.780.
    QDateTime put = QDateTime::fromString(QString::fromLatin1(got.PutDate, 8) +
                                              QString::fromLatin1(got.PutTime, 8) + "0",
                                          "yyyyMMddHHmmsszzz");
    // The parsed value is taken as local time. This relabels it as UTC without moving the clock
    // reading; under the zone set above it would otherwise be nine hours off.
    put.setTimeSpec(Qt::UTC);
    EXPECT_TRUE(put >= before.addMSecs(-10) && put <= after) << put.toString().toStdString();
}

// The putter's character fields come back blank-padded from the first NUL on; the ids are bytes
// and come back as they were given, NULs and all.
TEST_F(MqiBehaviourTest, ReturnsCharacterFieldsBlankPadded)
{
    MQMD md = MQMD_DEFAULT; // ReplyToQMgr all NULs
    std::memcpy(md.Format, "MQSTR", 5);
    // The length takes in the NUL and the "JUNK" after it, so the test can see that whatever
    // follows the NUL is replaced by blanks.
    std::memcpy(md.ReplyToQ, "REPLY\0JUNK", 10);
    // Has zeros in the middle and a byte after them, so that treating an id as text, by cutting or
    // padding it at the NUL, would show.
    const MQBYTE ids[] = {'I', 'D', 0, 0, 1};
    std::memcpy(md.MsgId, ids, sizeof ids);
    std::memcpy(md.CorrelId, ids, sizeof ids);
    MQHCONN hconn = connected();
    ASSERT_EQ(put(hconn, opened(hconn, "Q", MQOO_OUTPUT), "text", md), ok);

    MQHOBJ in = opened(hconn, "Q", MQOO_INPUT_AS_Q_DEF | MQOO_BROWSE);
    std::string data;
    // The same message is read twice, first by a browse and then by the get that removes it, so
    // both ways must pad alike. The order matters, since nothing is left after the second.
    for (MQLONG options : {MQGMO_BROWSE_FIRST, MQGMO_NO_WAIT}) {
        SCOPED_TRACE(options);
        ASSERT_EQ(get(hconn, in, options, data), ok);
        const MQMD& got = m_lastGet;
        EXPECT_EQ(field(got.Format, 8), "MQSTR   ");
        EXPECT_EQ(field(got.ReplyToQ, 48), "REPLY" + std::string(43, ' '));
        EXPECT_EQ(field(got.ReplyToQMgr, 48), std::string(48, ' '));
        EXPECT_EQ(std::memcmp(got.MsgId, md.MsgId, MQ_MSG_ID_LENGTH), 0);
        EXPECT_EQ(std::memcmp(got.CorrelId, md.CorrelId, MQ_CORREL_ID_LENGTH), 0);
        // These values vary or are left to the queue manager, so only the absence of NULs is
        // checked, with the field's name shown on failure.
        for (const auto& [name, value] :
             {std::pair{"UserIdentifier", field(got.UserIdentifier, 12)},
              {"ApplIdentityData", field(got.ApplIdentityData, 32)},
              {"PutApplName", field(got.PutApplName, 28)},
              {"PutDate", field(got.PutDate, 8)},
              {"PutTime", field(got.PutTime, 8)},
              {"ApplOriginData", field(got.ApplOriginData, 4)}})
            EXPECT_EQ(value.find('\0'), std::string::npos) << name;
    }
}

TEST_F(MqiBehaviourTest, KeepsAGivenMsgIdUnlessANewOneIsAsked)
{
    MQHCONN hconn = connected();
    MQHOBJ out = opened(hconn, "Q", MQOO_OUTPUT);
    MQMD given = MQMD_DEFAULT;
    std::memcpy(given.MsgId, "FORWARDED-ID", 12);
    ASSERT_EQ(put(hconn, out, "kept", given), ok);
    EXPECT_EQ(std::memcmp(m_lastPut.MsgId, given.MsgId, MQ_MSG_ID_LENGTH), 0);
    MQPMO pmo = MQPMO_DEFAULT;
    // Asking for new ids overrides the one in the descriptor, even though given still carries it.
    pmo.Options = MQPMO_NEW_MSG_ID | MQPMO_NEW_CORREL_ID;
    ASSERT_EQ(put(hconn, out, "renewed", given, pmo), ok);
    EXPECT_NE(std::memcmp(m_lastPut.MsgId, given.MsgId, MQ_MSG_ID_LENGTH), 0);
    EXPECT_EQ(field(reinterpret_cast<char*>(m_lastPut.CorrelId), 4), "AMQ ");

    MQHOBJ in = opened(hconn, "Q", MQOO_INPUT_AS_Q_DEF);
    std::string data;
    // Only "kept" still has this id, since "renewed" was stored under a generated one.
    ASSERT_EQ(get(hconn, in, MQGMO_NO_WAIT, data, 100, given), ok); // selected by the given id
    EXPECT_EQ(data, "kept");
}

TEST_F(MqiBehaviourTest, AMessageIsBytes)
{
    std::string everyByte;
    for (int i = 0; i < 256; ++i)
        everyByte.push_back(static_cast<char>(i));
    std::string large(200000, '\0');
    // The pattern repeats every 251 bytes, which does not divide evenly into blocks of a power of
    // two. Data misplaced by 4096 bytes would be 80 steps out of phase, so swapped or repeated
    // blocks would show.
    for (std::size_t i = 0; i < large.size(); ++i)
        large[i] = static_cast<char>(i * 7919 % 251);
    putAll("Q", {everyByte, "", large});

    MQHCONN hconn = connected();
    MQHOBJ in = opened(hconn, "Q", MQOO_INPUT_AS_Q_DEF);
    std::string data;
    ASSERT_EQ(get(hconn, in, MQGMO_NO_WAIT, data), ok);
    EXPECT_EQ(data, everyByte);
    // An empty message fits a buffer of length 0, so the result is plain ok and not a truncation
    // warning.
    ASSERT_EQ(get(hconn, in, MQGMO_NO_WAIT, data, 0), ok);
    EXPECT_EQ(m_dataLength, 0);
    ASSERT_EQ(get(hconn, in, MQGMO_NO_WAIT, data, 300000), ok);
    EXPECT_EQ(data, large);
}

TEST_F(MqiBehaviourTest, AWaitingGetReturnsWhenAMessageArrives)
{
    MQHCONN hconn = connected();
    MQHOBJ in = opened(hconn, "Q", MQOO_INPUT_AS_Q_DEF);
    // The put may come before the get starts or while it waits, and the test passes either way.
    // The 30 seconds are only a limit; the get returns as soon as it has the message.
    std::thread putter([this] { putAll("Q", {"late"}); });
    std::string data;
    EXPECT_EQ(get(hconn, in, MQGMO_WAIT, data, 100, MQMD_DEFAULT, 30000), ok);
    EXPECT_EQ(data, "late");
    putter.join();
    // The queue is empty again, so this wait runs out after 20 ms and gives the same reason as a
    // get that does not wait.
    EXPECT_EQ(get(hconn, in, MQGMO_WAIT, data, 100, MQMD_DEFAULT, 20),
              failed(MQRC_NO_MSG_AVAILABLE));
}

TEST_F(MqiBehaviourTest, InhibitingGetsCancelsAWait)
{
    MQHCONN hconn = connected();
    MQHOBJ in = opened(hconn, "Q", MQOO_INPUT_AS_Q_DEF);
    // Runs beside the get, which blocks this thread. If the change comes first, the get is refused
    // with the same reason, so the outcome does not depend on timing.
    std::thread inhibitor([this] {
        qmgr::QueueAttributes attributes;
        attributes.inhibitGet = MQQA_GET_INHIBITED;
        m_admin.alterQueue("Q", attributes);
    });
    std::string data;
    // Nothing is ever put and the wait has no limit, so only the inhibit can end it. If that
    // stopped working, the test would hang instead of failing.
    EXPECT_EQ(get(hconn, in, MQGMO_WAIT, data, 100, MQMD_DEFAULT, MQWI_UNLIMITED),
              failed(MQRC_GET_INHIBITED));
    inhibitor.join();
}

TEST_F(MqiBehaviourTest, StoppingBreaksConnectionsAndCancelsWaits)
{
    MQHCONN hconn = connected();
    MQHOBJ in = opened(hconn, "Q", MQOO_INPUT_AS_Q_DEF);
    // Whether the stop comes before the get or during its wait, the reason expected is the same.
    std::thread stopper([this] { m_admin.stopQueueManager(); });
    std::string data;
    EXPECT_EQ(get(hconn, in, MQGMO_WAIT, data, 100, MQMD_DEFAULT, MQWI_UNLIMITED),
              failed(MQRC_CONNECTION_BROKEN));
    stopper.join();

    m_admin.startQueueManager(); // a connection from before the stop stays broken
    EXPECT_EQ(get(hconn, in, MQGMO_NO_WAIT, data), failed(MQRC_CONNECTION_BROKEN));
    // The disconnect reports the broken connection but still ends the handle, so the variable
    // becomes unusable as after a successful one.
    EXPECT_EQ(disconnect(hconn), failed(MQRC_CONNECTION_BROKEN));
    EXPECT_EQ(hconn, MQHC_UNUSABLE_HCONN);
    // The thread can connect again once the queue manager is running; the stop ended its old
    // connection, not its right to a new one.
    MQHCONN again = connected();
    EXPECT_GT(again, 0);
}

} // namespace
