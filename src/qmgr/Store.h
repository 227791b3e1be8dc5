#pragma once

#include "qmgr/QueueAdmin.h"

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;

namespace qmgr {

class LockFile;
class WalCheckpointer;

// A place in a queue's delivery order: messages are ordered by rank (MQPRI_MAX minus the queued
// priority), then by arrival (id). The default value lies before the first message.
struct Cursor {
    std::int64_t rank = -1;
    std::int64_t id = 0;
};

struct PutRequest {
    std::int64_t epoch = 0;         // the connection's: a stop since then breaks the call
    mq::MQMD md = mq::MQMD_DEFAULT; // in: the descriptor to store; out: as stored
    bool newMsgId = false;
    bool newCorrelId = false;
    const void* data = nullptr;
    mq::MQLONG length = 0;
};

struct GetRequest {
    std::int64_t epoch = 0; // the connection's: a stop since then breaks the call
    bool browse = false;
    Cursor after;                         // the first matching message after this one is taken
    const mq::MQBYTE* msgId = nullptr;    // nullptr: any
    const mq::MQBYTE* correlId = nullptr; // nullptr: any
    bool acceptTruncated = false;
    mq::MQLONG bufferLength = 0;
    void* buffer = nullptr;
};

struct GetResult {
    mq::MQMD md = mq::MQMD_DEFAULT;
    mq::MQLONG dataLength = 0;
    Cursor position; // the message returned
};

// One SQLite store file: the queue definitions, the messages with their descriptors, and the
// queue manager's running state. One instance per file and process, used under the queue
// manager's mutex; several processes share the file through SQLite's WAL locking.
//
// Durability: transactions run with synchronous=NORMAL, which in WAL mode survives the kill of
// any process; a transaction that stores or removes a persistent message runs with
// synchronous=FULL, so that it also survives a power loss.
//
// Checkpoints: SQLite's automatic checkpoint would copy the WAL into the database inside the
// commit that passes its size limit, stalling that MQI call for milliseconds. Instead a
// WalCheckpointer runs them on a thread of its own: when a commit leaves the WAL past a size
// limit, and when the process has had no connection to the store for a moment; closing the
// store (at the end of the process) checkpoints too. Only a WAL far past the limit (the thread
// falls behind) makes a committing call checkpoint, as SQLite would.
//
// What MQCONN, MQOPEN, MQCLOSE and MQDISC check (the queue manager's state, the queues' ids) is
// kept in memory and read again only after a change by any process: the LockFile's change
// counter tells, at the cost of reading one shared word instead of a transaction.
//
// Every method throws StoreError on an SQLite failure.
class Store {
public:
    // Opens the store at path, made when the file does not exist; its folder too when
    // createFolder is set. Throws StoreError, whose text says why, when the store cannot be
    // opened for reading and writing (it is never opened read-only).
    Store(const std::string& path, bool createFolder);
    ~Store();
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;

    struct Status {
        bool stopped = false;
        std::int64_t epoch = 0; // counts the stops: a connection made before a stop is broken
        bool operator==(const Status&) const = default;
    };
    Status status();
    // MQRC_CONNECTION_BROKEN when the queue manager is stopped, or has been since epoch.
    mq::MQLONG checkRunning(std::int64_t epoch);
    // The id of the queue of that name, if it is defined.
    std::optional<std::int64_t> queueId(std::string_view name);

    LockFile& lockFile() { return *m_lockFile; }
    const std::string& path() const { return m_path; }

    // How often fileReplaced() looks at the path. The relay connects twice a tick and makes a
    // few calls per message: a stat on each would add syscalls to every message relayed, while
    // one a second costs nothing measurable and still notices within a second.
    static constexpr std::chrono::milliseconds kFileCheckInterval{1000};
    // True when the file at the path is no longer the one this store holds open (its device and
    // inode differ, or it is gone): it was deleted or replaced, and what is put there now never
    // reaches this store. Looks once per kFileCheckInterval at most, false in between. Never true
    // on Windows, where an open file cannot be deleted.
    bool fileReplaced();

    // Groups the reads of one call in one read transaction: one round of file locking instead of
    // one per statement. Never held across a wait, so that the reads see later commits.
    class ReadTransaction {
    public:
        explicit ReadTransaction(Store& store);
        ~ReadTransaction();
        ReadTransaction(const ReadTransaction&) = delete;
        ReadTransaction& operator=(const ReadTransaction&) = delete;

    private:
        Store& m_store;
        bool m_began = false;
    };

    // Changes whenever another connection (of any process) commits to the store.
    std::int64_t dataVersion();

    // Read from the store, with the queue's depth.
    std::optional<QueueInfo> queue(std::string_view name, std::int64_t* id = nullptr);
    std::vector<QueueInfo> queues();

    // Each checks first that the queue manager still runs for the request's epoch.
    mq::MQLONG put(std::int64_t queueId, PutRequest& request);
    mq::MQLONG get(std::int64_t queueId, const GetRequest& request, GetResult& result);

    mq::MQLONG defineQueue(std::string_view name, const QueueAttributes& attributes);
    mq::MQLONG alterQueue(std::string_view name, const QueueAttributes& attributes);
    mq::MQLONG deleteQueue(std::string_view name, bool purge);
    mq::MQLONG clearQueue(std::string_view name, std::int64_t& removed);
    void setStopped(bool stopped);

    // The process has no MQI connection left to this store.
    void idle();

private:
    // Runs body (MQLONG(bool durable)) in a BEGIN IMMEDIATE transaction: committed when the
    // reason is not a failure, rolled back otherwise. A body that finds it touches a persistent
    // message while not durable returns kNeedsDurable and runs again with synchronous=FULL.
    template <class Body> mq::MQLONG write(bool durable, Body body);
    void setSynchronous(bool full);
    void rollback();
    static int walCommitted(void* store, sqlite3* db, const char* name, int pages);
    void openSchema();
    void close() noexcept;
    // Reads the state and the queues' ids again when some process changed them.
    void refreshCatalog();
    // Runs a change of definitions or state so that every process sees it, also when this one is
    // killed between its commit and its count.
    template <class Change> auto counted(Change change);
    // Inside a transaction: from the store itself, as a write must see a stop.
    mq::MQLONG checkRunningNow(std::int64_t epoch);

    struct Statements;
    struct FileIdentity {
        std::uint64_t device = 0;
        std::uint64_t inode = 0;
        bool operator==(const FileIdentity&) const = default;
    };
    static std::optional<FileIdentity> fileIdentity(const std::string& path);

    std::string m_path;
    std::optional<FileIdentity> m_file; // of the file opened at the path
    std::chrono::steady_clock::time_point m_fileCheckedAt;
    sqlite3* m_db = nullptr;
    std::unique_ptr<Statements> m_sql;
    std::unique_ptr<LockFile> m_lockFile;
    std::unique_ptr<WalCheckpointer> m_checkpointer;
    bool m_wroteSinceIdle = false;
    bool m_synchronousFull = false;

    // The catalog: what connect, open, close and disconnect check.
    bool m_catalogRead = false;
    std::uint64_t m_catalogChanges = 0; // the LockFile's count when it was read
    std::int64_t m_catalogVersion = -1; // else the data_version when it was read
    Status m_status;
    std::map<std::string, std::int64_t, std::less<>> m_queueIds;
};

} // namespace qmgr
