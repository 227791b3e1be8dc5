// SPDX-License-Identifier: Apache-2.0
// Units of work through the in-process queue manager: what other connections see before and
// after MQCMIT and MQBACK, the depth, the limits, MQBEGIN and MQDISC, and what a unit of work
// costs the store.

#include "MqiFixture.h"
#include "qmgr/QueueInquiry.h"
#include "qmgr/QueueManager.h"

#include <sqlite3.h>

#include <filesystem>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

using namespace mq;

namespace {

MQPMO syncpointPut()
{
    MQPMO pmo = MQPMO_DEFAULT;
    pmo.Options = MQPMO_SYNCPOINT;
    return pmo;
}

// The write transactions committed to one store by the connections of this process: SQLite's
// commit hook, installed on every connection as it opens.
class WriteCounter {
public:
    static WriteCounter& instance()
    {
        static WriteCounter counter;
        return counter;
    }
    void watch(const std::string& path)
    {
        std::lock_guard lock(m_mutex);
        m_path = path;
        m_writes = 0;
    }
    int writes()
    {
        std::lock_guard lock(m_mutex);
        return m_writes;
    }

private:
    WriteCounter() { sqlite3_auto_extension(reinterpret_cast<void (*)()>(&install)); }
    static int install(sqlite3* db, char**, const void*)
    {
        sqlite3_commit_hook(db, &committed, db);
        return SQLITE_OK;
    }
    static int committed(void* db)
    {
        WriteCounter& counter = instance();
        const char* file = sqlite3_db_filename(static_cast<sqlite3*>(db), "main");
        std::lock_guard lock(counter.m_mutex);
        std::error_code error;
        if (file && !counter.m_path.empty() &&
            std::filesystem::equivalent(file, counter.m_path, error))
            ++counter.m_writes;
        return 0; // the commit goes on
    }

    std::mutex m_mutex;
    std::string m_path;
    int m_writes = 0;
};

class UnitOfWorkTest : public MqiFixture {
public:
    // Before any store of the suite opens.
    static void SetUpTestSuite() { WriteCounter::instance(); }

    void SetUp() override
    {
        MqiFixture::SetUp();
        ASSERT_EQ(m_admin.defineQueue("T"), MQRC_NONE);
    }

    std::vector<std::string> browseAll(MQHCONN hconn, const std::string& queue)
    {
        MQHOBJ hobj = opened(hconn, queue, MQOO_BROWSE);
        std::vector<std::string> messages;
        std::string data;
        while (get(hconn, hobj, MQGMO_BROWSE_NEXT, data) == ok)
            messages.push_back(data);
        close(hconn, hobj);
        return messages;
    }
    // Gets every message, with its BackoutCount.
    std::vector<std::pair<std::string, MQLONG>> drain(MQHCONN hconn, const std::string& queue)
    {
        MQHOBJ hobj = opened(hconn, queue, MQOO_INPUT_SHARED);
        std::vector<std::pair<std::string, MQLONG>> messages;
        std::string data;
        while (get(hconn, hobj, MQGMO_NO_SYNCPOINT, data, 1 << 20) == ok)
            messages.emplace_back(data, m_lastGet.BackoutCount);
        close(hconn, hobj);
        return messages;
    }
    // MQINQ's MQIA_CURRENT_Q_DEPTH.
    MQLONG depth(MQHCONN hconn, const std::string& queue)
    {
        MQHOBJ hobj = opened(hconn, queue, MQOO_INQUIRE);
        qmgr::InquiredObject object;
        EXPECT_EQ(qmgr::QueueManager::instance().inquire(hconn, hobj, object), MQRC_NONE);
        MQLONG selector = MQIA_CURRENT_Q_DEPTH;
        MQLONG value = -1;
        EXPECT_EQ(qmgr::answerInquiry(object, 1, &selector, 1, &value, 0, nullptr), MQRC_NONE);
        close(hconn, hobj);
        return value;
    }
    // What twinfeed-qm shows: the depth, then the uncommitted puts and gets that are in the store.
    std::vector<std::int64_t> stored(const std::string& queue)
    {
        qmgr::QueueInfo info;
        EXPECT_EQ(m_admin.queueInfo(queue, info), MQRC_NONE);
        return {info.depth, info.uncommittedPuts, info.uncommittedGets};
    }
};

using Messages = std::vector<std::pair<std::string, MQLONG>>;
using Texts = std::vector<std::string>;

TEST_F(UnitOfWorkTest, PutsAreSeenByNobodyUntilTheCommit)
{
    MQHCONN worker = connected();
    MQHCONN other = otherConnection();
    MQHOBJ out = opened(worker, "Q", MQOO_OUTPUT);
    ASSERT_EQ(put(worker, out, "first", MQMD_DEFAULT, syncpointPut()), ok);
    ASSERT_EQ(put(worker, out, "second", MQMD_DEFAULT, syncpointPut()), ok);
    EXPECT_EQ(browseAll(other, "Q"), Texts{});
    EXPECT_EQ(browseAll(worker, "Q"), Texts{}); // its own connection's gets too
    MQHOBJ in = opened(other, "Q", MQOO_INPUT_SHARED);
    std::string data;
    EXPECT_EQ(get(other, in, MQGMO_NO_SYNCPOINT, data), failed(MQRC_NO_MSG_AVAILABLE));

    EXPECT_EQ(commit(worker), ok);
    EXPECT_EQ(drain(other, "Q"), (Messages{{"first", 0}, {"second", 0}}));
}

TEST_F(UnitOfWorkTest, BackOutDropsThePutsAndReturnsTheGetsInPlaceWithBackoutCountOneHigher)
{
    putAll("Q", {"m1", "m2", "m3"});
    MQHCONN worker = connected();
    MQHCONN other = otherConnection();
    MQHOBJ in = opened(worker, "Q", MQOO_INPUT_SHARED);
    std::string data;
    ASSERT_EQ(get(worker, in, MQGMO_SYNCPOINT, data), ok);
    EXPECT_EQ(data, "m1");
    ASSERT_EQ(put(worker, opened(worker, "T", MQOO_OUTPUT), "copy", MQMD_DEFAULT, syncpointPut()),
              ok);
    EXPECT_EQ(browseAll(other, "Q"), (Texts{"m2", "m3"})); // taken from the get on

    EXPECT_EQ(backOut(worker), ok);
    EXPECT_EQ(browseAll(other, "T"), Texts{});
    ASSERT_EQ(get(worker, in, MQGMO_SYNCPOINT, data), ok); // again, and again backed out
    EXPECT_EQ(backOut(worker), ok);
    EXPECT_EQ(drain(other, "Q"), (Messages{{"m1", 2}, {"m2", 0}, {"m3", 0}}));
}

TEST_F(UnitOfWorkTest, CommitRemovesTheGetsForGood)
{
    putAll("Q", {"m1", "m2"});
    MQHCONN worker = connected();
    MQHOBJ in = opened(worker, "Q", MQOO_INPUT_SHARED);
    std::string data;
    ASSERT_EQ(get(worker, in, MQGMO_SYNCPOINT, data), ok);
    ASSERT_EQ(commit(worker), ok);
    EXPECT_EQ(backOut(worker), ok); // nothing left to back out
    EXPECT_EQ(drain(otherConnection(), "Q"), (Messages{{"m2", 0}}));
}

TEST_F(UnitOfWorkTest, TheDepthCountsUncommittedPutsAndLeavesOutUncommittedGets)
{
    putAll("Q", {"m1", "m2"});
    MQHCONN worker = connected();
    MQHCONN other = otherConnection();
    MQHOBJ out = opened(worker, "T", MQOO_OUTPUT);
    for (const char* text : {"a", "b", "c"})
        ASSERT_EQ(put(worker, out, text, MQMD_DEFAULT, syncpointPut()), ok);
    // Held by the unit of work: counted in this process, not yet in the store.
    EXPECT_EQ(depth(other, "T"), 3);
    EXPECT_EQ(stored("T"), (std::vector<std::int64_t>{0, 0, 0}));

    std::string data;
    ASSERT_EQ(get(worker, opened(worker, "Q", MQOO_INPUT_SHARED), MQGMO_SYNCPOINT, data), ok);
    EXPECT_EQ(depth(other, "Q"), 1);
    EXPECT_EQ(depth(other, "T"), 3);
    // With the get, the puts are in the store too, as every process sees it.
    EXPECT_EQ(stored("Q"), (std::vector<std::int64_t>{1, 0, 1}));
    EXPECT_EQ(stored("T"), (std::vector<std::int64_t>{3, 3, 0}));

    ASSERT_EQ(commit(worker), ok);
    EXPECT_EQ(stored("Q"), (std::vector<std::int64_t>{1, 0, 0}));
    EXPECT_EQ(stored("T"), (std::vector<std::int64_t>{3, 0, 0}));
}

TEST_F(UnitOfWorkTest, UncommittedPutsCountAgainstMaxQDepth)
{
    qmgr::QueueAttributes two;
    two.maxQDepth = 2;
    ASSERT_EQ(m_admin.alterQueue("T", two), MQRC_NONE);
    MQHCONN worker = connected();
    MQHCONN other = otherConnection();
    MQHOBJ mine = opened(worker, "T", MQOO_OUTPUT);
    MQHOBJ theirs = opened(other, "T", MQOO_OUTPUT);
    ASSERT_EQ(put(worker, mine, "held", MQMD_DEFAULT, syncpointPut()), ok);
    ASSERT_EQ(put(other, theirs, "now"), ok);
    EXPECT_EQ(put(other, theirs, "one more"), failed(MQRC_Q_FULL));
    EXPECT_EQ(put(worker, mine, "one more", MQMD_DEFAULT, syncpointPut()), failed(MQRC_Q_FULL));
    ASSERT_EQ(backOut(worker), ok);
    EXPECT_EQ(put(other, theirs, "room again"), ok);
}

// A put in a unit of work is checked against the queue when it is made; when its unit of work
// writes it to the store, the queue may have filled up meanwhile (another process put): the
// unit of work is backed out then, and says so.
TEST_F(UnitOfWorkTest, ACommitWhosePutsNoLongerFitIsBackedOut)
{
    qmgr::QueueAttributes one;
    one.maxQDepth = 1;
    ASSERT_EQ(m_admin.alterQueue("T", one), MQRC_NONE);
    putAll("Q", {"m"});
    MQHCONN worker = connected();
    std::string data;
    ASSERT_EQ(get(worker, opened(worker, "Q", MQOO_INPUT_SHARED), MQGMO_SYNCPOINT, data), ok);
    ASSERT_EQ(put(worker, opened(worker, "T", MQOO_OUTPUT), "copy", MQMD_DEFAULT, syncpointPut()),
              ok);
    // As another process would: past this process's held puts, straight into the store.
    MQHCONN other = otherConnection();
    qmgr::QueueAttributes two;
    two.maxQDepth = 2;
    ASSERT_EQ(m_admin.alterQueue("T", two), MQRC_NONE);
    ASSERT_EQ(put(other, opened(other, "T", MQOO_OUTPUT), "first"), ok);
    ASSERT_EQ(m_admin.alterQueue("T", one), MQRC_NONE);

    EXPECT_EQ(commit(worker), failed(MQRC_BACKED_OUT));
    EXPECT_EQ(drain(other, "T"), (Messages{{"first", 0}}));
    EXPECT_EQ(drain(other, "Q"), (Messages{{"m", 1}}));
}

TEST_F(UnitOfWorkTest, MaxUncommittedMsgsCountsPutsAndGets)
{
    ASSERT_EQ(m_admin.setMaxUncommittedMsgs(3), MQRC_NONE);
    putAll("Q", {"m1", "m2"});
    MQHCONN worker = connected();
    MQHOBJ in = opened(worker, "Q", MQOO_INPUT_SHARED);
    MQHOBJ out = opened(worker, "T", MQOO_OUTPUT);
    std::string data;
    ASSERT_EQ(get(worker, in, MQGMO_SYNCPOINT, data), ok);
    ASSERT_EQ(put(worker, out, "a", MQMD_DEFAULT, syncpointPut()), ok);
    ASSERT_EQ(put(worker, out, "b", MQMD_DEFAULT, syncpointPut()), ok);
    EXPECT_EQ(put(worker, out, "c", MQMD_DEFAULT, syncpointPut()),
              failed(MQRC_SYNCPOINT_LIMIT_REACHED));
    EXPECT_EQ(get(worker, in, MQGMO_SYNCPOINT, data), failed(MQRC_SYNCPOINT_LIMIT_REACHED));
    EXPECT_EQ(put(worker, out, "outside", MQMD_DEFAULT), ok); // the limit is the unit of work's
    ASSERT_EQ(commit(worker), ok);                            // the unit of work stayed open, whole
    // Held puts take their place in the queue as they reach the store, at the commit here.
    EXPECT_EQ(drain(worker, "T"), (Messages{{"outside", 0}, {"a", 0}, {"b", 0}}));
    EXPECT_EQ(drain(worker, "Q"), (Messages{{"m2", 0}}));
}

TEST_F(UnitOfWorkTest, SyncpointIfPersistentTakesOnlyPersistentMessagesIntoTheUnitOfWork)
{
    MQHCONN worker = connected();
    MQHOBJ out = opened(worker, "Q", MQOO_OUTPUT);
    for (MQLONG persistence : {MQPER_NOT_PERSISTENT, MQPER_PERSISTENT}) {
        MQMD md = MQMD_DEFAULT;
        md.Persistence = persistence;
        ASSERT_EQ(put(worker, out, persistence ? "persistent" : "not", md), ok);
    }
    MQHOBJ in = opened(worker, "Q", MQOO_INPUT_SHARED);
    std::string data;
    ASSERT_EQ(get(worker, in, MQGMO_SYNCPOINT_IF_PERSISTENT, data), ok);
    ASSERT_EQ(get(worker, in, MQGMO_SYNCPOINT_IF_PERSISTENT, data), ok);
    ASSERT_EQ(backOut(worker), ok);
    EXPECT_EQ(drain(otherConnection(), "Q"), (Messages{{"persistent", 1}}));
}

TEST_F(UnitOfWorkTest, DisconnectCommits)
{
    putAll("Q", {"m"});
    MQHCONN worker = connected();
    std::string data;
    ASSERT_EQ(get(worker, opened(worker, "Q", MQOO_INPUT_SHARED), MQGMO_SYNCPOINT, data), ok);
    ASSERT_EQ(put(worker, opened(worker, "T", MQOO_OUTPUT), data, MQMD_DEFAULT, syncpointPut()),
              ok);
    ASSERT_EQ(disconnect(worker), ok);
    MQHCONN other = otherConnection();
    EXPECT_EQ(drain(other, "Q"), Messages{});
    EXPECT_EQ(drain(other, "T"), (Messages{{"m", 0}}));
}

TEST_F(UnitOfWorkTest, BeginSaysThatNoOtherResourceManagerTakesPart)
{
    MQHCONN worker = connected();
    EXPECT_EQ(begin(worker), warning(MQRC_NO_EXTERNAL_PARTICIPANTS));
    EXPECT_EQ(begin(worker), failed(MQRC_UOW_IN_PROGRESS));
    ASSERT_EQ(put(worker, opened(worker, "Q", MQOO_OUTPUT), "in it", MQMD_DEFAULT, syncpointPut()),
              ok);
    EXPECT_EQ(commit(worker), ok);
    MQBO options = MQBO_DEFAULT;
    EXPECT_EQ(begin(worker, &options), warning(MQRC_NO_EXTERNAL_PARTICIPANTS));
    EXPECT_EQ(backOut(worker), ok);
    EXPECT_EQ(drain(worker, "Q"), (Messages{{"in it", 0}}));
}

// Puts held past a bound go to the store at once, uncommitted: a unit of work's memory stays
// small whatever it puts.
TEST_F(UnitOfWorkTest, LargePutsGoToTheStoreUncommitted)
{
    const std::string large(600 * 1024, 'x');
    MQHCONN worker = connected();
    MQHOBJ out = opened(worker, "T", MQOO_OUTPUT);
    ASSERT_EQ(put(worker, out, large, MQMD_DEFAULT, syncpointPut()), ok);
    EXPECT_EQ(stored("T"), (std::vector<std::int64_t>{0, 0, 0}));
    ASSERT_EQ(put(worker, out, large, MQMD_DEFAULT, syncpointPut()), ok);
    EXPECT_EQ(stored("T"), (std::vector<std::int64_t>{2, 2, 0}));
    ASSERT_EQ(put(worker, out, "small", MQMD_DEFAULT, syncpointPut()), ok);
    ASSERT_EQ(commit(worker), ok);
    Messages got = drain(worker, "T");
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0].first, large);
    EXPECT_EQ(got[2].first, "small");
}

// A put that a get gave its place in the store, and that past the bound of held data goes there
// whole, keeps that place; nothing of it shows before the commit.
TEST_F(UnitOfWorkTest, APutPlacedByAGetKeepsItsPlaceWhenItGoesToTheStoreWhole)
{
    putAll("Q", {"m"});
    const std::string large(600 * 1024, 'x');
    MQHCONN worker = connected();
    MQHCONN other = otherConnection();
    MQHOBJ out = opened(worker, "T", MQOO_OUTPUT);
    ASSERT_EQ(put(worker, out, "first", MQMD_DEFAULT, syncpointPut()), ok);
    std::string data;
    ASSERT_EQ(get(worker, opened(worker, "Q", MQOO_INPUT_SHARED), MQGMO_SYNCPOINT, data), ok);
    ASSERT_EQ(put(other, opened(other, "T", MQOO_OUTPUT), "other", MQMD_DEFAULT), ok);
    ASSERT_EQ(put(worker, out, large, MQMD_DEFAULT, syncpointPut()), ok);
    ASSERT_EQ(put(worker, out, large, MQMD_DEFAULT, syncpointPut()), ok);
    EXPECT_EQ(stored("T"), (std::vector<std::int64_t>{4, 3, 0}));
    EXPECT_EQ(depth(other, "T"), 4);
    EXPECT_EQ(browseAll(other, "T"), Texts{"other"});

    ASSERT_EQ(commit(worker), ok);
    EXPECT_EQ(stored("T"), (std::vector<std::int64_t>{4, 0, 0}));
    Messages got = drain(other, "T");
    ASSERT_EQ(got.size(), 4u);
    EXPECT_EQ(got[0].first, "first");
    EXPECT_EQ(got[1].first, "other");
    EXPECT_EQ(got[2].first, large);
    EXPECT_EQ(drain(other, "Q"), Messages{});
}

TEST_F(UnitOfWorkTest, AWaitingGetTakesWhatACommitOrABackoutMakesAvailable)
{
    MQHCONN worker = connected();
    MQHCONN waiter = otherConnection();
    MQHOBJ in = opened(waiter, "Q", MQOO_INPUT_SHARED);
    MQHOBJ out = opened(worker, "Q", MQOO_OUTPUT);
    for (bool committed : {true, false}) {
        SCOPED_TRACE(committed ? "commit" : "backout");
        if (committed) {
            ASSERT_EQ(put(worker, out, "put", MQMD_DEFAULT, syncpointPut()), ok);
        } else {
            std::string data;
            putAll("Q", {"got"});
            ASSERT_EQ(get(worker, opened(worker, "Q", MQOO_INPUT_SHARED), MQGMO_SYNCPOINT, data),
                      ok);
        }
        std::string data;
        Result waited;
        std::thread getter(
            [&] { waited = get(waiter, in, MQGMO_WAIT, data, 100, MQMD_DEFAULT, 60000); });
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_EQ(committed ? commit(worker) : backOut(worker), ok);
        getter.join();
        EXPECT_EQ(waited, ok);
        EXPECT_EQ(data, committed ? "put" : "got");
    }
}

// The relay's unit of work: browse, put to both targets, get the browsed message by its MsgId,
// commit. Outside a unit of work the same calls write three times.
TEST_F(UnitOfWorkTest, TheRelaysUnitOfWorkCostsTwoWriteTransactions)
{
    ASSERT_EQ(m_admin.defineQueue("T2"), MQRC_NONE);
    MQHCONN hconn = connected();
    MQHOBJ source = opened(hconn, "Q", MQOO_BROWSE | MQOO_INPUT_AS_Q_DEF);
    MQHOBJ target1 = opened(hconn, "T", MQOO_OUTPUT);
    MQHOBJ target2 = opened(hconn, "T2", MQOO_OUTPUT);
    WriteCounter& counter = WriteCounter::instance();
    for (bool syncpoint : {false, true}) {
        SCOPED_TRACE(syncpoint ? "in a unit of work" : "outside");
        putAll("Q", {"message"});
        counter.watch(m_storePath);
        std::string data;
        ASSERT_EQ(get(hconn, source, MQGMO_BROWSE_FIRST, data), ok);
        MQMD byMsgId = MQMD_DEFAULT;
        std::memcpy(byMsgId.MsgId, m_lastGet.MsgId, sizeof byMsgId.MsgId);
        MQPMO pmo = syncpoint ? syncpointPut() : MQPMO_DEFAULT;
        ASSERT_EQ(put(hconn, target1, data, MQMD_DEFAULT, pmo), ok);
        ASSERT_EQ(put(hconn, target2, data, MQMD_DEFAULT, pmo), ok);
        ASSERT_EQ(get(hconn, source, syncpoint ? MQGMO_SYNCPOINT : MQGMO_NO_SYNCPOINT, data, 100,
                      byMsgId),
                  ok);
        if (syncpoint) {
            ASSERT_EQ(commit(hconn), ok);
        }
        EXPECT_EQ(counter.writes(), syncpoint ? 2 : 3);
    }
    counter.watch({});
    EXPECT_EQ(drain(hconn, "T2"), (Messages{{"message", 0}, {"message", 0}}));
}

} // namespace
