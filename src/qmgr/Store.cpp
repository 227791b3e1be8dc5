// SPDX-License-Identifier: Apache-2.0
// Opening a store from its parts, and its WAL checkpoints.

#include "qmgr/Store.h"

#include "qmgr/LockFile.h"
#include "qmgr/StoreCatalog.h"
#include "qmgr/StoreConnection.h"
#include "qmgr/StoreError.h"
#include "qmgr/StoreMessages.h"
#include "qmgr/StoreQueues.h"
#include "qmgr/StoreSchema.h"
#include "qmgr/StoreUnitsOfWork.h"
#include "qmgr/WalCheckpointer.h"

#include <chrono>
#include <optional>
#include <sqlite3.h>
#include <string>
#include <system_error>

namespace qmgr {

namespace {

// How long a process without connections waits before it checkpoints what it wrote.
constexpr std::chrono::milliseconds kIdleCheckpointDelay{500};
// How long the checkpoint at the close waits for other processes' readers and writers before it
// leaves the WAL as it is.
constexpr int kClosingWaitMs = 100;

} // namespace

Store::Store(const std::string& path, StoreFile::Folder folder) : m_file(path, folder)
{
    // On failure the parts made so far are closed, the connection last.
    try {
        m_connection = std::make_unique<StoreConnection>(path);
        prepareSchema(*m_connection);
        m_lockFile = std::make_unique<LockFile>(path, m_file.mode());
        m_connection->recordWritersIn(*m_lockFile);
        m_catalog = std::make_unique<StoreCatalog>(*m_connection, *m_lockFile);
        m_unitsOfWork = std::make_unique<StoreUnitsOfWork>(*m_connection, *m_lockFile);
        m_messages = std::make_unique<StoreMessages>(*m_connection, *m_catalog, *m_unitsOfWork);
        m_queues = std::make_unique<StoreQueues>(*m_connection, *m_catalog, *m_messages);
        m_checkpointer = std::make_unique<WalCheckpointer>(path);
        // Replaces SQLite's automatic checkpoint on this connection.
        sqlite3_wal_hook(m_connection->handle(), &Store::walCommitted, this);
        m_file.noteOpened();
    } catch (const StoreError& error) {
        m_file.refuse(error.extendedCode(), error.systemErrno(), error.what());
    } catch (const std::system_error& error) {
        m_file.refuse(SQLITE_CANTOPEN, error.code().value(), error.what());
    }
}

Store::~Store()
{
    sqlite3* db = m_connection->handle();
    sqlite3_wal_hook(db, nullptr, nullptr);
    m_checkpointer.reset(); // waits for a checkpoint in progress
    // A process that only read leaves the WAL to those that wrote it: cut to nothing between the
    // commits of a process still writing, its next writes would have to take new blocks of the
    // file (a twinfeed-qm depth every moment would cost a busy relay a fifth of its time).
    if (m_inherited || !m_wrote)
        return;
    // What the WAL still holds goes into the database now, also when other processes keep the
    // store open (closing the last connection would do it too), and the WAL file is cut to
    // nothing unless another process is reading or writing. Nothing to copy costs nothing.
    sqlite3_busy_timeout(db, kClosingWaitMs);
    if (sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr) !=
        SQLITE_OK)
        sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
}

int Store::walCommitted(void* store, sqlite3* db, const char* name, int pages)
{
    auto* self = static_cast<Store*>(store);
    self->m_wrote = self->m_wroteSinceIdle = true;
    if (self->m_checkpointer->committed(pages))
        sqlite3_wal_checkpoint_v2(db, name, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
    return SQLITE_OK;
}

std::string Store::writeProblem(const StoreError& error)
{
    if (error.code() == SQLITE_BUSY) {
        std::optional<long long> writer = m_lockFile->writer();
        return writer ? "the store is locked by process " + std::to_string(*writer)
                      : "the store is locked by another process";
    }
    return m_file.lastingProblem(error.extendedCode(), error.systemErrno());
}

void Store::prepareFork()
{
    m_checkpointer->prepareFork();
}

void Store::forkEnded()
{
    m_checkpointer->forkEnded();
}

void Store::leaveAfterFork()
{
    m_inherited = true;
    m_unitsOfWork->leaveAfterFork();
    m_checkpointer->leaveAfterFork();
    m_connection->leaveFilesAlone();
}

void Store::idle()
{
    // Without a thread, the close of the store checkpoints.
    if (m_wroteSinceIdle)
        m_checkpointer->checkpointWhenIdle(kIdleCheckpointDelay);
    m_wroteSinceIdle = false;
}

} // namespace qmgr
