// SPDX-License-Identifier: Apache-2.0
// Each reason code of the embedded queue manager on the call where a user meets it.

#include "MqiFixture.h"

#include <QFile>

#include <functional>

using namespace mq;

namespace {

using Result = MqiFixture::Result;

// A table drives these tests: each row names a situation, holds a function that brings it about
// through the MQI, and gives the completion code and reason expected. The fixture adds helpers
// that connect, open and make one call with a single thing changed, so that a row differs from a
// working call in just the point it checks. The one test body runs the row's function on a fixture
// whose SetUp has just made a new store with an empty Q. Rows therefore do not depend on each
// other or on their order. Steps before the last call often go unchecked, and only the last result
// is compared.
class MqiReasonTest;

// The scene takes the fixture as an argument because the table is built before any fixture exists,
// so nothing in it may touch a queue manager until the test runs.
struct ReasonCase {
    // Becomes part of the test's name, so it must be unique in the table and hold only letters,
    // digits and underscores.
    const char* name;
    std::function<Result(MqiReasonTest&)> scene; // sets the scene and returns the call's result
    Result expected;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ReasonCase. Without it a failure would show the bytes of the row.
void PrintTo(const ReasonCase& reasonCase, std::ostream* out)
{
    *out << reasonCase.name;
}

class MqiReasonTest : public MqiFixture, public ::testing::WithParamInterface<ReasonCase> {
public:
    // Q holds "hello"; returns the result of getting it with these options and buffer length.
    Result getHello(MQLONG options, MQLONG bufferLength, MQLONG openOptions = MQOO_INPUT_AS_Q_DEF)
    {
        // The message goes in through a separate connection that is closed again, so the get below
        // starts on a connection with no handles or work of its own.
        putAll("Q", {"hello"});
        MQHCONN hconn = connected();
        std::string data;
        return get(hconn, opened(hconn, "Q", openOptions), options, data, bufferLength);
    }

    // Makes one put on a new output handle. The result is that of the MQPUT alone, and a failed
    // connect or open is reported by the helpers as a test failure.
    Result putWith(const MQMD& md, const MQPMO& pmo = MQPMO_DEFAULT, const std::string& data = "x")
    {
        MQHCONN hconn = connected();
        return put(hconn, opened(hconn, "Q", MQOO_OUTPUT), data, md, pmo);
    }

    // Returns the MQOPEN result and drops the handle, which stays open until the scene ends. The
    // fixture's open is used, not opened, because many rows expect a failure.
    Result openWith(MQLONG options, const std::string& queue = "Q")
    {
        MQHOBJ hobj = 0;
        return open(connected(), queue, options, hobj);
    }

    // Opens Q with a descriptor that change has altered.
    Result openChanged(void (*change)(MQOD&), MQLONG options = MQOO_OUTPUT)
    {
        // The descriptor is built here because the fixture's open makes its own and offers no way
        // to alter it.
        MQOD od = MQOD_DEFAULT;
        std::memcpy(od.ObjectName, "Q", 1);
        // Runs after the name is set, so a row may override that as well.
        change(od);
        Result result;
        MQHOBJ hobj = 0;
        m_mqi.MQOPEN(connected(), &od, options, &hobj, &result.compCode, &result.reason);
        return result;
    }

    // Returns the result of the last put only. With a depth limit of 2 and three puts, the first
    // two succeed and the third gives the reason. At least one put is needed, or the result stays
    // at its initial -1 values.
    Result alterAndPut(void (*change)(qmgr::QueueAttributes&), int puts)
    {
        // The change is made to default attributes, not to those read from the queue.
        qmgr::QueueAttributes attributes;
        change(attributes);
        EXPECT_EQ(m_admin.alterQueue("Q", attributes), MQRC_NONE);
        MQHCONN hconn = connected();
        MQHOBJ hobj = opened(hconn, "Q", MQOO_OUTPUT);
        Result result;
        for (int i = 0; i < puts; ++i)
            result = put(hconn, hobj, "12345");
        return result;
    }
};

// Starting from the default descriptor leaves priority as the only field that can cause the
// result. The two helpers below do the same for persistence and put options.
MQMD withPriority(MQLONG priority)
{
    MQMD md = MQMD_DEFAULT;
    md.Priority = priority;
    return md;
}

MQMD withPersistence(MQLONG persistence)
{
    MQMD md = MQMD_DEFAULT;
    md.Persistence = persistence;
    return md;
}

MQPMO withOptions(MQLONG options)
{
    MQPMO pmo = MQPMO_DEFAULT;
    pmo.Options = options;
    return pmo;
}

// Rows are grouped by the call they end in. To add one, give it a name of its own and let its
// scene return the result of the call under test.
const ReasonCase kCases[] = {
    // MQCONN
    {"ConnectToTheDefaultQueueManager",
     [](MqiReasonTest& t) {
         MQHCONN hconn = 0;
         // A name of blanks asks for the default queue manager. strncpy fills the rest of the
         // field with nulls, so the name arrives as eight blanks and then nulls.
         return t.connect(hconn, "        ");
     },
     MqiFixture::ok},
    {"ConnectToItsOwnName",
     [](MqiReasonTest& t) {
         MQHCONN hconn = 0;
         return t.connect(hconn, "TWINFEED");
     },
     MqiFixture::ok},
    {"ConnectToAnotherQueueManager",
     [](MqiReasonTest& t) {
         MQHCONN hconn = 0;
         return t.connect(hconn, "QM1");
     },
     MqiFixture::failed(MQRC_Q_MGR_NAME_ERROR)},
    {"ConnectWhileStopped",
     [](MqiReasonTest& t) {
         // Stopped before the connect, the reason is that the queue manager is not available. A
         // later row stops it after the connect, and the next call then finds its connection
         // broken.
         t.m_admin.stopQueueManager();
         MQHCONN hconn = 0;
         return t.connect(hconn);
     },
     MqiFixture::failed(MQRC_Q_MGR_NOT_AVAILABLE)},
    {"ConnectToAStoreThatCannotBeOpened",
     [](MqiReasonTest& t) {
         // Replaces the path that SetUp set. The next test's SetUp sets it again, so the change
         // does not carry over.
         qputenv("TWINFEED_QM_STORE", t.m_dir.path().toUtf8()); // a folder
         MQHCONN hconn = 0;
         return t.connect(hconn);
     },
     MqiFixture::failed(MQRC_Q_MGR_NOT_AVAILABLE)},
    {"CallOnAConnectionOfAStoppedQueueManager",
     [](MqiReasonTest& t) {
         MQHCONN hconn = t.connected();
         // The connection is made first, so its handle was good until this stop.
         t.m_admin.stopQueueManager();
         MQHOBJ hobj = 0;
         return t.open(hconn, "Q", MQOO_OUTPUT, hobj);
     },
     MqiFixture::failed(MQRC_CONNECTION_BROKEN)},
    {"ConnectToAFileThatIsNotAStore",
     [](MqiReasonTest& t) {
         QString junk = t.m_dir.filePath("junk.db");
         QFile file(junk);
         file.open(QIODevice::WriteOnly);
         // The file must not be empty, as SQLite takes an empty file for a new database.
         file.write(QByteArray(8192, 'j'));
         file.close();
         qputenv("TWINFEED_QM_STORE", junk.toUtf8());
         MQHCONN hconn = 0;
         return t.connect(hconn);
     },
     MqiFixture::failed(MQRC_Q_MGR_NOT_AVAILABLE)},
    {"DisconnectTwice",
     [](MqiReasonTest& t) {
         MQHCONN hconn = t.connected();
         // MQDISC overwrites the handle it is given. The copy keeps the value that was issued, so
         // the second call tests a handle that was once good.
         MQHCONN copy = hconn;
         t.disconnect(hconn);
         return t.disconnect(copy);
     },
     MqiFixture::failed(MQRC_HCONN_ERROR)},
    // MQOPEN
    {"OpenWithAHandleNeverIssued",
     [](MqiReasonTest& t) {
         MQHOBJ hobj = 0;
         return t.open(12345, "Q", MQOO_OUTPUT, hobj);
     },
     MqiFixture::failed(MQRC_HCONN_ERROR)},
    {"OpenAnUnknownQueue", [](MqiReasonTest& t) { return t.openWith(MQOO_OUTPUT, "NOPE"); },
     MqiFixture::failed(MQRC_UNKNOWN_OBJECT_NAME)},
    {"OpenANameWithALeadingBlank", [](MqiReasonTest& t) { return t.openWith(MQOO_OUTPUT, " Q"); },
     MqiFixture::failed(MQRC_UNKNOWN_OBJECT_NAME)},
    {"OpenOnARemoteQueueManager",
     [](MqiReasonTest& t) {
         return t.openChanged([](MQOD& od) { std::memcpy(od.ObjectQMgrName, "QM2", 3); });
     },
     MqiFixture::failed(MQRC_UNKNOWN_OBJECT_Q_MGR)},
    {"OpenAnotherObjectType",
     [](MqiReasonTest& t) {
         return t.openChanged([](MQOD& od) { od.ObjectType = MQOT_NAMELIST; }, MQOO_INQUIRE);
     },
     MqiFixture::failed(MQRC_OBJECT_TYPE_ERROR)},
    {"OpenTheQueueManagerByAnotherName",
     [](MqiReasonTest& t) {
         // The name is still the "Q" that openChanged put there, which is not the name of this
         // queue manager.
         return t.openChanged([](MQOD& od) { od.ObjectType = MQOT_Q_MGR; }, MQOO_INQUIRE);
     },
     MqiFixture::failed(MQRC_UNKNOWN_OBJECT_Q_MGR)},
    {"OpenWithABadObjectDescriptor",
     [](MqiReasonTest& t) { return t.openChanged([](MQOD& od) { od.StrucId[0] = 'X'; }); },
     MqiFixture::failed(MQRC_OD_ERROR)},
    {"OpenWithoutAccessOption", [](MqiReasonTest& t) { return t.openWith(MQOO_FAIL_IF_QUIESCING); },
     MqiFixture::failed(MQRC_OPTIONS_ERROR)},
    {"OpenWithTwoInputOptions",
     [](MqiReasonTest& t) { return t.openWith(MQOO_INPUT_SHARED | MQOO_INPUT_EXCLUSIVE); },
     MqiFixture::failed(MQRC_OPTIONS_ERROR)},
    {"OpenExclusiveWhileOpenShared",
     [](MqiReasonTest& t) {
         // The first handle needs a connection of its own, because a second connect on this thread
         // would give the same connection again. It is left open so that it still holds the queue
         // when the exclusive open is tried.
         t.opened(t.otherConnection(), "Q", MQOO_INPUT_AS_Q_DEF);
         return t.openWith(MQOO_INPUT_EXCLUSIVE);
     },
     MqiFixture::failed(MQRC_OBJECT_IN_USE)},
    {"OpenSharedWhileOpenExclusive",
     [](MqiReasonTest& t) {
         t.opened(t.otherConnection(), "Q", MQOO_INPUT_EXCLUSIVE);
         return t.openWith(MQOO_INPUT_SHARED);
     },
     MqiFixture::failed(MQRC_OBJECT_IN_USE)},
    {"OpenSharedTwice",
     [](MqiReasonTest& t) {
         t.opened(t.otherConnection(), "Q", MQOO_INPUT_SHARED);
         // Succeeds beside a shared handle, so the queue's default for input is shared. The row
         // that tries exclusive input against a default handle relies on this.
         return t.openWith(MQOO_INPUT_AS_Q_DEF);
     },
     MqiFixture::ok},
    {"OpenExclusiveAfterTheOtherInputHandleClosed",
     [](MqiReasonTest& t) {
         MQHCONN hconn = t.otherConnection();
         MQHOBJ hobj = t.opened(hconn, "Q", MQOO_INPUT_SHARED);
         // Closing the handle is enough to free the queue for exclusive input, though its
         // connection stays open.
         t.close(hconn, hobj);
         return t.openWith(MQOO_INPUT_EXCLUSIVE);
     },
     MqiFixture::ok},
    // MQPUT
    {"PutOnAClosedHandle",
     [](MqiReasonTest& t) {
         MQHCONN hconn = t.connected();
         MQHOBJ hobj = t.opened(hconn, "Q", MQOO_OUTPUT);
         // MQCLOSE overwrites the handle variable, so the old value is kept to be used after the
         // close.
         MQHOBJ copy = hobj;
         t.close(hconn, hobj);
         return t.put(hconn, copy, "x");
     },
     MqiFixture::failed(MQRC_HOBJ_ERROR)},
    {"PutOnAHandleNotOpenForOutput",
     [](MqiReasonTest& t) {
         MQHCONN hconn = t.connected();
         return t.put(hconn, t.opened(hconn, "Q", MQOO_BROWSE), "x");
     },
     MqiFixture::failed(MQRC_NOT_OPEN_FOR_OUTPUT)},
    {"PutToAPutInhibitedQueue",
     [](MqiReasonTest& t) {
         return t.alterAndPut([](qmgr::QueueAttributes& a) { a.inhibitPut = MQQA_PUT_INHIBITED; },
                              1);
     },
     MqiFixture::failed(MQRC_PUT_INHIBITED)},
    {"PutToAFullQueue",
     [](MqiReasonTest& t) {
         // The third put is one more than the depth allows. The row below stops at two puts and
         // succeeds.
         return t.alterAndPut([](qmgr::QueueAttributes& a) { a.maxQDepth = 2; }, 3);
     },
     MqiFixture::failed(MQRC_Q_FULL)},
    {"PutUpToMaxQDepth",
     [](MqiReasonTest& t) {
         return t.alterAndPut([](qmgr::QueueAttributes& a) { a.maxQDepth = 2; }, 2);
     },
     MqiFixture::ok},
    {"PutLongerThanMaxMsgLength",
     [](MqiReasonTest& t) {
         return t.alterAndPut([](qmgr::QueueAttributes& a) { a.maxMsgLength = 4; }, 1);
     },
     MqiFixture::failed(MQRC_MSG_TOO_BIG_FOR_Q)},
    {"PutExactlyMaxMsgLength",
     [](MqiReasonTest& t) {
         return t.alterAndPut([](qmgr::QueueAttributes& a) { a.maxMsgLength = 5; }, 1);
     },
     MqiFixture::ok},
    {"PutWithANegativePriority", [](MqiReasonTest& t) { return t.putWith(withPriority(-2)); },
     MqiFixture::failed(MQRC_PRIORITY_ERROR)},
    {"PutAboveMaxPriority", [](MqiReasonTest& t) { return t.putWith(withPriority(10)); },
     MqiFixture::warning(MQRC_PRIORITY_EXCEEDS_MAXIMUM)},
    {"PutWithAnInvalidPersistence", [](MqiReasonTest& t) { return t.putWith(withPersistence(3)); },
     MqiFixture::failed(MQRC_PERSISTENCE_ERROR)},
    {"PutInSyncpointBeyondMaxUncommittedMsgs",
     [](MqiReasonTest& t) {
         // With a limit of 2, the first two puts fill the unit of work and the third is refused.
         // Nothing is committed in between, which would start the count again.
         t.m_admin.setMaxUncommittedMsgs(2);
         MQHCONN hconn = t.connected();
         MQHOBJ hobj = t.opened(hconn, "Q", MQOO_OUTPUT);
         Result result;
         for (int i = 0; i < 3; ++i)
             result = t.put(hconn, hobj, "x", MQMD_DEFAULT, withOptions(MQPMO_SYNCPOINT));
         return result;
     },
     MqiFixture::failed(MQRC_SYNCPOINT_LIMIT_REACHED)},
    {"PutWithTwoContextOptions",
     [](MqiReasonTest& t) {
         return t.putWith(MQMD_DEFAULT, withOptions(MQPMO_NO_CONTEXT | MQPMO_DEFAULT_CONTEXT));
     },
     MqiFixture::failed(MQRC_OPTIONS_ERROR)},
    {"PutWithSyncpointAndNoSyncpoint",
     [](MqiReasonTest& t) {
         return t.putWith(MQMD_DEFAULT, withOptions(MQPMO_SYNCPOINT | MQPMO_NO_SYNCPOINT));
     },
     MqiFixture::failed(MQRC_OPTIONS_ERROR)},
    {"PutWithABadDescriptor",
     [](MqiReasonTest& t) {
         MQMD md = MQMD_DEFAULT;
         md.StrucId[0] = 'X';
         return t.putWith(md);
     },
     MqiFixture::failed(MQRC_MD_ERROR)},
    {"PutWithBadPutOptions",
     [](MqiReasonTest& t) {
         MQPMO pmo = MQPMO_DEFAULT;
         pmo.Version = 9;
         return t.putWith(MQMD_DEFAULT, pmo);
     },
     MqiFixture::failed(MQRC_PMO_ERROR)},
    // MQGET
    {"GetFromAnEmptyQueue",
     [](MqiReasonTest& t) {
         MQHCONN hconn = t.connected();
         std::string data;
         // MQGMO_NO_WAIT makes the call answer at once on the empty queue.
         return t.get(hconn, t.opened(hconn, "Q", MQOO_INPUT_AS_Q_DEF), MQGMO_NO_WAIT, data);
     },
     MqiFixture::failed(MQRC_NO_MSG_AVAILABLE)},
    {"GetFromAGetInhibitedQueue",
     [](MqiReasonTest& t) {
         // The message is put before gets are inhibited, so the result cannot come from an empty
         // queue. The get is a browse, which shows that inhibiting covers browsing too.
         t.putAll("Q", {"hello"});
         qmgr::QueueAttributes attributes;
         attributes.inhibitGet = MQQA_GET_INHIBITED;
         t.m_admin.alterQueue("Q", attributes);
         MQHCONN hconn = t.connected();
         std::string data;
         return t.get(hconn, t.opened(hconn, "Q", MQOO_BROWSE), MQGMO_BROWSE_FIRST, data);
     },
     MqiFixture::failed(MQRC_GET_INHIBITED)},
    {"BrowseOnAHandleNotOpenForBrowse",
     [](MqiReasonTest& t) { return t.getHello(MQGMO_BROWSE_FIRST, 100); },
     MqiFixture::failed(MQRC_NOT_OPEN_FOR_BROWSE)},
    {"GetOnAHandleNotOpenForInput",
     [](MqiReasonTest& t) { return t.getHello(MQGMO_NO_WAIT, 100, MQOO_BROWSE); },
     MqiFixture::failed(MQRC_NOT_OPEN_FOR_INPUT)},
    {"GetIntoAShortBuffer", [](MqiReasonTest& t) { return t.getHello(MQGMO_NO_WAIT, 3); },
     MqiFixture::warning(MQRC_TRUNCATED_MSG_FAILED)},
    {"GetIntoAShortBufferAcceptingTruncation",
     [](MqiReasonTest& t) { return t.getHello(MQGMO_ACCEPT_TRUNCATED_MSG, 3); },
     MqiFixture::warning(MQRC_TRUNCATED_MSG_ACCEPTED)},
    {"GetIntoABufferOfExactlyTheMessageLength",
     [](MqiReasonTest& t) { return t.getHello(MQGMO_NO_WAIT, 5); }, MqiFixture::ok},
    {"GetWithANegativeBufferLength", [](MqiReasonTest& t) { return t.getHello(MQGMO_NO_WAIT, -1); },
     MqiFixture::failed(MQRC_BUFFER_LENGTH_ERROR)},
    {"GetWithAnInvalidWaitInterval",
     [](MqiReasonTest& t) {
         MQHCONN hconn = t.connected();
         std::string data;
         // In the MQI -1 means an unlimited wait, so -2 is the first value below the valid range.
         return t.get(hconn, t.opened(hconn, "Q", MQOO_INPUT_AS_Q_DEF), MQGMO_WAIT, data, 100,
                      MQMD_DEFAULT, -2);
     },
     MqiFixture::failed(MQRC_WAIT_INTERVAL_ERROR)},
    {"GetWithBadGetOptions",
     [](MqiReasonTest& t) {
         MQHCONN hconn = t.connected();
         MQHOBJ hobj = t.opened(hconn, "Q", MQOO_INPUT_AS_Q_DEF);
         MQMD md = MQMD_DEFAULT;
         MQGMO gmo = MQGMO_DEFAULT;
         gmo.StrucId[0] = 'X';
         char buffer[10];
         MQLONG dataLength = 0;
         Result result;
         // Called directly, because the fixture's get builds its own MQGMO and takes only the
         // options and wait interval from the caller.
         t.m_mqi.MQGET(hconn, hobj, &md, &gmo, sizeof buffer, buffer, &dataLength, &result.compCode,
                       &result.reason);
         return result;
     },
     MqiFixture::failed(MQRC_GMO_ERROR)},
    {"GetWithBrowseFirstAndBrowseNext",
     [](MqiReasonTest& t) {
         // The queue is opened for browse so that the clash of the two options is the only thing
         // wrong. Opened for input alone, it could fail for want of browse access instead.
         return t.getHello(MQGMO_BROWSE_FIRST | MQGMO_BROWSE_NEXT, 100, MQOO_BROWSE);
     },
     MqiFixture::failed(MQRC_OPTIONS_ERROR)},
    {"BrowseInSyncpoint",
     [](MqiReasonTest& t) {
         return t.getHello(MQGMO_BROWSE_FIRST | MQGMO_SYNCPOINT, 100, MQOO_BROWSE);
     },
     MqiFixture::failed(MQRC_OPTIONS_ERROR)},
    {"GetWithSyncpointAndSyncpointIfPersistent",
     [](MqiReasonTest& t) {
         return t.getHello(MQGMO_SYNCPOINT | MQGMO_SYNCPOINT_IF_PERSISTENT, 100);
     },
     MqiFixture::failed(MQRC_OPTIONS_ERROR)},
    {"GetInSyncpointBeyondMaxUncommittedMsgs",
     [](MqiReasonTest& t) {
         // The limit of 1 does not stop putAll from putting two messages, as it puts without
         // MQPMO_SYNCPOINT. The first get then uses up the limit and the second is refused,
         // although "two" is still on the queue.
         t.m_admin.setMaxUncommittedMsgs(1);
         t.putAll("Q", {"one", "two"});
         MQHCONN hconn = t.connected();
         MQHOBJ hobj = t.opened(hconn, "Q", MQOO_INPUT_AS_Q_DEF);
         std::string data;
         t.get(hconn, hobj, MQGMO_SYNCPOINT, data);
         return t.get(hconn, hobj, MQGMO_SYNCPOINT, data);
     },
     MqiFixture::failed(MQRC_SYNCPOINT_LIMIT_REACHED)},
    {"GetWithAHandleOfAnotherConnection",
     [](MqiReasonTest& t) {
         // An object handle belongs to the connection that opened it. Both connections are live
         // here, so only the pairing is wrong.
         MQHOBJ hobj = t.opened(t.otherConnection(), "Q", MQOO_INPUT_AS_Q_DEF);
         std::string data;
         return t.get(t.connected(), hobj, MQGMO_NO_WAIT, data);
     },
     MqiFixture::failed(MQRC_HOBJ_ERROR)},
    // MQBEGIN, MQCMIT, MQBACK
    {"BeginWithNoOtherResourceManager",
     [](MqiReasonTest& t) { return t.begin(t.connected()); },
     MqiFixture::warning(MQRC_NO_EXTERNAL_PARTICIPANTS)},
    {"BeginWithBadBeginOptions",
     [](MqiReasonTest& t) {
         MQBO options = MQBO_DEFAULT;
         // The fixture passes a null options pointer by default, so this row hands over a
         // structure of its own to have a value refused.
         options.Options = 1;
         return t.begin(t.connected(), &options);
     },
     MqiFixture::failed(MQRC_BO_ERROR)},
    {"BeginWhileAUnitOfWorkIsOpen",
     [](MqiReasonTest& t) {
         MQHCONN hconn = t.connected();
         // A put in syncpoint opens a unit of work by itself, without MQBEGIN, so the begin that
         // follows finds one in progress.
         t.put(hconn, t.opened(hconn, "Q", MQOO_OUTPUT), "x", MQMD_DEFAULT,
               withOptions(MQPMO_SYNCPOINT));
         return t.begin(hconn);
     },
     MqiFixture::failed(MQRC_UOW_IN_PROGRESS)},
    {"CommitWithNoWork", [](MqiReasonTest& t) { return t.commit(t.connected()); },
     MqiFixture::ok},
    {"BackOutWithNoWork", [](MqiReasonTest& t) { return t.backOut(t.connected()); },
     MqiFixture::ok},
    {"CommitAfterAStopBackedTheWorkOut",
     [](MqiReasonTest& t) {
         MQHCONN hconn = t.connected();
         t.put(hconn, t.opened(hconn, "Q", MQOO_OUTPUT), "x", MQMD_DEFAULT,
               withOptions(MQPMO_SYNCPOINT));
         // The stop backs out the uncommitted put. After the restart, the commit on the old handle
         // reports that the work was backed out, not that it succeeded.
         t.m_admin.stopQueueManager();
         t.m_admin.startQueueManager();
         return t.commit(hconn);
     },
     MqiFixture::failed(MQRC_BACKED_OUT)},
    {"CommitOnAHandleNeverIssued", [](MqiReasonTest& t) { return t.commit(12345); },
     MqiFixture::failed(MQRC_HCONN_ERROR)},
    // MQCLOSE
    {"CloseTwice",
     [](MqiReasonTest& t) {
         MQHCONN hconn = t.connected();
         MQHOBJ hobj = t.opened(hconn, "Q", MQOO_OUTPUT);
         MQHOBJ copy = hobj;
         t.close(hconn, hobj);
         return t.close(hconn, copy);
     },
     MqiFixture::failed(MQRC_HOBJ_ERROR)},
    {"CloseAfterDisconnect",
     [](MqiReasonTest& t) {
         MQHCONN hconn = t.connected();
         MQHOBJ hobj = t.opened(hconn, "Q", MQOO_OUTPUT);
         // Disconnecting overwrites hconn, so the close is tried with the value it had. The object
         // handle is stale as well, but the connection handle is the one reported.
         MQHCONN copy = hconn;
         t.disconnect(hconn);
         return t.close(copy, hobj);
     },
     MqiFixture::failed(MQRC_HCONN_ERROR)},
};

TEST_P(MqiReasonTest, GivesTheReasonOfTheMqi)
{
    // GoogleTest makes a new fixture for each row, so queue attributes, limits and a stopped queue
    // manager do not reach the next one.
    EXPECT_EQ(GetParam().scene(*this), GetParam().expected);
}

// Uses the row names as test names in place of the default index, so a failure or a filter can
// refer to a case by what it does.
INSTANTIATE_TEST_SUITE_P(Calls, MqiReasonTest, ::testing::ValuesIn(kCases),
                         [](const auto& test) { return std::string(test.param.name); });

} // namespace
