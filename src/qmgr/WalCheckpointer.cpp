#include "qmgr/WalCheckpointer.h"

#include <sqlite3.h>

#include <system_error>

namespace qmgr {

namespace {

// What a finishing checkpoint leaves to its RESTART step, and how many PASSIVE rounds it spends
// getting there at most.
constexpr int kTailPages = 100;
constexpr int kMaxRounds = 8;
// How long the RESTART step waits for the writer and the readers of the moment before it gives
// up (the next request tries again).
constexpr int kRestartWaitMs = 100;
// The pause after each checkpoint: a writer that begins while the whole WAL is copied starts it
// afresh, and a checkpoint running right away would hold that moment off.
constexpr std::chrono::milliseconds kPause{5};

bool passive(sqlite3* db, int& frames)
{
    return sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_PASSIVE, &frames, nullptr) ==
           SQLITE_OK;
}

// A failure (SQLITE_BUSY while another connection recovers the WAL, say) changes nothing: the
// next request tries again, and closing the store checkpoints too.
void checkpoint(sqlite3* db)
{
    // A connection opens the WAL with its first read; until then a checkpoint does nothing.
    int frames = 0;
    if (sqlite3_exec(db, "PRAGMA schema_version", nullptr, nullptr, nullptr) != SQLITE_OK ||
        !passive(db, frames) || frames < WalCheckpointer::kFinishPages)
        return;
    // Each round copies what was committed during the previous one: less each time, unless the
    // writers outpace the rounds, when waiting longer would only let the WAL grow.
    for (int round = 0, tail = frames; round < kMaxRounds; ++round) {
        int previous = frames;
        if (!passive(db, frames))
            return;
        int copied = frames - previous;
        if (copied <= kTailPages || copied >= tail)
            break;
        tail = copied;
    }
    if (frames >= WalCheckpointer::kFinishPages)
        sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_RESTART, nullptr, nullptr);
}

} // namespace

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

void WalCheckpointer::checkpointWhenIdle(std::chrono::milliseconds delay) noexcept
{
    std::lock_guard lock(m_mutex);
    if (!start())
        return;
    bool waiting = m_idleDue.has_value();
    m_idleDue = std::chrono::steady_clock::now() + delay;
    if (!waiting)
        m_wake.notify_one(); // a thread already waiting for the due time need not wake early
}

void WalCheckpointer::run()
{
    sqlite3* db = nullptr;
    // Not SQLITE_OPEN_CREATE: the store exists as long as this object does.
    bool opened =
        sqlite3_open_v2(m_storePath.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK &&
        sqlite3_busy_timeout(db, kRestartWaitMs) == SQLITE_OK;
    auto due = [&] {
        return m_now || (m_idleDue && std::chrono::steady_clock::now() >= *m_idleDue);
    };
    std::unique_lock lock(m_mutex);
    for (;;) {
        while (!m_stopping && !due()) {
            if (m_idleDue)
                m_wake.wait_until(lock, *m_idleDue);
            else
                m_wake.wait(lock);
        }
        if (m_stopping)
            break;
        m_idleDue.reset();
        lock.unlock();
        if (opened)
            checkpoint(db);
        lock.lock();
        m_wake.wait_for(lock, kPause, [&] { return m_stopping; });
        m_now = false; // a commit that leaves the WAL past its limit asks again
    }
    lock.unlock();
    sqlite3_close(db);
}

} // namespace qmgr
