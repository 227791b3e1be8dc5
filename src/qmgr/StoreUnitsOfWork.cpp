// SPDX-License-Identifier: Apache-2.0
// The units of work's ids, found through their messages, and their owners' locks.

#include "qmgr/StoreUnitsOfWork.h"

#include "platform/ProcessIdentity.h"
#include "qmgr/LockFile.h"
#include "qmgr/StoreConnection.h"
#include "qmgr/UnitOfWork.h"

#include <algorithm>
#include <chrono>

namespace qmgr {

namespace {

// Ids are random, from 2^47 (SQLite keeps each in 8 bytes, as the messages table expects) and
// below 2^62 (their bytes of the lock file lie beyond any queue's): one taken by two processes at
// once would be refused to the second by its lock, and one of a unit of work that holds messages
// is never taken.
constexpr std::int64_t kLowestId = std::int64_t{1} << 47;
constexpr std::int64_t kIds = (std::int64_t{1} << 62) - kLowestId;

std::uint64_t seed()
{
    std::random_device device;
    return (std::uint64_t{device()} << 32) ^ device() ^
           static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
           (static_cast<std::uint64_t>(platform::processId()) << 20);
}

} // namespace

StoreUnitsOfWork::StoreUnitsOfWork(StoreConnection& connection, LockFile& lockFile)
    : m_lockFile(lockFile),
      m_holds(connection.handle(), "SELECT 1 FROM messages WHERE unit_of_work = ?1 LIMIT 1"),
      m_next(connection.handle(), "SELECT unit_of_work FROM messages WHERE unit_of_work > ?1 "
                                  "ORDER BY unit_of_work LIMIT 1"),
      m_random(seed())
{
}

std::int64_t StoreUnitsOfWork::next(std::int64_t after)
{
    auto row = m_next.use(after);
    return row.step() ? row.integer(0) : 0;
}

void StoreUnitsOfWork::enter(UnitOfWork& work)
{
    if (work.m_entered)
        return;
    // An id taken by a transaction that was rolled back (to run again) is given up.
    work.m_lock.release();
    work.m_live.reset();
    for (;;) {
        const std::int64_t id = kLowestId + static_cast<std::int64_t>(m_random() % kIds);
        if (m_holds.use(id).step())
            continue;
        if (work.m_lock.acquire(m_lockFile, LockFile::unitOfWorkByte(id),
                                ByteLock::Mode::Exclusive)) {
            work.m_id = id;
            work.m_live = std::make_shared<char>();
            std::erase_if(m_own, [](const Own& own) { return own.live.expired(); });
            m_own.push_back({id, work.m_live});
            return;
        }
    }
}

void StoreUnitsOfWork::entered(UnitOfWork& work, bool committed)
{
    if (work.m_entered || work.m_id == 0)
        return;
    if (committed) {
        work.m_entered = true;
    } else {
        work.m_lock.release();
        work.m_live.reset();
        work.m_id = 0;
    }
}

bool StoreUnitsOfWork::ownLive(std::int64_t id) const
{
    return std::any_of(m_own.begin(), m_own.end(),
                       [&](const Own& own) { return own.id == id && !own.live.expired(); });
}

bool StoreUnitsOfWork::foundAbandoned()
{
    for (std::int64_t id = next(0); id != 0; id = next(id)) {
        if (ownLive(id) ||
            std::find(m_abandonedIds.begin(), m_abandonedIds.end(), id) != m_abandonedIds.end())
            continue;
        ByteLock lock;
        if (!lock.acquire(m_lockFile, LockFile::unitOfWorkByte(id), ByteLock::Mode::Exclusive))
            continue; // its owner lives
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
    m_own.clear(); // the parent's: their UnitOfWork objects are abandoned too
}

std::vector<std::int64_t> StoreUnitsOfWork::all()
{
    std::vector<std::int64_t> ids;
    for (std::int64_t id = next(0); id != 0; id = next(id))
        ids.push_back(id);
    return ids;
}

} // namespace qmgr
