#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace qmgr {

// Checkpoints a store's WAL on a thread of its own, through an SQLite connection of its own, so
// that no MQI call waits for a checkpoint. The checkpoints are PASSIVE: they wait for no lock and
// no reader, so they never hold up another connection, and the thread always ends promptly.
// The thread starts with the first request and ends with the object.
class WalCheckpointer {
public:
    explicit WalCheckpointer(std::string storePath);
    ~WalCheckpointer();
    WalCheckpointer(const WalCheckpointer&) = delete;
    WalCheckpointer& operator=(const WalCheckpointer&) = delete;

    // Each returns false when the thread cannot be started, so the request is not taken.
    // A checkpoint as soon as the thread can run one.
    bool checkpointNow() noexcept;
    // A checkpoint once `delay` has passed without another such request: a store that keeps
    // being used is left to checkpointNow().
    bool checkpointWhenIdle(std::chrono::milliseconds delay) noexcept;

private:
    bool start() noexcept;
    void run();

    std::string m_storePath;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_now = false;
    std::optional<std::chrono::steady_clock::time_point> m_idleDue;
    bool m_stopping = false;
    std::thread m_thread;
};

} // namespace qmgr
