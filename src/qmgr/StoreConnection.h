// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "qmgr/Statement.h"

#include <cstdint>
#include <memory>
#include <string>

struct sqlite3;

namespace qmgr {

class LockFile;

// The SQLite connection of one store: opened for reading and writing, in WAL mode, with a busy
// timeout. Its transactions are Transaction objects. Used by one thread at a time.
class StoreConnection {
public:
    // Throws StoreError when the file cannot be opened, or only for reading.
    explicit StoreConnection(const std::string& path);
    StoreConnection(const StoreConnection&) = delete;
    StoreConnection& operator=(const StoreConnection&) = delete;

    sqlite3* handle() const { return m_db.get(); }
    // Changes whenever another connection (of any process) commits to the store.
    std::int64_t dataVersion();
    // The write transactions this connection has committed.
    std::uint64_t committedWrites() const { return m_committedWrites; }
    // Where its write transactions record this process as the one holding the write lock.
    void recordWritersIn(LockFile& lockFile) { m_writers = &lockFile; }
    // In a process made by fork(): closing the connection leaves the store's files to the
    // parent's connection, as they are (no checkpoint, nothing removed).
    void leaveFilesAlone();

private:
    friend class Transaction;

    struct Close {
        void operator()(sqlite3* db) const noexcept;
    };
    using Handle = std::unique_ptr<sqlite3, Close>;
    static Handle open(const std::string& path);

    enum class Synchronous { Normal, Full };
    void setSynchronous(Synchronous level);

    Handle m_db; // closed after the statements are finalised
    Statement m_begin;
    Statement m_beginRead;
    Statement m_commit;
    Statement m_rollback;
    Statement m_dataVersion;
    Synchronous m_synchronous = Synchronous::Normal;
    std::uint64_t m_committedWrites = 0;
    LockFile* m_writers = nullptr;
};

} // namespace qmgr
