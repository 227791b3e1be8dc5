// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace app {

// Once the program was asked to end (SIGTERM, Exit), it ends within kGrace. The relay's calls to
// the queue manager run on the program's one thread, and a call can wait there for the store for
// seconds (a process stopped while it holds the store's write lock): when the program has not
// ended in order by then, this ends the process at once with the status of that orderly end.
// Nothing is lost so: every log line was handed to the system as it was written, and the store
// rolls back the transaction that a process left unfinished, whatever ended it.
class ExitDeadline {
public:
    static constexpr std::chrono::milliseconds kGrace{500};

    explicit ExitDeadline(int exitStatus) : m_exitStatus(exitStatus) {}
    // The program has ended in order: nothing to force.
    ~ExitDeadline();
    ExitDeadline(const ExitDeadline&) = delete;
    ExitDeadline& operator=(const ExitDeadline&) = delete;

    // From any thread; the first call counts.
    void arm() noexcept;

private:
    const int m_exitStatus;
    std::mutex m_mutex;
    std::condition_variable m_ended;
    bool m_armed = false;        // under m_mutex
    bool m_endedInOrder = false; // under m_mutex
    std::thread m_watch;
};

} // namespace app
