// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "qmgr/StoreFile.h"

#include <memory>
#include <string>

struct sqlite3;

namespace qmgr {

class LockFile;
class StoreCatalog;
class StoreError;
class StoreConnection;
class StoreMessages;
class StoreQueues;
class StoreUnitsOfWork;
class WalCheckpointer;

// One SQLite store file, opened: the queue definitions, the messages with their descriptors, the
// units of work that hold messages, and the queue manager's running state, each a part of its
// own. One instance per file and process,
// used under the queue manager's mutex; several processes share the file through SQLite's WAL
// locking and the LockFile beside it.
//
// Checkpoints: SQLite's automatic checkpoint would copy the WAL into the database inside the
// commit that passes its size limit, stalling that MQI call for milliseconds. Instead a
// WalCheckpointer runs them on a thread of its own: when a commit leaves the WAL past a size
// limit, and when the process has had no connection to the store for a moment; closing the
// store (at the end of the process) checkpoints too. Only a WAL far past the limit (the thread
// falls behind) makes a committing call checkpoint, as SQLite would. The checkpoints of a
// process that has had no connection for a moment, and the one at its end, truncate the WAL
// file, and SQLite cuts it to journal_size_limit whenever it starts it afresh: a busy time
// leaves no WAL larger than that behind.
//
// The parts throw StoreError on an SQLite failure.
class Store {
public:
    // Opens the store at path, made when the file does not exist (its folder too with
    // Folder::Create). Throws StoreError, whose text says why, when the store cannot be opened
    // for reading and writing (it is never opened read-only).
    Store(const std::string& path, StoreFile::Folder folder);
    ~Store();
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;

    StoreFile& file() { return m_file; }
    StoreConnection& connection() { return *m_connection; }
    LockFile& lockFile() { return *m_lockFile; }
    StoreCatalog& catalog() { return *m_catalog; }
    StoreUnitsOfWork& unitsOfWork() { return *m_unitsOfWork; }
    StoreMessages& messages() { return *m_messages; }
    StoreQueues& queues() { return *m_queues; }

    // The process has no MQI connection left to this store.
    void idle();

    // Why a write failed, for the operator, when it is for a cause that lasts until someone acts
    // (no space left, the store read-only, another process holding its write lock); empty for
    // other failures.
    std::string writeProblem(const StoreError& error);

    // Around fork(), in the process that forks (see WalCheckpointer).
    void prepareFork();
    void forkEnded();
    // In the process made by fork(), before the store is destroyed: the parent's locks and files
    // are left as they are.
    void leaveAfterFork();

private:
    static int walCommitted(void* store, sqlite3* db, const char* name, int pages);

    StoreFile m_file;
    std::unique_ptr<LockFile> m_lockFile; // closed after the connection
    std::unique_ptr<StoreConnection> m_connection;
    std::unique_ptr<StoreCatalog> m_catalog;
    std::unique_ptr<StoreUnitsOfWork> m_unitsOfWork;
    std::unique_ptr<StoreMessages> m_messages;
    std::unique_ptr<StoreQueues> m_queues;
    std::unique_ptr<WalCheckpointer> m_checkpointer;
    bool m_wrote = false;
    bool m_wroteSinceIdle = false;
    bool m_inherited = false; // left after fork()
};

} // namespace qmgr
