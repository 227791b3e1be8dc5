#include "qmgr/WalCheckpointer.h"

#include <sqlite3.h>

#include <system_error>

namespace qmgr {

WalCheckpointer::WalCheckpointer(std::string storePath) : m_storePath(std::move(storePath)) {}

WalCheckpointer::~WalCheckpointer()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_one();
    if (m_thread.joinable())
        m_thread.join();
}

bool WalCheckpointer::start() noexcept
{
    if (m_thread.joinable())
        return true;
    try {
        m_thread = std::thread(&WalCheckpointer::run, this);
        return true;
    } catch (const std::system_error&) {
        return false;
    }
}

bool WalCheckpointer::checkpointNow() noexcept
{
    std::lock_guard lock(m_mutex);
    if (m_now)
        return true;
    if (!start())
        return false;
    m_now = true;
    m_wake.notify_one();
    return true;
}

bool WalCheckpointer::checkpointWhenIdle(std::chrono::milliseconds delay) noexcept
{
    std::lock_guard lock(m_mutex);
    if (!start())
        return false;
    bool waiting = m_idleDue.has_value();
    m_idleDue = std::chrono::steady_clock::now() + delay;
    if (!waiting)
        m_wake.notify_one(); // a thread already waiting for the due time need not wake early
    return true;
}

void WalCheckpointer::run()
{
    sqlite3* db = nullptr;
    // Not SQLITE_OPEN_CREATE: the store exists as long as this object does. A connection opens
    // the WAL with its first read; until then a checkpoint through it does nothing.
    bool opened =
        sqlite3_open_v2(m_storePath.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK &&
        sqlite3_exec(db, "PRAGMA schema_version", nullptr, nullptr, nullptr) == SQLITE_OK;
    std::unique_lock lock(m_mutex);
    for (;;) {
        auto due = [&] {
            return m_now || (m_idleDue && std::chrono::steady_clock::now() >= *m_idleDue);
        };
        while (!m_stopping && !due()) {
            if (m_idleDue)
                m_wake.wait_until(lock, *m_idleDue);
            else
                m_wake.wait(lock);
        }
        if (m_stopping)
            break;
        m_now = false;
        m_idleDue.reset();
        lock.unlock();
        // A failure (SQLITE_BUSY while another connection recovers the WAL, say) changes
        // nothing: the next request tries again, and closing the store checkpoints too.
        if (opened)
            sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
        lock.lock();
    }
    lock.unlock();
    sqlite3_close(db);
}

} // namespace qmgr
