// SPDX-License-Identifier: Apache-2.0
#include "qmgr/WalCheckpointer.h"

#include "platform/StaticThreads.h"

#include <sqlite3.h>

#include <new>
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
// When a checkpoint could not copy the whole WAL (a reader or a writer of the moment held some
// of it back), the next try: without it, a store that is no longer written to would keep its
// WAL uncopied until the next request.
constexpr std::chrono::milliseconds kRetry{50};

// The WAL's size in frames goes to `frames`; false when the checkpoint failed or left frames
// uncopied.
bool passive(sqlite3* db, int& frames)
{
    int copied = 0;
    return sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_PASSIVE, &frames, &copied) ==
               SQLITE_OK &&
           copied == frames;
}

// Whether the whole WAL was copied. A failure (SQLITE_BUSY while another connection recovers
// the WAL, say) is tried again a little later, and closing the store checkpoints too. With
// `truncate`, a complete copy ends with the WAL file cut to nothing.
bool checkpoint(sqlite3* db, bool truncate)
{
    // A connection opens the WAL with its first read; until then a checkpoint does nothing.
    int frames = 0;
    if (sqlite3_exec(db, "PRAGMA schema_version", nullptr, nullptr, nullptr) != SQLITE_OK)
        return false;
    bool complete = passive(db, frames);
    if (truncate && complete)
        return sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr,
                                         nullptr) == SQLITE_OK;
    if (frames < WalCheckpointer::kFinishPages)
        return complete;
    // Each round copies what was committed during the previous one: less each time, unless the
    // writers outpace the rounds, when waiting longer would only let the WAL grow.
    for (int round = 0, tail = frames; round < kMaxRounds; ++round) {
        int previous = frames;
        complete = passive(db, frames);
        int copied = frames - previous;
        if (copied <= kTailPages || copied >= tail)
            break;
        tail = copied;
    }
    if (frames >= WalCheckpointer::kFinishPages)
        complete = sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_RESTART, nullptr,
                                             nullptr) == SQLITE_OK;
    return complete;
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
    closeConnection();
}

void WalCheckpointer::closeConnection()
{
    std::lock_guard working(m_working);
    sqlite3_close(m_db);
    m_db = nullptr;
}

void WalCheckpointer::prepareFork()
{
    m_working.lock();
}

void WalCheckpointer::forkEnded()
{
    m_working.unlock();
}

// The thread may have held m_mutex, or waited on m_wake, when the process forked: both are made
// anew (their old state is left, not destroyed, as its thread is not here to release it).
void WalCheckpointer::leaveAfterFork()
{
    new (&m_mutex) std::mutex;
    new (&m_wake) std::condition_variable;
    if (m_thread.joinable())
        m_thread.detach(); // not running here
    if (m_db)
        sqlite3_db_config(m_db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    m_working.unlock();
    closeConnection();
}

bool WalCheckpointer::start() noexcept
{
    if (m_thread.joinable())
        return true;
    // The queue manager and its stores are static objects. In the MQI library on Windows, where
    // they cannot join a thread, the committing calls checkpoint, as without a thread.
    static const bool ownThreads = platform::staticsMayJoinThreads();
    if (!ownThreads)
        return false;
    try {
        // Waited for until it holds m_working: a thread still starting is not kept out of the
        // memory allocator by prepareFork(), and a process forked meanwhile could inherit an
        // allocator's lock held by a thread it does not have (AddressSanitizer's allocator does
        // not guard fork(); after the start, every allocation of the thread is under m_working).
        std::promise<void> started;
        std::future<void> running = started.get_future();
        m_thread = std::thread(&WalCheckpointer::run, this, std::move(started));
        running.wait();
        return true;
    } catch (const std::system_error&) {
        return false;
    }
}

bool WalCheckpointer::committed(int pages) noexcept
{
    // A checkpoint copies the WAL, but SQLite starts it afresh only when a writer begins just
    // after a complete one, which a busy writer seldom does: asking on every commit past the
    // size would copy the same few pages (and sync) again and again, every few milliseconds.
    if (pages < m_requestedAt)
        m_requestedAt = 0; // the WAL started afresh
    if (pages < m_requestedAt + kRequestPages)
        return false;
    const auto now = std::chrono::steady_clock::now();
    if (pages < m_requestedAt + kBusyRequestPages && m_lastRequest &&
        now - *m_lastRequest < kRequestInterval)
        return false;
    m_requestedAt = pages;
    m_lastRequest = now;
    return pages >= kLimitPages || !checkpointNow();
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
    m_idleRequested = true;
    if (!waiting)
        m_wake.notify_one(); // a thread already waiting for the due time need not wake early
}

void WalCheckpointer::run(std::promise<void> started)
{
    bool opened = false;
    {
        std::lock_guard working(m_working);
        std::promise<void>(std::move(started)).set_value(); // freed here, under m_working
        // Not SQLITE_OPEN_CREATE: the store exists as long as this object does.
        opened = sqlite3_open_v2(m_storePath.c_str(), &m_db, SQLITE_OPEN_READWRITE, nullptr) ==
                     SQLITE_OK &&
                 sqlite3_busy_timeout(m_db, kRestartWaitMs) == SQLITE_OK;
    }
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
        // Taken before the checkpoint runs, so that a request made meanwhile gets a round of its
        // own. An idle checkpoint not yet due stays asked for: only it truncates.
        const bool idleDue = m_idleDue && std::chrono::steady_clock::now() >= *m_idleDue;
        const bool truncate = idleDue && m_idleRequested;
        if (idleDue) {
            m_idleDue.reset();
            m_idleRequested = false;
        }
        m_now = false;
        lock.unlock();
        bool complete = false;
        if (opened) {
            std::lock_guard working(m_working);
            complete = checkpoint(m_db, truncate);
        }
        lock.lock();
        if (opened && !complete && !m_idleDue) {
            m_idleDue = std::chrono::steady_clock::now() + kRetry;
            m_idleRequested = truncate; // a truncation that failed is tried again
        }
        m_wake.wait_for(lock, kPause, [&] { return m_stopping; });
    }
}

} // namespace qmgr
