// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

struct sqlite3;

namespace qmgr {

// Checkpoints a store's WAL on a thread of its own, through an SQLite connection of its own, so
// that MQI calls do not wait while it copies. Its checkpoints are PASSIVE: they wait for no lock
// and hold up no other connection. SQLite starts the WAL afresh only when a writer begins while
// all of it is copied, which busy writers may never do; so once the WAL passes kFinishPages, a
// checkpoint repeats its PASSIVE round until little is left, then ends with a RESTART, which
// keeps writers out while it copies that little, syncs, and lets the next writer start afresh.
// A checkpoint asked for when the process has had no connection for a moment ends by
// truncating the WAL file, so that what a busy time made of it does not outlast that time.
// The thread starts with the first request and ends, promptly, with the object.
// On Windows the MQI library starts no thread (see start()): there its stores checkpoint as
// when no thread can be started.
class WalCheckpointer {
public:
    // The WAL size (in pages) at which a store asks for a checkpoint: SQLite's own automatic
    // checkpoint size, about 4 MB with 4 KiB pages. A store that passes it again within
    // kRequestInterval of its last request (a relay on a backlog writes some 40 MB a second) asks
    // only at kBusyRequestPages: each checkpoint syncs the WAL and the database, and a few larger
    // ones cost less than many small ones, while the WAL stays within kBusyRequestPages.
    static constexpr int kRequestPages = 1000;
    static constexpr int kBusyRequestPages = 4 * kRequestPages;
    static constexpr std::chrono::milliseconds kRequestInterval{1000};
    static constexpr int kFinishPages = 2 * kBusyRequestPages;
    // Past this, the thread has not kept up with the writers, and a committing call checkpoints.
    static constexpr int kLimitPages = 16 * kRequestPages;

    explicit WalCheckpointer(std::string storePath);
    ~WalCheckpointer();
    WalCheckpointer(const WalCheckpointer&) = delete;
    WalCheckpointer& operator=(const WalCheckpointer&) = delete;

    // After each commit of the store's connection, with the WAL's size in pages (from the
    // connection's thread only): asks for a checkpoint once per kRequestPages of growth, or per
    // kBusyRequestPages within kRequestInterval of the last request. True
    // when the caller must checkpoint itself, as SQLite's automatic checkpoint would: the thread
    // cannot run, or falls behind (the WAL is past kLimitPages).
    bool committed(int pages) noexcept;
    // A checkpoint as soon as the thread can run one. False when no thread can be started.
    bool checkpointNow() noexcept;
    // A checkpoint once `delay` has passed without another such request: a store that keeps
    // being used is left to checkpointNow(). Nothing when no thread can be started.
    void checkpointWhenIdle(std::chrono::milliseconds delay) noexcept;

    // Around fork(): before it, waits until the thread is outside SQLite (whose own locks a
    // process made by fork() would otherwise find held for ever) and keeps it so; after it, lets
    // the thread go on in the process that forked. In the new process, which has no thread,
    // leaveAfterFork() closes the thread's connection leaving the store's files as they are,
    // and the object then ends without waiting for a thread.
    void prepareFork();
    void forkEnded();
    void leaveAfterFork();

private:
    bool start() noexcept;
    void run(std::promise<void> started);
    void closeConnection();

    std::string m_storePath;
    // The WAL's size at the last request, and when it was made; the committing thread's alone.
    int m_requestedAt = 0;
    std::optional<std::chrono::steady_clock::time_point> m_lastRequest;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_now = false;
    bool m_idleRequested = false; // the checkpoint due is asked for by checkpointWhenIdle
    std::optional<std::chrono::steady_clock::time_point> m_idleDue;
    bool m_stopping = false;
    std::thread m_thread;
    std::mutex m_working;    // held by the thread while it uses SQLite
    sqlite3* m_db = nullptr; // the thread's, under m_working
};

} // namespace qmgr
