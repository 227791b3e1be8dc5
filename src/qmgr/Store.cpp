#include "qmgr/Store.h"

#include "qmgr/Reasons.h"
#include "qmgr/Statement.h"
#include "qmgr/StoreError.h"
#include "qmgr/WalCheckpointer.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <sqlite3.h>

#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>
#endif

namespace qmgr {

using namespace mq;

namespace {

constexpr MQLONG kNeedsDurable = -1;
constexpr int kBusyTimeoutMs = 10000;
// How long a process without connections waits before it checkpoints what it wrote.
constexpr std::chrono::milliseconds kIdleCheckpointDelay{500};

constexpr const char* kSchema = R"(
CREATE TABLE IF NOT EXISTS queue_manager(
    id INTEGER PRIMARY KEY CHECK (id = 1),
    stopped INTEGER NOT NULL DEFAULT 0,
    epoch INTEGER NOT NULL DEFAULT 0);
INSERT OR IGNORE INTO queue_manager(id) VALUES (1);
CREATE TABLE IF NOT EXISTS queues(
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    name TEXT NOT NULL UNIQUE,
    max_depth INTEGER NOT NULL,
    max_msg_length INTEGER NOT NULL,
    inhibit_put INTEGER NOT NULL,
    inhibit_get INTEGER NOT NULL,
    def_priority INTEGER NOT NULL,
    def_persistence INTEGER NOT NULL,
    depth INTEGER NOT NULL DEFAULT 0);
CREATE TABLE IF NOT EXISTS messages(
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    queue_id INTEGER NOT NULL,
    rank INTEGER NOT NULL,
    msg_id BLOB NOT NULL,
    correl_id BLOB NOT NULL,
    persistent INTEGER NOT NULL,
    descriptor BLOB NOT NULL,
    data BLOB NOT NULL);
CREATE INDEX IF NOT EXISTS messages_in_order ON messages(queue_id, rank, id);
CREATE INDEX IF NOT EXISTS messages_by_msg_id ON messages(queue_id, msg_id, rank);
)";

constexpr const char* kFirstMessage =
    "SELECT id, rank, persistent, descriptor, data FROM messages WHERE queue_id = ?1 "
    "AND (rank, id) > (?2, ?3) AND (?4 IS NULL OR correl_id = ?4) ";
constexpr const char* kInDeliveryOrder = "ORDER BY rank, id LIMIT 1";

constexpr const char* kQueueColumns =
    "name, max_depth, max_msg_length, inhibit_put, inhibit_get, def_priority, def_persistence, "
    "depth, id";

// Folders created owner-only (0700), the file owner read-write (0600); SQLite gives its -wal and
// -shm files the permissions of the database file.
void prepareFile(const std::string& path)
{
    namespace fs = std::filesystem;
    fs::path file(path);
    fs::path folder = file.parent_path();
    if (!folder.empty() && !fs::exists(folder)) {
        fs::create_directories(folder);
        fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace);
    }
#ifndef _WIN32
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd >= 0)
        ::close(fd);
#endif
}

QueueInfo readQueue(const Statement::Use& row)
{
    QueueInfo info;
    info.name.assign(static_cast<const char*>(row.blob(0)), row.blobSize(0));
    info.attributes.maxQDepth = static_cast<MQLONG>(row.integer(1));
    info.attributes.maxMsgLength = static_cast<MQLONG>(row.integer(2));
    info.attributes.inhibitPut = static_cast<MQLONG>(row.integer(3));
    info.attributes.inhibitGet = static_cast<MQLONG>(row.integer(4));
    info.attributes.defPriority = static_cast<MQLONG>(row.integer(5));
    info.attributes.defPersistence = static_cast<MQLONG>(row.integer(6));
    info.depth = row.integer(7);
    return info;
}

// Runs a statement whose parameters are a queue name and its attributes.
void runWithAttributes(Statement& statement, std::string_view name,
                       const QueueAttributes& attributes)
{
    statement
        .use(name, std::int64_t{attributes.maxQDepth}, std::int64_t{attributes.maxMsgLength},
             std::int64_t{attributes.inhibitPut}, std::int64_t{attributes.inhibitGet},
             std::int64_t{attributes.defPriority}, std::int64_t{attributes.defPersistence})
        .run();
}

// MsgId (and CorrelId when asked for): "AMQ ", the queue manager name in 12 blank-padded
// characters, then the store's message sequence number (8 bytes, big-endian): unique within
// the store, and in put order.
void generateId(MQBYTE (&id)[MQ_MSG_ID_LENGTH], std::int64_t sequence)
{
    static constexpr char kPrefix[] = "AMQ TWINFEED    ";
    std::memcpy(id, kPrefix, 16);
    for (int i = 0; i < 8; ++i)
        id[16 + i] = static_cast<MQBYTE>(static_cast<std::uint64_t>(sequence) >> (56 - 8 * i));
}

// Binds a MsgId or CorrelId to select by; NULL matches any.
void bindSelector(Statement::Use& use, int index, const MQBYTE* id)
{
    if (id)
        use.bind(index, Blob{id, MQ_MSG_ID_LENGTH});
    else
        use.bind(index, nullptr);
}

} // namespace

struct Store::Statements {
    explicit Statements(sqlite3* connection) : db(connection) {}
    sqlite3* db;
    Statement begin{db, "BEGIN IMMEDIATE"};
    Statement beginRead{db, "BEGIN"};
    Statement commit{db, "COMMIT"};
    Statement rollback{db, "ROLLBACK"};
    Statement dataVersion{db, "PRAGMA data_version"};
    Statement status{db, "SELECT stopped, epoch FROM queue_manager WHERE id = 1"};
    Statement setStopped{db, "UPDATE queue_manager SET stopped = ?1, "
                             "epoch = epoch + ?1 WHERE id = 1 RETURNING stopped, epoch"};
    Statement queueByName{db,
                          std::string("SELECT ") + kQueueColumns + " FROM queues WHERE name = ?1"};
    Statement allQueues{db, std::string("SELECT ") + kQueueColumns + " FROM queues ORDER BY name"};
    // The hot statements change one row each and say OR FAIL: SQLite then needs no statement
    // journal (and its allocations) inside the transaction.
    // A put takes its place in the depth count first; a refused put rolls it back.
    Statement claimSlot{db, "UPDATE OR FAIL queues SET depth = depth + 1 WHERE id = ?1 RETURNING "
                            "max_depth, max_msg_length, inhibit_put, def_priority, "
                            "def_persistence, depth"};
    Statement lastSequence{db, "SELECT seq FROM sqlite_sequence WHERE name = 'messages'"};
    Statement insertMessage{db,
                            "INSERT OR FAIL INTO messages(id, queue_id, rank, msg_id, correl_id, "
                            "persistent, descriptor, data) VALUES (?1, ?2, ?3, ?4, ?5, ?6, "
                            "?7, ?8)"};
    Statement inhibitGet{db, "SELECT inhibit_get FROM queues WHERE id = ?1"};
    // The first message after (?2, ?3) in delivery order, with the CorrelId ?4 unless it is NULL.
    // Selection by MsgId has a statement of its own, so that SQLite searches messages_by_msg_id
    // (whose entries end in rank, id: the delivery order) instead of walking the queue.
    Statement firstMessage{db, std::string(kFirstMessage) + kInDeliveryOrder};
    Statement firstMessageByMsgId{db, std::string(kFirstMessage) + "AND msg_id = ?5 " +
                                          kInDeliveryOrder};
    Statement deleteMessage{db, "DELETE FROM messages WHERE id = ?1"};
    Statement releaseSlot{db, "UPDATE OR FAIL queues SET depth = depth - 1 WHERE id = ?1"};
    Statement defineQueue{db, "INSERT OR IGNORE INTO queues(name, max_depth, max_msg_length, "
                              "inhibit_put, inhibit_get, def_priority, def_persistence) "
                              "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)"};
    Statement alterQueue{db, "UPDATE queues SET max_depth = ?2, max_msg_length = ?3, "
                             "inhibit_put = ?4, inhibit_get = ?5, def_priority = ?6, "
                             "def_persistence = ?7 WHERE name = ?1"};
    Statement deleteMessages{db, "DELETE FROM messages WHERE queue_id = ?1"};
    Statement deleteQueue{db, "DELETE FROM queues WHERE id = ?1"};
    Statement resetDepth{db, "UPDATE queues SET depth = 0 WHERE id = ?1"};
};

Store::Store(const std::string& path)
{
    prepareFile(path);
    int code =
        sqlite3_open_v2(path.c_str(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    try {
        check(m_db, code);
        check(m_db, sqlite3_busy_timeout(m_db, kBusyTimeoutMs));
        check(m_db, sqlite3_exec(m_db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL",
                                 nullptr, nullptr, nullptr));
        check(m_db, sqlite3_exec(m_db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr));
        code = sqlite3_exec(m_db, kSchema, nullptr, nullptr, nullptr);
        sqlite3_exec(m_db, code == SQLITE_OK ? "COMMIT" : "ROLLBACK", nullptr, nullptr, nullptr);
        check(m_db, code);
        m_sql = std::make_unique<Statements>(m_db);
        m_checkpointer = std::make_unique<WalCheckpointer>(path);
        // Replaces SQLite's automatic checkpoint on this connection.
        sqlite3_wal_hook(m_db, &Store::walCommitted, this);
    } catch (...) {
        m_sql.reset();
        sqlite3_close(m_db);
        throw;
    }
}

Store::~Store()
{
    sqlite3_wal_hook(m_db, nullptr, nullptr);
    m_checkpointer.reset(); // waits for a checkpoint in progress
    // What the WAL still holds goes into the database now, also when other processes keep the
    // store open (closing the last connection would do it too). Nothing to copy costs nothing.
    sqlite3_wal_checkpoint_v2(m_db, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
    m_sql.reset();
    sqlite3_close(m_db);
}

int Store::walCommitted(void* store, sqlite3* db, const char* name, int pages)
{
    auto* self = static_cast<Store*>(store);
    self->m_wroteSinceIdle = true;
    // The committing call checkpoints itself, as SQLite's automatic checkpoint would, only when
    // the thread cannot run or falls behind, so that the WAL stays bounded.
    if (pages >= WalCheckpointer::kLimitPages ||
        (pages >= WalCheckpointer::kRequestPages && !self->m_checkpointer->checkpointNow()))
        sqlite3_wal_checkpoint_v2(db, name, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
    return SQLITE_OK;
}

void Store::idle()
{
    // Without a thread, the close of the store checkpoints.
    if (m_wroteSinceIdle)
        m_checkpointer->checkpointWhenIdle(kIdleCheckpointDelay);
    m_wroteSinceIdle = false;
}

std::int64_t Store::dataVersion()
{
    auto use = m_sql->dataVersion.use();
    use.step();
    return use.integer(0);
}

Store::Status Store::status()
{
    if (std::int64_t version = dataVersion(); version != m_statusVersion) {
        m_statusVersion = version;
        auto row = m_sql->status.use();
        row.step();
        m_status = {row.integer(0) != 0, row.integer(1)};
    }
    return m_status;
}

MQLONG Store::checkRunning(std::int64_t epoch)
{
    Status now = status();
    return now.stopped || now.epoch != epoch ? MQRC_CONNECTION_BROKEN : MQRC_NONE;
}

Store::ReadTransaction::ReadTransaction(Store& store) : m_store(store)
{
    if (sqlite3_get_autocommit(store.m_db)) {
        store.m_sql->beginRead.use().run();
        m_began = true;
    }
}

Store::ReadTransaction::~ReadTransaction()
{
    if (!m_began || sqlite3_get_autocommit(m_store.m_db))
        return;
    try {
        m_store.m_sql->commit.use().run();
    } catch (const StoreError&) {
        // Ending a read cannot lose anything; a transaction left open shows in the next call.
    }
}

void Store::setStopped(bool stopped)
{
    auto row = m_sql->setStopped.use(std::int64_t{stopped});
    row.step();
    m_status = {row.integer(0) != 0, row.integer(1)};
}

std::optional<QueueInfo> Store::queue(std::string_view name, std::int64_t* id)
{
    auto row = m_sql->queueByName.use(name);
    if (!row.step())
        return std::nullopt;
    if (id)
        *id = row.integer(8);
    return readQueue(row);
}

std::vector<QueueInfo> Store::queues()
{
    std::vector<QueueInfo> result;
    auto row = m_sql->allQueues.use();
    while (row.step())
        result.push_back(readQueue(row));
    return result;
}

void Store::setSynchronous(bool full)
{
    if (full == m_synchronousFull)
        return;
    // Not a prepared statement: SQLite applies this pragma when it compiles it.
    check(m_db, sqlite3_exec(m_db, full ? "PRAGMA synchronous=FULL" : "PRAGMA synchronous=NORMAL",
                             nullptr, nullptr, nullptr));
    m_synchronousFull = full;
}

void Store::rollback()
{
    if (!sqlite3_get_autocommit(m_db))
        m_sql->rollback.use().run();
}

template <class Body> MQLONG Store::write(bool durable, Body body)
{
    for (;;) {
        setSynchronous(durable);
        m_sql->begin.use().run();
        try {
            MQLONG reason = body(durable);
            if (reason == kNeedsDurable) {
                rollback();
                durable = true;
                continue;
            }
            if (succeeded(reason))
                m_sql->commit.use().run();
            else
                rollback();
            return reason;
        } catch (...) {
            rollback();
            throw;
        }
    }
}

MQLONG Store::put(std::int64_t queueId, PutRequest& request)
{
    MQMD& md = request.md;
    return write(md.Persistence == MQPER_PERSISTENT, [&](bool durable) -> MQLONG {
        if (MQLONG broken = checkRunning(request.epoch))
            return broken;
        MQLONG reason = MQRC_NONE;
        {
            auto queue = m_sql->claimSlot.use(queueId);
            if (!queue.step())
                return MQRC_UNKNOWN_OBJECT_NAME;
            if (queue.integer(2) != MQQA_PUT_ALLOWED)
                return MQRC_PUT_INHIBITED;
            if (request.length > queue.integer(1))
                return MQRC_MSG_TOO_BIG_FOR_Q;
            if (queue.integer(5) > queue.integer(0))
                return MQRC_Q_FULL;
            if (md.Priority == MQPRI_PRIORITY_AS_Q_DEF)
                md.Priority = static_cast<MQLONG>(queue.integer(3));
            if (md.Persistence == MQPER_PERSISTENCE_AS_Q_DEF)
                md.Persistence = static_cast<MQLONG>(queue.integer(4));
        }
        if (md.Persistence == MQPER_PERSISTENT && !durable)
            return kNeedsDurable;
        if (md.Priority > MQPRI_MAX)
            reason = MQRC_PRIORITY_EXCEEDS_MAXIMUM; // queued at MQPRI_MAX, the descriptor keeps it

        std::int64_t sequence = 1;
        {
            auto last = m_sql->lastSequence.use();
            if (last.step())
                sequence = last.integer(0) + 1;
        }
        static constexpr MQBYTE kNone[MQ_MSG_ID_LENGTH] = {};
        if (request.newMsgId || std::memcmp(md.MsgId, kNone, MQ_MSG_ID_LENGTH) == 0)
            generateId(md.MsgId, sequence);
        if (request.newCorrelId)
            generateId(md.CorrelId, sequence);

        m_sql->insertMessage
            .use(sequence, queueId, std::int64_t{MQPRI_MAX - std::min(md.Priority, MQPRI_MAX)},
                 Blob{md.MsgId, MQ_MSG_ID_LENGTH}, Blob{md.CorrelId, MQ_CORREL_ID_LENGTH},
                 std::int64_t{md.Persistence == MQPER_PERSISTENT}, Blob{&md, sizeof md},
                 Blob{request.data, static_cast<std::size_t>(request.length)})
            .run();
        return reason;
    });
}

MQLONG Store::get(std::int64_t queueId, const GetRequest& request, GetResult& result)
{
    auto body = [&](bool durable) -> MQLONG {
        if (MQLONG broken = checkRunning(request.epoch))
            return broken;
        {
            auto queue = m_sql->inhibitGet.use(queueId);
            if (!queue.step())
                return MQRC_UNKNOWN_OBJECT_NAME;
            if (queue.integer(0) != MQQA_GET_ALLOWED)
                return MQRC_GET_INHIBITED;
        }
        Statement& select = request.msgId ? m_sql->firstMessageByMsgId : m_sql->firstMessage;
        auto message = select.use(queueId, request.after.rank, request.after.id);
        bindSelector(message, 4, request.correlId);
        if (request.msgId)
            message.bind(5, Blob{request.msgId, MQ_MSG_ID_LENGTH});
        if (!message.step())
            return MQRC_NO_MSG_AVAILABLE;
        if (!request.browse && message.integer(2) != 0 && !durable)
            return kNeedsDurable;

        if (message.blobSize(3) != static_cast<int>(sizeof(MQMD)))
            throw StoreError(SQLITE_CORRUPT, "message descriptor of the wrong size");
        std::memcpy(&result.md, message.blob(3), sizeof(MQMD));
        result.dataLength = message.blobSize(4);
        std::size_t copied =
            static_cast<std::size_t>(std::min(result.dataLength, request.bufferLength));
        if (copied > 0)
            std::memcpy(request.buffer, message.blob(4), copied);

        MQLONG reason = MQRC_NONE;
        if (result.dataLength > request.bufferLength) {
            if (!request.acceptTruncated)
                return MQRC_TRUNCATED_MSG_FAILED; // stays where it is; the cursor does not move
            reason = MQRC_TRUNCATED_MSG_ACCEPTED;
        }
        result.position = {message.integer(1), message.integer(0)};
        if (!request.browse) {
            m_sql->deleteMessage.use(result.position.id).run();
            m_sql->releaseSlot.use(queueId).run();
        }
        return reason;
    };
    if (!request.browse)
        return write(false, body);
    ReadTransaction read(*this);
    return body(false);
}

MQLONG Store::defineQueue(std::string_view name, const QueueAttributes& attributes)
{
    runWithAttributes(m_sql->defineQueue, name, attributes);
    return sqlite3_changes(m_db) ? MQRC_NONE : MQRC_OBJECT_ALREADY_EXISTS;
}

MQLONG Store::alterQueue(std::string_view name, const QueueAttributes& attributes)
{
    runWithAttributes(m_sql->alterQueue, name, attributes);
    return sqlite3_changes(m_db) ? MQRC_NONE : MQRC_UNKNOWN_OBJECT_NAME;
}

MQLONG Store::deleteQueue(std::string_view name, bool purge)
{
    return write(false, [&](bool) -> MQLONG {
        std::int64_t id = 0;
        std::optional<QueueInfo> info = queue(name, &id);
        if (!info)
            return MQRC_UNKNOWN_OBJECT_NAME;
        if (info->depth > 0 && !purge)
            return MQRC_OBJECT_IN_USE;
        m_sql->deleteMessages.use(id).run();
        m_sql->deleteQueue.use(id).run();
        return MQRC_NONE;
    });
}

MQLONG Store::clearQueue(std::string_view name, std::int64_t& removed)
{
    return write(false, [&](bool) -> MQLONG {
        std::int64_t id = 0;
        if (!queue(name, &id))
            return MQRC_UNKNOWN_OBJECT_NAME;
        m_sql->deleteMessages.use(id).run();
        removed = sqlite3_changes64(m_db);
        m_sql->resetDepth.use(id).run();
        return MQRC_NONE;
    });
}

} // namespace qmgr
