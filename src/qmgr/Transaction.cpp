// SPDX-License-Identifier: Apache-2.0
// The store's transactions: how they begin, with their durability, and how they end.

#include "qmgr/Transaction.h"

#include "qmgr/LockFile.h"
#include "qmgr/StoreConnection.h"

#include <sqlite3.h>

namespace qmgr {

Transaction::Transaction(StoreConnection& connection, Kind kind)
    : m_connection(connection), m_kind(kind)
{
    if (kind == Kind::Read) {
        if (!sqlite3_get_autocommit(connection.handle()))
            return; // joins the transaction already open
        connection.m_beginRead.use().run();
    } else {
        connection.setSynchronous(kind == Kind::DurableWrite
                                      ? StoreConnection::Synchronous::Full
                                      : StoreConnection::Synchronous::Normal);
        if (kind == Kind::WriteWhenNeeded) {
            connection.m_beginRead.use().run();
        } else {
            connection.m_begin.use().run();
            aboutToWrite();
        }
    }
    m_changesBefore = sqlite3_total_changes64(connection.handle());
    m_open = true;
}

void Transaction::aboutToWrite() noexcept
{
    if (m_connection.m_writers && !m_recorded)
        m_connection.m_writers->beginWrite();
    m_recorded = true;
}

bool isBusy(const StoreError& error)
{
    return error.code() == SQLITE_BUSY;
}

Transaction::~Transaction()
{
    try {
        rollback();
    } catch (...) {
        // Left open, the transaction shows in the next call, whose BEGIN fails.
    }
}

// SQLite may have ended the transaction itself (a failed statement rolls it back): what is no
// longer open is not ended again.
void Transaction::commit()
{
    if (!m_open)
        return;
    const bool wrote = sqlite3_txn_state(m_connection.handle(), nullptr) == SQLITE_TXN_WRITE;
    if (!sqlite3_get_autocommit(m_connection.handle()))
        m_connection.m_commit.use().run();
    m_open = false;
    if (wrote)
        ++m_connection.m_committedWrites;
    // Waiting consumers look for messages again: only after a commit that changed a row.
    if (m_connection.m_writers && sqlite3_total_changes64(m_connection.handle()) != m_changesBefore)
        m_connection.m_writers->noteWrite();
    endWrite();
}

void Transaction::rollback()
{
    if (!m_open)
        return;
    m_open = false;
    endWrite();
    if (!sqlite3_get_autocommit(m_connection.handle()))
        m_connection.m_rollback.use().run();
}

void Transaction::endWrite() noexcept
{
    if (m_recorded && m_connection.m_writers)
        m_connection.m_writers->endWrite();
    m_recorded = false;
}

} // namespace qmgr
