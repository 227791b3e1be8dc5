#include "qmgr/Store.h"

#include "qmgr/InputLock.h"
#include "qmgr/MessageRow.h"
#include "qmgr/Reasons.h"
#include "qmgr/Statement.h"
#include "qmgr/StoreError.h"
#include "qmgr/WalCheckpointer.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <sqlite3.h>

#ifdef _WIN32
#include <fstream>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace qmgr {

using namespace mq;

namespace {

constexpr MQLONG kNeedsDurable = -1;
constexpr int kBusyTimeoutMs = 10000;
// How long a process without connections waits before it checkpoints what it wrote.
constexpr std::chrono::milliseconds kIdleCheckpointDelay{500};

// The store's format, in PRAGMA user_version. 0: the first format, whose message ids came from
// AUTOINCREMENT and whose MsgIds were all indexed; a store in it is converted when opened.
constexpr int kSchemaVersion = 1;

// Message ids are never reused, and rise in put order: a new message takes one more than the
// highest id in the table or than last_message_id, the highest id ever removed from its top.
// A MsgId that the queue manager made encodes the message's id (msg_id is NULL then); only the
// MsgIds that putters gave are indexed.
constexpr const char* kMessagesTable = R"(
CREATE TABLE messages(
    id INTEGER PRIMARY KEY,
    queue_id INTEGER NOT NULL,
    rank INTEGER NOT NULL,
    msg_id BLOB,
    correl_id BLOB NOT NULL,
    persistent INTEGER NOT NULL,
    descriptor BLOB NOT NULL,
    data BLOB NOT NULL);
)";
constexpr const char* kMessageIndexes = R"(
CREATE INDEX messages_in_order ON messages(queue_id, rank, id);
CREATE INDEX messages_by_msg_id ON messages(queue_id, msg_id, rank) WHERE msg_id IS NOT NULL;
)";
constexpr const char* kOtherTables = R"(
CREATE TABLE queue_manager(
    id INTEGER PRIMARY KEY CHECK (id = 1),
    stopped INTEGER NOT NULL DEFAULT 0,
    epoch INTEGER NOT NULL DEFAULT 0,
    last_message_id INTEGER NOT NULL DEFAULT 0);
INSERT INTO queue_manager(id) VALUES (1);
CREATE TABLE queues(
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    name TEXT NOT NULL UNIQUE,
    max_depth INTEGER NOT NULL,
    max_msg_length INTEGER NOT NULL,
    inhibit_put INTEGER NOT NULL,
    inhibit_get INTEGER NOT NULL,
    def_priority INTEGER NOT NULL,
    def_persistence INTEGER NOT NULL,
    depth INTEGER NOT NULL DEFAULT 0);
)";
// From the first format: the messages keep their ids, MsgIds (all indexed, as given) and order.
constexpr const char* kFromFirstFormat = R"(
ALTER TABLE queue_manager ADD COLUMN last_message_id INTEGER NOT NULL DEFAULT 0;
UPDATE queue_manager SET last_message_id =
    coalesce((SELECT seq FROM sqlite_sequence WHERE name = 'messages'), 0);
ALTER TABLE messages RENAME TO first_format_messages;
DROP INDEX messages_in_order;
DROP INDEX messages_by_msg_id;
)";
constexpr const char* kFromFirstFormatMessages = R"(
INSERT INTO messages SELECT id, queue_id, rank, msg_id, correl_id, persistent, descriptor, data
    FROM first_format_messages;
DROP TABLE first_format_messages;
)";

constexpr const char* kSelectMessage =
    "SELECT id, rank, persistent, descriptor, data FROM messages ";
constexpr const char* kAfterCursor =
    "queue_id = ?1 AND (rank, id) > (?2, ?3) AND (?4 IS NULL OR correl_id = ?4) ";
constexpr const char* kInDeliveryOrder = "ORDER BY rank, id LIMIT 1";

constexpr const char* kQueueColumns =
    "name, max_depth, max_msg_length, inhibit_put, inhibit_get, def_priority, def_persistence, "
    "depth, id";

// Why the store at path cannot be used, for the operator.
std::string describe(const std::string& path, int code, int systemErrno, const std::string& detail)
{
    if (systemErrno == ENOSPC || (code & 0xff) == SQLITE_FULL)
        return "no space left for the store " + path;
    switch (code & 0xff) {
    case SQLITE_READONLY:
    case SQLITE_PERM: return "the store " + path + " is read-only";
    case SQLITE_NOTADB: return path + " is not a store";
    case SQLITE_CORRUPT: return "the store " + path + " is damaged";
    default: return "the store " + path + " cannot be opened: " + detail;
    }
}

[[noreturn]] void refuse(const std::string& path, int code, int systemErrno,
                         const std::string& detail = {})
{
    throw StoreError(code, describe(path, code, systemErrno, detail));
}

// Makes sure the store can be opened for reading and writing before SQLite opens it: SQLite
// would fall back to read-only, and make side files that stay read-only after the store's mode
// is mended. The folder is made owner-only (0700) when asked, the file owner read-write (0600).
// Returns the store file's mode, which its side files take too (SQLite gives its -wal and -shm
// files the mode of the database file).
unsigned prepareFile(const std::string& path, bool createFolder)
{
    namespace fs = std::filesystem;
    fs::path file(path);
    fs::path folder = file.parent_path();
    std::error_code error;
    if (!folder.empty() && !fs::exists(folder, error)) {
        if (!createFolder)
            throw StoreError(SQLITE_CANTOPEN, "the folder of the store " + path + " is missing");
        fs::create_directories(folder, error);
        if (error)
            refuse(path, SQLITE_CANTOPEN, error.value(), error.message());
        fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace, error);
    }
#ifdef _WIN32
    if (fs::is_directory(file, error))
        refuse(path, SQLITE_NOTADB, 0);
    // SQLite opens the store without creating it: an empty file is a new store.
    if (!std::ofstream(file, std::ios::binary | std::ios::app))
        refuse(path, SQLITE_CANTOPEN, 0, "it cannot be made or written");
    return 0600;
#else
    auto failed = [&](int code) {
        int number = errno;
        if (number == EACCES || number == EPERM || number == EROFS)
            refuse(path, SQLITE_READONLY, number);
        if (number == ENOENT)
            throw StoreError(SQLITE_CANTOPEN, "the folder of the store " + path + " is missing");
        if (number == EISDIR)
            refuse(path, SQLITE_NOTADB, number);
        refuse(path, code, number, std::strerror(number));
    };
    // SQLite makes its side files beside the store.
    std::string folderName = folder.empty() ? "." : folder.string();
    if (::faccessat(AT_FDCWD, folderName.c_str(), W_OK, AT_EACCESS) != 0 &&
        (errno == EACCES || errno == EROFS))
        throw StoreError(SQLITE_READONLY, "the folder of the store " + path + " is read-only");
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        failed(SQLITE_CANTOPEN);
    struct stat status = {};
    int statted = ::fstat(fd, &status);
    ::close(fd);
    if (statted != 0)
        failed(SQLITE_CANTOPEN);
    if (!S_ISREG(status.st_mode))
        refuse(path, SQLITE_NOTADB, 0);
    // Side files left read-only (by an earlier read-only open, say) would make SQLite open the
    // store read-only.
    for (const char* suffix : {"-wal", "-shm"}) {
        int side = ::open((path + suffix).c_str(), O_RDWR | O_CLOEXEC);
        if (side >= 0)
            ::close(side);
        else if (errno == EACCES || errno == EPERM || errno == EROFS)
            throw StoreError(SQLITE_READONLY,
                             "the side file " + path + suffix + " of the store is read-only");
        else if (errno != ENOENT)
            failed(SQLITE_CANTOPEN);
    }
    return status.st_mode & 0777;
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
// characters, then the message's id in the store (8 bytes, big-endian): unique within the store,
// and in put order.
constexpr char kIdPrefix[] = "AMQ TWINFEED    ";
constexpr std::size_t kIdPrefixLength = sizeof kIdPrefix - 1;

void generateId(MQBYTE (&id)[MQ_MSG_ID_LENGTH], std::int64_t messageId)
{
    std::memcpy(id, kIdPrefix, kIdPrefixLength);
    for (std::size_t i = 0; i < 8; ++i)
        id[kIdPrefixLength + i] =
            static_cast<MQBYTE>(static_cast<std::uint64_t>(messageId) >> (56 - 8 * i));
}

// The message id that a MsgId of generateId's making encodes; 0 for any other MsgId.
std::int64_t generatedMessageId(const MQBYTE* msgId)
{
    if (std::memcmp(msgId, kIdPrefix, kIdPrefixLength) != 0)
        return 0;
    std::uint64_t id = 0;
    for (std::size_t i = kIdPrefixLength; i < MQ_MSG_ID_LENGTH; ++i)
        id = (id << 8) | msgId[i];
    return id <= static_cast<std::uint64_t>(INT64_MAX) ? static_cast<std::int64_t>(id) : 0;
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
                             "epoch = epoch + ?1 WHERE id = 1"};
    Statement queueIds{db, "SELECT name, id FROM queues"};
    Statement queueByName{db,
                          std::string("SELECT ") + kQueueColumns + " FROM queues WHERE name = ?1"};
    Statement allQueues{db, std::string("SELECT ") + kQueueColumns + " FROM queues ORDER BY name"};
    // The hot statements change one row each and say OR FAIL: SQLite then needs no statement
    // journal (and its allocations) inside the transaction.
    // A put takes its place in the depth count first; a refused put rolls it back.
    Statement claimSlot{db, "UPDATE OR FAIL queues SET depth = depth + 1 WHERE id = ?1 RETURNING "
                            "max_depth, max_msg_length, inhibit_put, def_priority, "
                            "def_persistence, depth"};
    Statement nextMessageId{db, "SELECT max(coalesce((SELECT max(id) FROM messages), 0), "
                                "last_message_id) + 1 FROM queue_manager WHERE id = 1"};
    Statement insertMessage{db, "INSERT OR FAIL INTO messages(id, queue_id, rank, correl_id, "
                                "persistent, descriptor, data, msg_id) VALUES (?1, ?2, ?3, ?4, ?5, "
                                "?6, ?7, ?8)"};
    Statement inhibitGet{db, "SELECT inhibit_get FROM queues WHERE id = ?1"};
    // The first message after (?2, ?3) in delivery order, with the CorrelId ?4 unless it is NULL.
    Statement firstMessage{db, std::string(kSelectMessage) + "WHERE " + kAfterCursor +
                                   kInDeliveryOrder};
    // Selection by MsgId: the messages whose putters gave it (through the index, whose entries
    // end in rank, id: the delivery order), and the message whose id it encodes (?5) if the
    // queue manager made its MsgId.
    Statement firstMessageByGivenMsgId{
        db, std::string(kSelectMessage) + "INDEXED BY messages_by_msg_id WHERE " + kAfterCursor +
                "AND msg_id = ?5 " + kInDeliveryOrder};
    Statement messageByMadeMsgId{db, std::string(kSelectMessage) + "WHERE id = ?5 AND " +
                                         kAfterCursor + "AND msg_id IS NULL"};
    Statement deleteMessage{db, "DELETE FROM messages WHERE id = ?1"};
    // After the removal of the message ?1: kept when it was the highest, so that its id is not
    // given again. Changes nothing (and writes nothing) otherwise.
    Statement keepLastMessageId{db, "UPDATE queue_manager SET last_message_id = ?1 WHERE id = 1 "
                                    "AND last_message_id < ?1 AND "
                                    "?1 > coalesce((SELECT max(id) FROM messages), 0)"};
    // Before removing many messages.
    Statement keepHighestMessageId{db, "UPDATE queue_manager SET last_message_id = "
                                       "max(last_message_id, coalesce((SELECT max(id) FROM "
                                       "messages), 0)) WHERE id = 1"};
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

Store::Store(const std::string& path, bool createFolder) : m_path(path)
{
    unsigned mode = prepareFile(path, createFolder);
    int code = sqlite3_open_v2(path.c_str(), &m_db, SQLITE_OPEN_READWRITE, nullptr);
    try {
        check(m_db, code);
        if (sqlite3_db_readonly(m_db, "main") != 0)
            throw StoreError(SQLITE_READONLY, "opened read-only");
        check(m_db, sqlite3_busy_timeout(m_db, kBusyTimeoutMs));
        check(m_db, sqlite3_exec(m_db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL",
                                 nullptr, nullptr, nullptr));
        openSchema();
        m_sql = std::make_unique<Statements>(m_db);
        m_lockFile = std::make_unique<LockFile>(path, mode);
        m_checkpointer = std::make_unique<WalCheckpointer>(path);
        // Replaces SQLite's automatic checkpoint on this connection.
        sqlite3_wal_hook(m_db, &Store::walCommitted, this);
        m_file = fileIdentity(path);
        m_fileCheckedAt = std::chrono::steady_clock::now();
    } catch (const StoreError& error) {
        int systemErrno = sqlite3_system_errno(m_db);
        close();
        refuse(path, error.sqliteCode(), systemErrno, error.what());
    } catch (const std::system_error& error) {
        close();
        refuse(path, SQLITE_CANTOPEN, error.code().value(), error.what());
    } catch (...) {
        close();
        throw;
    }
}

void Store::close() noexcept
{
    m_checkpointer.reset(); // waits for a checkpoint in progress
    m_sql.reset();
    sqlite3_close(m_db);
    m_db = nullptr;
}

void Store::openSchema()
{
    auto exec = [&](const char* sql) {
        check(m_db, sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr));
    };
    auto integer = [&](const char* sql) {
        Statement statement(m_db, sql);
        auto row = statement.use();
        row.step();
        return row.integer(0);
    };
    if (integer("PRAGMA user_version") == kSchemaVersion)
        return;
    exec("BEGIN IMMEDIATE");
    try {
        std::int64_t version = integer("PRAGMA user_version");
        if (version == 0) {
            std::int64_t ours = integer("SELECT count(*) FROM sqlite_schema WHERE type = 'table' "
                                        "AND name IN ('queue_manager', 'queues', 'messages')");
            std::int64_t tables = integer("SELECT count(*) FROM sqlite_schema");
            if (ours == 3) {
                exec(kFromFirstFormat);
                exec(kMessagesTable);
                exec(kFromFirstFormatMessages);
                exec(kMessageIndexes);
            } else if (tables == 0) {
                exec(kOtherTables);
                exec(kMessagesTable);
                exec(kMessageIndexes);
            } else {
                throw StoreError(SQLITE_NOTADB, "tables of another kind");
            }
            exec("PRAGMA user_version = 1");
        } else if (version != kSchemaVersion) {
            throw StoreError(SQLITE_CANTOPEN, "made by a later version of Twinfeed");
        }
        exec("COMMIT");
    } catch (...) {
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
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
    close();
}

std::optional<Store::FileIdentity> Store::fileIdentity(const std::string& path)
{
#ifdef _WIN32
    (void)path; // an open file cannot be deleted or replaced there
    return std::nullopt;
#else
    struct stat status = {};
    if (::stat(path.c_str(), &status) != 0)
        return std::nullopt;
    return FileIdentity{static_cast<std::uint64_t>(status.st_dev),
                        static_cast<std::uint64_t>(status.st_ino)};
#endif
}

bool Store::fileReplaced()
{
    auto now = std::chrono::steady_clock::now();
    if (now - m_fileCheckedAt < kFileCheckInterval)
        return false;
    m_fileCheckedAt = now;
    return fileIdentity(m_path) != m_file;
}

int Store::walCommitted(void* store, sqlite3* db, const char* name, int pages)
{
    auto* self = static_cast<Store*>(store);
    self->m_wroteSinceIdle = true;
    if (self->m_checkpointer->committed(pages))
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

void Store::refreshCatalog()
{
    // The count is read before the catalog: a change counted meanwhile reads it again next time.
    std::optional<std::uint64_t> changes = m_lockFile->changes();
    if (changes) {
        if (m_catalogRead && *changes == m_catalogChanges)
            return;
        if (*changes & 1) // odd: left so by a killed process, or a change in progress
            changes = m_lockFile->settle().value_or(*changes);
    } else if (std::int64_t version = dataVersion(); m_catalogRead && version == m_catalogVersion) {
        return;
    } else {
        m_catalogVersion = version;
    }
    ReadTransaction read(*this);
    {
        auto row = m_sql->status.use();
        row.step();
        m_status = {row.integer(0) != 0, row.integer(1)};
    }
    m_queueIds.clear();
    auto row = m_sql->queueIds.use();
    while (row.step())
        m_queueIds.emplace(std::string(static_cast<const char*>(row.blob(0)), row.blobSize(0)),
                           row.integer(1));
    // Read during a change, it may miss that change: it is read again on the next call.
    m_catalogRead = !changes || !(*changes & 1);
    m_catalogChanges = changes.value_or(0);
}

template <class Change> auto Store::counted(Change change)
{
    m_lockFile->beginChange();
    struct End {
        Store& store;
        ~End()
        {
            store.m_lockFile->endChange();
            store.m_catalogRead = false; // data_version does not count this connection's commits
        }
    } end{*this};
    return change();
}

Store::Status Store::status()
{
    refreshCatalog();
    return m_status;
}

MQLONG Store::checkRunning(std::int64_t epoch)
{
    Status now = status();
    return now.stopped || now.epoch != epoch ? MQRC_CONNECTION_BROKEN : MQRC_NONE;
}

MQLONG Store::checkRunningNow(std::int64_t epoch)
{
    auto row = m_sql->status.use();
    row.step();
    Status now = {row.integer(0) != 0, row.integer(1)};
    // A change the count missed (made by a process that could not map it) shows here.
    if (now != m_status)
        m_catalogRead = false;
    return now.stopped || now.epoch != epoch ? MQRC_CONNECTION_BROKEN : MQRC_NONE;
}

std::optional<std::int64_t> Store::queueId(std::string_view name)
{
    refreshCatalog();
    auto found = m_queueIds.find(name);
    if (found == m_queueIds.end())
        return std::nullopt;
    return found->second;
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
    counted([&] { m_sql->setStopped.use(std::int64_t{stopped}).run(); });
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
        if (MQLONG broken = checkRunningNow(request.epoch))
            return broken;
        MQLONG reason = MQRC_NONE;
        {
            auto queue = m_sql->claimSlot.use(queueId);
            if (!queue.step()) {
                m_catalogRead = false;
                return MQRC_UNKNOWN_OBJECT_NAME;
            }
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

        std::int64_t id = 0;
        {
            auto next = m_sql->nextMessageId.use();
            next.step();
            id = next.integer(0);
        }
        static constexpr MQBYTE kNone[MQ_MSG_ID_LENGTH] = {};
        bool madeMsgId = request.newMsgId || std::memcmp(md.MsgId, kNone, MQ_MSG_ID_LENGTH) == 0;
        if (madeMsgId)
            generateId(md.MsgId, id);
        if (request.newCorrelId)
            generateId(md.CorrelId, id);

        auto insert = m_sql->insertMessage.use(
            id, queueId, std::int64_t{MQPRI_MAX - std::min(md.Priority, MQPRI_MAX)},
            Blob{md.CorrelId, MQ_CORREL_ID_LENGTH},
            std::int64_t{md.Persistence == MQPER_PERSISTENT}, Blob{&md, sizeof md},
            Blob{request.data, static_cast<std::size_t>(request.length)});
        if (madeMsgId)
            insert.bind(8, nullptr); // the id encodes it
        else
            insert.bind(8, Blob{md.MsgId, MQ_MSG_ID_LENGTH});
        insert.run();
        return reason;
    });
}

MQLONG Store::get(std::int64_t queueId, const GetRequest& request, GetResult& result)
{
    auto body = [&](bool durable) -> MQLONG {
        if (MQLONG broken = checkRunningNow(request.epoch))
            return broken;
        {
            auto queue = m_sql->inhibitGet.use(queueId);
            if (!queue.step()) {
                m_catalogRead = false;
                return MQRC_UNKNOWN_OBJECT_NAME;
            }
            if (queue.integer(0) != MQQA_GET_ALLOWED)
                return MQRC_GET_INHIBITED;
        }
        auto select = [&](Statement& statement) {
            auto use = statement.use(queueId, request.after.rank, request.after.id);
            bindSelector(use, 4, request.correlId);
            return use;
        };
        std::optional<Statement::Use> found;
        if (!request.msgId) {
            found.emplace(select(m_sql->firstMessage));
            if (!found->step())
                found.reset();
        } else {
            // The first in delivery order of the message whose id the MsgId encodes and of
            // those whose putters gave it.
            found.emplace(select(m_sql->firstMessageByGivenMsgId));
            found->bind(5, Blob{request.msgId, MQ_MSG_ID_LENGTH});
            if (!found->step())
                found.reset();
            if (std::int64_t id = generatedMessageId(request.msgId)) {
                auto made = select(m_sql->messageByMadeMsgId);
                made.bind(5, id);
                if (made.step() && (!found || std::pair(made.integer(1), made.integer(0)) <
                                                  std::pair(found->integer(1), found->integer(0))))
                    found.emplace(std::move(made));
            }
        }
        if (!found)
            return MQRC_NO_MSG_AVAILABLE;
        Statement::Use& message = *found;
        if (!request.browse && message.integer(2) != 0 && !durable)
            return kNeedsDurable;

        MQLONG reason = decodeMessageRow(
            Blob{message.blob(3), static_cast<std::size_t>(message.blobSize(3))},
            Blob{message.blob(4), static_cast<std::size_t>(message.blobSize(4))}, request.buffer,
            request.bufferLength, request.acceptTruncated, result.md, result.dataLength);
        if (reason == MQRC_TRUNCATED_MSG_FAILED)
            return reason; // stays where it is; the cursor does not move
        result.position = {message.integer(1), message.integer(0)};
        found.reset();
        if (!request.browse) {
            m_sql->deleteMessage.use(result.position.id).run();
            m_sql->keepLastMessageId.use(result.position.id).run();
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
    return counted([&] {
        runWithAttributes(m_sql->defineQueue, name, attributes);
        return sqlite3_changes(m_db) ? MQRC_NONE : MQRC_OBJECT_ALREADY_EXISTS;
    });
}

MQLONG Store::alterQueue(std::string_view name, const QueueAttributes& attributes)
{
    return counted([&] {
        runWithAttributes(m_sql->alterQueue, name, attributes);
        return sqlite3_changes(m_db) ? MQRC_NONE : MQRC_UNKNOWN_OBJECT_NAME;
    });
}

MQLONG Store::deleteQueue(std::string_view name, bool purge)
{
    return counted([&] {
        return write(false, [&](bool) -> MQLONG {
            std::int64_t id = 0;
            std::optional<QueueInfo> info = queue(name, &id);
            if (!info)
                return MQRC_UNKNOWN_OBJECT_NAME;
            if (info->depth > 0 && !purge)
                return MQRC_OBJECT_IN_USE;
            m_sql->keepHighestMessageId.use().run();
            m_sql->deleteMessages.use(id).run();
            m_sql->deleteQueue.use(id).run();
            return MQRC_NONE;
        });
    });
}

MQLONG Store::clearQueue(std::string_view name, std::int64_t& removed)
{
    return write(false, [&](bool) -> MQLONG {
        std::int64_t id = 0;
        if (!queue(name, &id))
            return MQRC_UNKNOWN_OBJECT_NAME;
        m_sql->keepHighestMessageId.use().run();
        m_sql->deleteMessages.use(id).run();
        removed = sqlite3_changes64(m_db);
        m_sql->resetDepth.use(id).run();
        return MQRC_NONE;
    });
}

} // namespace qmgr
