// SPDX-License-Identifier: Apache-2.0
// Opening the store's SQLite connection, and the statements that its transactions share.

#include "qmgr/StoreConnection.h"

#include "qmgr/StoreError.h"
#include "qmgr/WalFrameVfs.h"

#include <sqlite3.h>

namespace qmgr {

namespace {

constexpr int kBusyTimeoutMs = 10000;
// journal_size_limit: what SQLite leaves of the WAL file when it starts it afresh. 64 MiB, about
// the size past which the committing calls checkpoint themselves (WalCheckpointer::kLimitPages):
// only a WAL that grew past what the checkpoints keep up with is cut. A smaller limit would cut,
// and grow again, the WAL of a busy process many times a second. What is left when the store
// idles or closes is cut to nothing by the checkpoint then.
constexpr const char* kWalLimit = "PRAGMA journal_size_limit = 67108864";

} // namespace

void StoreConnection::Close::operator()(sqlite3* db) const noexcept
{
    sqlite3_close(db);
}

StoreConnection::Handle StoreConnection::open(const std::string& path)
{
    sqlite3* opened = nullptr;
    // NOMUTEX: the queue manager's mutex keeps each connection to one thread at a time, so
    // SQLite's own mutex around every call would be taken for nothing.
    int code = sqlite3_open_v2(path.c_str(), &opened, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX,
                               walFrameVfs());
    Handle db(opened); // closed also when the open failed
    check(opened, code);
    if (sqlite3_db_readonly(opened, "main") != 0)
        throw StoreError(SQLITE_READONLY, "opened read-only");
    check(opened, sqlite3_busy_timeout(opened, kBusyTimeoutMs));
    check(opened, sqlite3_exec(opened, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL",
                               nullptr, nullptr, nullptr));
    check(opened, sqlite3_exec(opened, kWalLimit, nullptr, nullptr, nullptr));
    return db;
}

StoreConnection::StoreConnection(const std::string& path)
    : m_db(open(path)), m_begin(handle(), "BEGIN IMMEDIATE"), m_beginRead(handle(), "BEGIN"),
      m_commit(handle(), "COMMIT"), m_rollback(handle(), "ROLLBACK"),
      m_dataVersion(handle(), "PRAGMA data_version")
{
}

std::int64_t StoreConnection::dataVersion()
{
    auto use = m_dataVersion.use();
    use.step();
    return use.integer(0);
}

void StoreConnection::leaveFilesAlone()
{
    sqlite3_db_config(handle(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
}

void StoreConnection::setSynchronous(Synchronous level)
{
    if (level == m_synchronous)
        return;
    // Not a prepared statement: SQLite applies this pragma when it compiles it.
    check(handle(), sqlite3_exec(handle(),
                                 level == Synchronous::Full ? "PRAGMA synchronous=FULL"
                                                            : "PRAGMA synchronous=NORMAL",
                                 nullptr, nullptr, nullptr));
    m_synchronous = level;
}

} // namespace qmgr
