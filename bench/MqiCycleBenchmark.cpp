// SPDX-License-Identifier: Apache-2.0
// The MQI calls of one relay cycle against the embedded queue manager, outside and inside a unit
// of work, beside the bare SQLite statements such a cycle needs at the least (the floor),
// MQCONN+MQDISC alone, the cycle on a deep source queue, and a full browse of queues of several
// depths. The cycles count the store's write transactions (writes_per_cycle, from SQLite's
// commit hook) and the pages they write to the WAL (pages_per_cycle). Run with
// --benchmark_repetitions=5 and compare medians.

#include "mq/Mqi.h"
#include "qmgr/EmbeddedMqi.h"
#include "qmgr/QueueAdmin.h"
#include "qmgr/SqliteSettings.h"
#include "qmgr/WalCheckpointer.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using namespace mq;

namespace {

const MqiEntryPoints mqi = qmgr::embeddedEntryPoints();
constexpr int kClearEvery = 1000; // keeps the target queues (and the file) small

// The write transactions committed by every connection of this process, and the pages written to
// the WAL by those that closed; the connections open, for their pages (installed by main on each
// connection as it opens).
std::atomic<std::int64_t> g_writes{0};
std::mutex g_connectionsMutex;
std::vector<sqlite3*> g_connections;
std::int64_t g_closedPages = 0;

std::int64_t pagesWritten(sqlite3* db)
{
    int current = 0;
    int highest = 0;
    sqlite3_db_status(db, SQLITE_DBSTATUS_CACHE_WRITE, &current, &highest, 0);
    return current;
}

// The pages that every connection of this process has written.
std::int64_t allPagesWritten()
{
    std::lock_guard lock(g_connectionsMutex);
    std::int64_t pages = g_closedPages;
    for (sqlite3* db : g_connections)
        pages += pagesWritten(db);
    return pages;
}

int countWrites(sqlite3* db, char**, const void*)
{
    sqlite3_commit_hook(
        db,
        [](void*) {
            ++g_writes;
            return 0;
        },
        nullptr);
    {
        std::lock_guard lock(g_connectionsMutex);
        g_connections.push_back(db);
    }
    sqlite3_trace_v2(
        db, SQLITE_TRACE_CLOSE,
        [](unsigned, void*, void* closing, void*) {
            auto* closed = static_cast<sqlite3*>(closing);
            std::lock_guard lock(g_connectionsMutex);
            g_closedPages += pagesWritten(closed);
            std::erase(g_connections, closed);
            return 0;
        },
        nullptr);
    return SQLITE_OK;
}

std::filesystem::path benchFolder()
{
    static const std::filesystem::path folder = [] {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "mqi-bench-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            throw std::runtime_error("cannot create a temporary folder");
        return std::filesystem::path(pattern);
    }();
    return folder;
}

void check(MQLONG reason)
{
    if (reason != MQRC_NONE)
        throw std::runtime_error(reasonText(reason));
}

// MQCONN, which gives `expected`: MQRC_NONE, or MQRC_ALREADY_CONNECTED when the thread holds a
// connection already (the same one comes back).
MQHCONN connect(MQLONG expected = MQRC_NONE)
{
    MQCHAR name[MQ_Q_MGR_NAME_LENGTH] = {};
    MQHCONN hconn = 0;
    MQLONG compCode = 0;
    MQLONG reason = 0;
    mqi.MQCONN(name, &hconn, &compCode, &reason);
    if (reason != expected)
        throw std::runtime_error(reasonText(reason));
    return hconn;
}

// A connection besides the one the calling thread makes: a thread's second MQCONN gives its first
// connection again, so this one is made on a thread of its own. Usable from any thread.
MQHCONN otherConnection()
{
    MQHCONN hconn = 0;
    std::thread([&] { hconn = connect(); }).join();
    return hconn;
}

void disconnect(MQHCONN& hconn)
{
    MQLONG compCode = 0;
    MQLONG reason = 0;
    mqi.MQDISC(&hconn, &compCode, &reason);
    check(reason);
}

MQHOBJ open(MQHCONN hconn, const char* queue, MQLONG options)
{
    MQOD od = MQOD_DEFAULT;
    std::memset(od.ObjectName, ' ', sizeof od.ObjectName);
    std::memcpy(od.ObjectName, queue, std::strlen(queue));
    MQHOBJ hobj = 0;
    MQLONG compCode = 0;
    MQLONG reason = 0;
    mqi.MQOPEN(hconn, &od, options, &hobj, &compCode, &reason);
    check(reason);
    return hobj;
}

void put(MQHCONN hconn, MQHOBJ hobj, std::string& data, MQLONG options = MQPMO_NONE)
{
    MQMD md = MQMD_DEFAULT;
    std::memcpy(md.Format, MQFMT_STRING, sizeof md.Format);
    MQPMO pmo = MQPMO_DEFAULT;
    pmo.Options = options;
    MQLONG compCode = 0;
    MQLONG reason = 0;
    mqi.MQPUT(hconn, hobj, &md, &pmo, static_cast<MQLONG>(data.size()), data.data(), &compCode,
              &reason);
    check(reason);
}

// The relay's buffer.
constexpr MQLONG kRelayBuffer = 10000;

// md selects by its MsgId (MQMI_NONE: any) and receives the message's descriptor.
void get(MQHCONN hconn, MQHOBJ hobj, MQLONG options, char* buffer, MQMD& md)
{
    MQGMO gmo = MQGMO_DEFAULT;
    gmo.Options = options;
    gmo.WaitInterval = 1000;
    MQLONG dataLength = 0;
    MQLONG compCode = 0;
    MQLONG reason = 0;
    mqi.MQGET(hconn, hobj, &md, &gmo, kRelayBuffer, buffer, &dataLength, &compCode, &reason);
    check(reason);
}

// A store with SRC holding `depth` messages of `size` bytes and the targets T1 and T2; made
// once per shape and reused by the repetitions.
struct Scene {
    std::string storePath;
    std::string message;
};

const Scene& scene(std::size_t size, int depth)
{
    static std::map<std::pair<std::size_t, int>, Scene> scenes;
    Scene& made = scenes[{size, depth}];
    if (made.storePath.empty()) {
        made.storePath = (benchFolder() /
                          ("cycle-" + std::to_string(size) + "-" + std::to_string(depth) + ".db"))
                             .string();
        made.message.assign(size, 'x');
        qmgr::QueueAdmin admin(made.storePath);
        qmgr::QueueAttributes deep;
        deep.maxQDepth = qmgr::QueueAttributes::kLargestMaxQDepth;
        check(admin.defineQueue("SRC", deep));
        check(admin.defineQueue("T1", deep));
        check(admin.defineQueue("T2", deep));
        setenv("TWINFEED_QM_STORE", made.storePath.c_str(), 1);
        MQHCONN hconn = connect();
        MQHOBJ src = open(hconn, "SRC", MQOO_OUTPUT);
        for (int i = 0; i < depth; ++i)
            put(hconn, src, made.message);
        disconnect(hconn);
    }
    setenv("TWINFEED_QM_STORE", made.storePath.c_str(), 1);
    return made;
}

// Puts the got message back on SRC and empties the targets now and then, outside the timing,
// so that every cycle meets the same depths.
void restore(benchmark::State& state, const Scene& scene, MQHCONN refill, MQHOBJ src,
             std::int64_t cycle)
{
    state.PauseTiming();
    std::string message = scene.message;
    put(refill, src, message);
    if (cycle % kClearEvery == 0) {
        qmgr::QueueAdmin admin(scene.storePath);
        std::int64_t removed = 0;
        admin.clearQueue("T1", removed);
        admin.clearQueue("T2", removed);
    }
    state.ResumeTiming();
}

// One relay cycle: browse the first message of SRC, put it to T1 and T2, then remove it from
// SRC, selected by its MsgId as the relay does: 2 MQCONN (the second gives the first connection
// again, MQRC_ALREADY_CONNECTED), 3 MQOPEN, a browse, 2 MQPUT, a destructive get, MQCLOSE,
// MQDISC. In a unit of work (Syncpoint::Yes), the puts and the get are in syncpoint and an
// MQCMIT follows the get.
enum class Syncpoint { No, Yes };

void runCycles(benchmark::State& state, const Scene& scene, Syncpoint syncpoint = Syncpoint::No)
{
    const bool inUnit = syncpoint == Syncpoint::Yes;
    std::string buffer(kRelayBuffer, '\0');
    std::string data = scene.message;
    MQHCONN refill = otherConnection();
    MQHOBJ refillSrc = open(refill, "SRC", MQOO_OUTPUT);
    std::int64_t cycle = 0;
    std::int64_t writes = 0;
    std::int64_t pages = 0;
    for (auto _ : state) {
        const std::int64_t writesBefore = g_writes;
        const std::int64_t pagesBefore = allPagesWritten();
        MQHCONN source = connect();
        MQHOBJ src = open(source, "SRC", MQOO_BROWSE | MQOO_INPUT_AS_Q_DEF);
        MQMD browsed = MQMD_DEFAULT;
        get(source, src, MQGMO_BROWSE_FIRST, buffer.data(), browsed);
        MQHCONN targets = connect(MQRC_ALREADY_CONNECTED);
        const MQLONG putOptions = inUnit ? MQPMO_SYNCPOINT : MQPMO_NONE;
        put(targets, open(targets, "T1", MQOO_OUTPUT), data, putOptions);
        put(targets, open(targets, "T2", MQOO_OUTPUT), data, putOptions);
        MQMD md = MQMD_DEFAULT;
        std::memcpy(md.MsgId, browsed.MsgId, sizeof md.MsgId);
        get(source, src,
            MQGMO_WAIT | MQGMO_ACCEPT_TRUNCATED_MSG | (inUnit ? MQGMO_SYNCPOINT : MQGMO_NONE),
            buffer.data(), md);
        MQLONG compCode = 0;
        MQLONG reason = 0;
        if (inUnit) {
            mqi.MQCMIT(source, &compCode, &reason);
            check(reason);
        }
        mqi.MQCLOSE(source, &src, MQCO_NONE, &compCode, &reason);
        disconnect(source);
        writes += g_writes - writesBefore;
        pages += allPagesWritten() - pagesBefore;
        restore(state, scene, refill, refillSrc, ++cycle);
    }
    disconnect(refill);
    state.counters["writes_per_cycle"] =
        benchmark::Counter(static_cast<double>(writes), benchmark::Counter::kAvgIterations);
    state.counters["pages_per_cycle"] =
        benchmark::Counter(static_cast<double>(pages), benchmark::Counter::kAvgIterations);
}

// The MQI calls exactly as the relay's tick makes them, for the engine's own cost beside them:
// the browse opens the source twice and ends its connection; the puts' connection opens the
// source again for the get. 2 MQCONN, 5 MQOPEN, 2 MQGET, 2 MQPUT, 2 MQCLOSE, 2 MQDISC. The
// argument is a sleep in milliseconds between the ticks, outside the timing: at 1, what waking
// from the relay's 1 ms timer costs the same calls (cold caches, a descheduled core).
void BM_TickMqiCalls(benchmark::State& state)
{
    const auto sleep = std::chrono::milliseconds(state.range(0));
    const Scene& made = scene(100, 10);
    std::string buffer(kRelayBuffer, '\0');
    std::string data = made.message;
    MQHCONN refill = otherConnection();
    MQHOBJ refillSrc = open(refill, "SRC", MQOO_OUTPUT);
    std::int64_t cycle = 0;
    MQLONG compCode = 0;
    MQLONG reason = 0;
    for (auto _ : state) {
        MQHCONN browse = connect();
        open(browse, "SRC", MQOO_BROWSE);
        MQHOBJ src = open(browse, "SRC", MQOO_BROWSE);
        MQMD browsed = MQMD_DEFAULT;
        get(browse, src, MQGMO_BROWSE_FIRST, buffer.data(), browsed);
        mqi.MQCLOSE(browse, &src, MQCO_NONE, &compCode, &reason);
        disconnect(browse);
        MQHCONN relay = connect();
        put(relay, open(relay, "T1", MQOO_OUTPUT), data);
        put(relay, open(relay, "T2", MQOO_OUTPUT), data);
        src = open(relay, "SRC", MQOO_INPUT_AS_Q_DEF);
        MQMD md = MQMD_DEFAULT;
        std::memcpy(md.MsgId, browsed.MsgId, sizeof md.MsgId);
        get(relay, src, MQGMO_WAIT | MQGMO_ACCEPT_TRUNCATED_MSG, buffer.data(), md);
        mqi.MQCLOSE(relay, &src, MQCO_NONE, &compCode, &reason);
        disconnect(relay);
        restore(state, made, refill, refillSrc, ++cycle);
        if (sleep.count() > 0) {
            state.PauseTiming();
            std::this_thread::sleep_for(sleep);
            state.ResumeTiming();
        }
    }
    disconnect(refill);
}

void BM_MqiCycle(benchmark::State& state)
{
    runCycles(state, scene(static_cast<std::size_t>(state.range(0)), 10));
}

void BM_MqiSyncpointCycle(benchmark::State& state)
{
    runCycles(state, scene(static_cast<std::size_t>(state.range(0)), 10), Syncpoint::Yes);
}

void BM_MqiCycleAtSourceDepth(benchmark::State& state)
{
    runCycles(state, scene(100, static_cast<int>(state.range(0))));
}

void BM_MqconnMqdisc(benchmark::State& state)
{
    scene(100, 10);
    MQHCONN first = otherConnection(); // the store is open: what follows is a reconnect's cost
    for (auto _ : state) {
        MQHCONN hconn = connect();
        disconnect(hconn);
    }
    disconnect(first);
}

// The first MQCONN+MQDISC of a process on an existing store: each iteration connects to a fresh
// copy of one, so it opens the file and prepares the statements.
void BM_FirstMqconnMqdisc(benchmark::State& state)
{
    const Scene& original = scene(100, 10);
    sqlite3* db = nullptr; // moves what the WAL holds into the file that is copied
    sqlite3_open(original.storePath.c_str(), &db);
    sqlite3_exec(db, "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    static int copy = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::string path = original.storePath + ".copy" + std::to_string(++copy);
        std::filesystem::copy_file(original.storePath, path);
        setenv("TWINFEED_QM_STORE", path.c_str(), 1);
        state.ResumeTiming();
        MQHCONN hconn = connect();
        disconnect(hconn);
    }
}

// A full browse of SRC, BROWSE_NEXT after BROWSE_NEXT to its end: per_message, the time per
// message browsed, stays the same at any depth.
void BM_FullBrowse(benchmark::State& state)
{
    const int depth = static_cast<int>(state.range(0));
    scene(100, depth);
    std::string buffer(kRelayBuffer, '\0');
    for (auto _ : state) {
        MQHCONN hconn = connect();
        MQHOBJ src = open(hconn, "SRC", MQOO_BROWSE);
        int browsed = 0;
        for (;; ++browsed) {
            MQMD md = MQMD_DEFAULT;
            MQGMO gmo = MQGMO_DEFAULT;
            gmo.Options = MQGMO_BROWSE_NEXT | MQGMO_ACCEPT_TRUNCATED_MSG;
            MQLONG dataLength = 0;
            MQLONG compCode = 0;
            MQLONG reason = 0;
            mqi.MQGET(hconn, src, &md, &gmo, kRelayBuffer, buffer.data(), &dataLength, &compCode,
                      &reason);
            if (reason == MQRC_NO_MSG_AVAILABLE)
                break;
            check(reason);
        }
        disconnect(hconn);
        if (browsed != depth)
            throw std::runtime_error("browsed " + std::to_string(browsed) + " of " +
                                     std::to_string(depth));
    }
    state.counters["per_message"] = benchmark::Counter(
        depth, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// The floors: the same work in bare SQLite statements, prepared once, with the queue manager's
// durability (WAL, synchronous=NORMAL, checkpoints on a WalCheckpointer's thread instead of in a
// commit): one read transaction for the browse, one write transaction per put, one for the
// removing get of the browsed message by its id.
// - Product: the store's own schema and checks: the queue manager's row read in each
//   transaction, the queue's row (depth, attributes) claimed by a put and released by a get,
//   the next message id, both message indexes.
// - Lean: the least a store needs for the same messages in the same order: one table, ordered by
//   its index, and nothing else.
enum class Shape { Product, Lean };

class Floor {
public:
    Floor(std::size_t size, Shape shape)
        : m_product(shape == Shape::Product),
          m_path((benchFolder() /
                  ("floor-" + std::to_string(size) + (m_product ? "-product" : "-lean") + ".db"))
                     .string()),
          m_checkpointer(m_path), m_descriptor(sizeof(MQMD), '\0'), m_data(size, 'x')
    {
        std::filesystem::remove(m_path);
        sqlite3_open(m_path.c_str(), &m_db);
        exec("PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL");
        if (m_product)
            exec("CREATE TABLE queue_manager(id INTEGER PRIMARY KEY, stopped INTEGER, epoch "
                 "INTEGER, last_message_id INTEGER);"
                 "INSERT INTO queue_manager VALUES (1, 0, 0, 0);"
                 "CREATE TABLE queues(id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT UNIQUE, "
                 "max_depth INTEGER, max_msg_length INTEGER, inhibit_put INTEGER, inhibit_get "
                 "INTEGER, def_priority INTEGER, def_persistence INTEGER, depth INTEGER);"
                 "INSERT INTO queues VALUES (1, 'SRC', 999999999, 4194304, 0, 0, 0, 0, 0), "
                 "(2, 'T1', 999999999, 4194304, 0, 0, 0, 0, 0), "
                 "(3, 'T2', 999999999, 4194304, 0, 0, 0, 0, 0);"
                 "CREATE TABLE messages(id INTEGER PRIMARY KEY, queue_id INTEGER, rank INTEGER, "
                 "msg_id BLOB, correl_id BLOB, persistent INTEGER, descriptor BLOB, data BLOB);"
                 "CREATE INDEX messages_in_order ON messages(queue_id, rank, id);"
                 "CREATE INDEX messages_by_msg_id ON messages(queue_id, msg_id, rank) "
                 "WHERE msg_id IS NOT NULL");
        else
            exec("CREATE TABLE messages(id INTEGER PRIMARY KEY, queue_id INTEGER, rank INTEGER, "
                 "descriptor BLOB, data BLOB);"
                 "CREATE INDEX messages_in_order ON messages(queue_id, rank, id)");
        m_begin = prepare("BEGIN");
        m_beginWrite = prepare("BEGIN IMMEDIATE");
        m_commit = prepare("COMMIT");
        m_first = prepare("SELECT id, descriptor, data FROM messages WHERE queue_id = ?1 "
                          "ORDER BY rank, id LIMIT 1");
        m_delete = prepare("DELETE FROM messages WHERE id = ?1");
        m_clear = prepare("DELETE FROM messages WHERE queue_id <> 1");
        if (m_product) {
            m_status = prepare("SELECT stopped, epoch FROM queue_manager WHERE id = 1");
            m_inhibitGet = prepare("SELECT inhibit_get FROM queues WHERE id = ?1");
            m_claim = prepare("UPDATE OR FAIL queues SET depth = depth + 1 WHERE id = ?1 "
                              "RETURNING max_depth, max_msg_length, inhibit_put, def_priority, "
                              "def_persistence, depth");
            m_nextId = prepare("SELECT max(coalesce((SELECT max(id) FROM messages), 0), "
                               "last_message_id) + 1 FROM queue_manager WHERE id = 1");
            m_insert = prepare("INSERT OR FAIL INTO messages(id, queue_id, rank, correl_id, "
                               "persistent, descriptor, data, msg_id) VALUES (?4, ?1, 9, "
                               "zeroblob(24), 0, ?2, ?3, NULL)");
            m_byGivenMsgId = prepare("SELECT id FROM messages INDEXED BY messages_by_msg_id "
                                     "WHERE queue_id = ?1 AND msg_id = ?2 ORDER BY rank, id "
                                     "LIMIT 1");
            m_byMadeMsgId = prepare("SELECT id, descriptor, data FROM messages WHERE id = ?1 "
                                    "AND queue_id = 1 AND msg_id IS NULL");
            m_keepLastId = prepare("UPDATE queue_manager SET last_message_id = ?1 WHERE id = 1 "
                                   "AND last_message_id < ?1 AND "
                                   "?1 > coalesce((SELECT max(id) FROM messages), 0)");
            m_release = prepare("UPDATE OR FAIL queues SET depth = depth - 1 WHERE id = ?1");
        } else {
            m_insert = prepare("INSERT INTO messages(queue_id, rank, descriptor, data) "
                               "VALUES (?1, 9, ?2, ?3)");
            m_byMadeMsgId =
                prepare("SELECT id, descriptor, data FROM messages WHERE id = ?1 AND queue_id = 1");
        }
        // As the store does: SQLite's automatic checkpoint replaced by the thread.
        sqlite3_wal_hook(
            m_db,
            [](void* floor, sqlite3* db, const char* name, int pages) {
                if (static_cast<Floor*>(floor)->m_checkpointer.committed(pages))
                    sqlite3_wal_checkpoint_v2(db, name, SQLITE_CHECKPOINT_PASSIVE, nullptr,
                                              nullptr);
                return SQLITE_OK;
            },
            this);
        for (int i = 0; i < 10; ++i)
            insert(1);
    }
    ~Floor()
    {
        sqlite3_wal_hook(m_db, nullptr, nullptr);
        for (sqlite3_stmt* statement :
             {m_begin, m_beginWrite, m_commit, m_first, m_insert, m_delete, m_clear, m_status,
              m_inhibitGet, m_claim, m_nextId, m_byGivenMsgId, m_byMadeMsgId, m_keepLastId,
              m_release})
            sqlite3_finalize(statement);
        sqlite3_close(m_db);
    }

    void cycle(char* buffer)
    {
        step(m_begin);
        checkQueue(1, m_inhibitGet);
        sqlite3_int64 id = first(buffer);
        step(m_commit);
        insert(2);
        insert(3);
        step(m_beginWrite);
        checkQueue(1, m_inhibitGet);
        if (m_product) { // the browsed MsgId was made by the queue manager: none given
            sqlite3_bind_blob(m_byGivenMsgId, 2, m_descriptor.data(), 24, SQLITE_STATIC);
            checkQueue(1, m_byGivenMsgId);
        }
        sqlite3_bind_int64(m_byMadeMsgId, 1, id);
        read(m_byMadeMsgId, buffer);
        sqlite3_bind_int64(m_delete, 1, id);
        step(m_delete);
        if (m_product) {
            sqlite3_bind_int64(m_keepLastId, 1, id);
            step(m_keepLastId);
            sqlite3_bind_int64(m_release, 1, 1);
            step(m_release);
        }
        step(m_commit);
    }
    void refill(std::int64_t cycle)
    {
        insert(1);
        if (cycle % kClearEvery == 0)
            step(m_clear);
    }

private:
    void exec(const char* sql) { sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr); }
    sqlite3_stmt* prepare(const char* sql)
    {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v3(m_db, sql, -1, SQLITE_PREPARE_PERSISTENT, &statement, nullptr) !=
            SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(m_db));
        return statement;
    }
    static void step(sqlite3_stmt* statement)
    {
        sqlite3_step(statement);
        sqlite3_reset(statement);
    }
    // The product's checks in each transaction: the queue manager's row, then the queue's.
    void checkQueue(int queue, sqlite3_stmt* statement)
    {
        if (!m_product)
            return;
        step(m_status);
        sqlite3_bind_int64(statement, 1, queue);
        step(statement);
    }
    sqlite3_int64 read(sqlite3_stmt* statement, char* buffer)
    {
        sqlite3_int64 id = 0;
        if (sqlite3_step(statement) == SQLITE_ROW) {
            id = sqlite3_column_int64(statement, 0);
            std::memcpy(buffer, sqlite3_column_blob(statement, 2),
                        sqlite3_column_bytes(statement, 2));
        }
        sqlite3_reset(statement);
        return id;
    }
    sqlite3_int64 first(char* buffer)
    {
        sqlite3_bind_int64(m_first, 1, 1);
        return read(m_first, buffer);
    }
    void insert(int queue)
    {
        step(m_beginWrite);
        if (m_product) {
            step(m_status);
            sqlite3_bind_int64(m_claim, 1, queue);
            step(m_claim);
            sqlite3_step(m_nextId);
            sqlite3_bind_int64(m_insert, 4, sqlite3_column_int64(m_nextId, 0));
            sqlite3_reset(m_nextId);
        }
        sqlite3_bind_int64(m_insert, 1, queue);
        sqlite3_bind_blob(m_insert, 2, m_descriptor.data(), static_cast<int>(m_descriptor.size()),
                          SQLITE_STATIC);
        sqlite3_bind_blob(m_insert, 3, m_data.data(), static_cast<int>(m_data.size()),
                          SQLITE_STATIC);
        step(m_insert);
        step(m_commit);
    }

    bool m_product;
    std::string m_path;
    qmgr::WalCheckpointer m_checkpointer;
    sqlite3* m_db = nullptr;
    sqlite3_stmt* m_begin = nullptr;
    sqlite3_stmt* m_beginWrite = nullptr;
    sqlite3_stmt* m_commit = nullptr;
    sqlite3_stmt* m_first = nullptr;
    sqlite3_stmt* m_insert = nullptr;
    sqlite3_stmt* m_delete = nullptr;
    sqlite3_stmt* m_clear = nullptr;
    sqlite3_stmt* m_status = nullptr;
    sqlite3_stmt* m_inhibitGet = nullptr;
    sqlite3_stmt* m_claim = nullptr;
    sqlite3_stmt* m_nextId = nullptr;
    sqlite3_stmt* m_byGivenMsgId = nullptr;
    sqlite3_stmt* m_byMadeMsgId = nullptr;
    sqlite3_stmt* m_keepLastId = nullptr;
    sqlite3_stmt* m_release = nullptr;
    std::string m_descriptor;
    std::string m_data;
};

void runFloor(benchmark::State& state, Shape shape)
{
    Floor floor(static_cast<std::size_t>(state.range(0)), shape);
    std::string buffer(kRelayBuffer, '\0');
    std::int64_t cycle = 0;
    for (auto _ : state) {
        floor.cycle(buffer.data());
        state.PauseTiming();
        floor.refill(++cycle);
        state.ResumeTiming();
    }
}

void BM_SqliteFloor(benchmark::State& state)
{
    runFloor(state, Shape::Product);
}

void BM_SqliteLeanFloor(benchmark::State& state)
{
    runFloor(state, Shape::Lean);
}

} // namespace

BENCHMARK(BM_MqiCycle)->Arg(100)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MqiSyncpointCycle)->Arg(100)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TickMqiCalls)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SqliteFloor)->Arg(100)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SqliteLeanFloor)->Arg(100)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MqconnMqdisc)->Unit(benchmark::kMicrosecond);
// Each iteration keeps a store open: a bounded count stays within the file descriptor limit.
BENCHMARK(BM_FirstMqconnMqdisc)->Iterations(200)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MqiCycleAtSourceDepth)->Arg(10)->Arg(100000)->Unit(benchmark::kMicrosecond);
// Filling a queue of a million messages takes a while; each browse of it is timed once.
BENCHMARK(BM_FullBrowse)
    ->Arg(1000)
    ->Arg(100000)
    ->Arg(1000000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    qmgr::configureSqliteForProgram(); // as the programs do
    sqlite3_auto_extension(reinterpret_cast<void (*)()>(&countWrites));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::filesystem::remove_all(benchFolder());
}
