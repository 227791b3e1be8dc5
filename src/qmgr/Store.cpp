// Opening a store from its parts, and its WAL checkpoints.

#include "qmgr/Store.h"

#include "qmgr/InputLock.h"
#include "qmgr/StoreCatalog.h"
#include "qmgr/StoreConnection.h"
#include "qmgr/StoreError.h"
#include "qmgr/StoreMessages.h"
#include "qmgr/StoreQueues.h"
#include "qmgr/StoreSchema.h"
#include "qmgr/WalCheckpointer.h"

#include <chrono>
#include <sqlite3.h>
#include <system_error>

namespace qmgr {

namespace {

// How long a process without connections waits before it checkpoints what it wrote.
constexpr std::chrono::milliseconds kIdleCheckpointDelay{500};

} // namespace

Store::Store(const std::string& path, StoreFile::Folder folder) : m_file(path, folder)
{
    // On failure the parts made so far are closed, the connection last.
    try {
        m_connection = std::make_unique<StoreConnection>(path);
        prepareSchema(*m_connection);
        m_lockFile = std::make_unique<LockFile>(path, m_file.mode());
        m_catalog = std::make_unique<StoreCatalog>(*m_connection, *m_lockFile);
        m_messages = std::make_unique<StoreMessages>(*m_connection, *m_catalog);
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
    // What the WAL still holds goes into the database now, also when other processes keep the
    // store open (closing the last connection would do it too). Nothing to copy costs nothing.
    sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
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

} // namespace qmgr
