// The units of work's rows and their owners' locks.

#include "qmgr/StoreUnitsOfWork.h"

#include "qmgr/LockFile.h"
#include "qmgr/StoreConnection.h"
#include "qmgr/UnitOfWork.h"

#include <algorithm>
#include <sqlite3.h>
#include <stdexcept>

namespace qmgr {

StoreUnitsOfWork::StoreUnitsOfWork(StoreConnection& connection, LockFile& lockFile)
    : m_connection(connection), m_lockFile(lockFile),
      m_insert(connection.handle(), "INSERT INTO units_of_work DEFAULT VALUES"),
      m_delete(connection.handle(), "DELETE FROM units_of_work WHERE id = ?1"),
      m_select(connection.handle(), "SELECT id FROM units_of_work")
{
}

void StoreUnitsOfWork::enter(UnitOfWork& work)
{
    if (work.m_entered)
        return;
    // A row written by a transaction that was rolled back (to run again) is gone: a new one.
    work.m_lock.release();
    m_insert.use().run();
    const std::int64_t id = sqlite3_last_insert_rowid(m_connection.handle());
    // No other process has seen this id: the lock is free.
    if (!work.m_lock.acquire(m_lockFile, LockFile::unitOfWorkByte(id), ByteLock::Mode::Exclusive))
        throw std::runtime_error("the lock of a new unit of work is held");
    work.m_id = id;
}

void StoreUnitsOfWork::entered(UnitOfWork& work, bool committed)
{
    if (work.m_entered || work.m_id == 0)
        return;
    if (committed) {
        work.m_entered = true;
    } else {
        work.m_lock.release();
        work.m_id = 0;
    }
}

void StoreUnitsOfWork::remove(std::int64_t id)
{
    m_delete.use(id).run();
}

bool StoreUnitsOfWork::foundAbandoned()
{
    auto row = m_select.use();
    while (row.step()) {
        const std::int64_t id = row.integer(0);
        if (std::find(m_abandonedIds.begin(), m_abandonedIds.end(), id) != m_abandonedIds.end())
            continue;
        ByteLock lock;
        if (!lock.acquire(m_lockFile, LockFile::unitOfWorkByte(id), ByteLock::Mode::Exclusive))
            continue; // its owner lives (this process's own units of work too)
        m_abandonedIds.push_back(id);
        m_abandonedLocks.push_back(std::move(lock));
    }
    return !m_abandonedIds.empty();
}

void StoreUnitsOfWork::releaseAbandoned()
{
    m_abandonedIds.clear();
    m_abandonedLocks.clear();
}

void StoreUnitsOfWork::leaveAfterFork()
{
    for (ByteLock& lock : m_abandonedLocks)
        lock.abandon();
    releaseAbandoned();
}

std::vector<std::int64_t> StoreUnitsOfWork::all()
{
    std::vector<std::int64_t> ids;
    auto row = m_select.use();
    while (row.step())
        ids.push_back(row.integer(0));
    return ids;
}

} // namespace qmgr
