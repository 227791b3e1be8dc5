// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <functional>
#include <string>
#include <thread>

namespace platform {

// The system's requests to end the program: SIGTERM and SIGINT on POSIX; on Windows, which has no
// such signals, the console's control events (Ctrl+C, Ctrl+Break, closing the console, logoff,
// shutdown). Caught while this object lives, one such object at a time; its end gives them back to
// the system's default.
//
// `notify` runs for each request on a thread of its own, never on the caller's, so that a request
// is seen also while the caller's thread is held up (in a call that waits on a busy store, say):
// on Windows the thread that the system starts for the event; on POSIX one that this object
// starts, which a byte from the signal handler wakes (a handler can run no such code itself).
class TerminationRequests {
public:
    explicit TerminationRequests(std::function<void()> notify);
    ~TerminationRequests();
    TerminationRequests(const TerminationRequests&) = delete;
    TerminationRequests& operator=(const TerminationRequests&) = delete;

    // Why no request can be caught, or empty.
    const std::string& error() const { return m_error; }

private:
    std::function<void()> m_notify;
    std::string m_error;
    std::thread m_watcher; // POSIX
};

} // namespace platform
