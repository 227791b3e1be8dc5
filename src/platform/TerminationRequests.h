#pragma once

#include <functional>
#include <string>

namespace platform {

// The system's requests to end the program: SIGTERM and SIGINT on POSIX; on Windows, which has no
// such signals, the console's control events (Ctrl+C, Ctrl+Break, closing the console, logoff,
// shutdown). Caught while this object lives, one such object at a time; its end gives them back to
// the system's default.
class TerminationRequests {
public:
    // Where a request arrives on a thread that the system starts (Windows), `notify` runs there
    // and must only hand the request on. Where it arrives in a signal handler (POSIX), which can
    // run no such code, a byte arrives on descriptor() instead.
    explicit TerminationRequests(std::function<void()> notify);
    ~TerminationRequests();
    TerminationRequests(const TerminationRequests&) = delete;
    TerminationRequests& operator=(const TerminationRequests&) = delete;

    // The descriptor to watch for reading, or -1 where `notify` brings the requests.
    int descriptor() const { return m_descriptor; }
    // Reads one request's byte from descriptor(); false when there was none.
    bool takeRequest();
    // Why no request can be caught, or empty.
    const std::string& error() const { return m_error; }

private:
    std::function<void()> m_notify;
    int m_descriptor = -1;
    std::string m_error;
};

} // namespace platform
