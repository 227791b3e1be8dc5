// SPDX-License-Identifier: Apache-2.0
#include "platform/TerminationRequests.h"

#include <utility>

#ifdef _WIN32
#include <mutex>
#include <windows.h>
#else
#include <cerrno>
#include <csignal>
#include <cstring>
#include <sys/socket.h>
#include <system_error>
#include <unistd.h>
#endif

namespace platform {

#ifdef _WIN32

// Windows has no SIGTERM: Ctrl+C, Ctrl+Break, closing the console and ending the session arrive
// as console control events, each on a thread of their own that the system starts.
namespace {

std::mutex g_mutex;
const std::function<void()>* g_notify = nullptr; // under g_mutex
HANDLE g_ended = nullptr; // set once the receiver is gone: the program has ended

BOOL WINAPI onConsoleEvent(DWORD event)
{
    {
        const std::lock_guard<std::mutex> lock(g_mutex);
        if (!g_notify)
            return FALSE;
        (*g_notify)();
    }
    // After a close, logoff or shutdown event the system ends the process as soon as this
    // returns: wait (within the few seconds it allows) until the program has ended in order.
    if (event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT)
        WaitForSingleObject(g_ended, 4500);
    return TRUE;
}

} // namespace

TerminationRequests::TerminationRequests(std::function<void()> notify) : m_notify(std::move(notify))
{
    const std::lock_guard<std::mutex> lock(g_mutex);
    g_notify = &m_notify;
    if (!g_ended)
        g_ended = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    ResetEvent(g_ended);
    if (!SetConsoleCtrlHandler(onConsoleEvent, TRUE))
        m_error = "no console control handler: error " + std::to_string(GetLastError());
}

TerminationRequests::~TerminationRequests()
{
    SetConsoleCtrlHandler(onConsoleEvent, FALSE);
    const std::lock_guard<std::mutex> lock(g_mutex);
    g_notify = nullptr;
    SetEvent(g_ended);
}

#else

namespace {

int g_sockets[2] = {-1, -1}; // the handler writes to [0], the watcher reads [1]
constexpr int kSignals[] = {SIGTERM, SIGINT};
constexpr char kRequest = 1;
constexpr char kEnd = 0; // from the destructor: the watcher ends

void writeByte(char byte)
{
    [[maybe_unused]] const ssize_t written = ::write(g_sockets[0], &byte, 1);
}

void onSignal(int)
{
    const int savedErrno = errno;
    writeByte(kRequest);
    errno = savedErrno;
}

void handleSignals(void (*handler)(int))
{
    struct sigaction action = {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = handler == SIG_DFL ? 0 : SA_RESTART;
    for (int signal : kSignals)
        ::sigaction(signal, &action, nullptr);
}

} // namespace

TerminationRequests::TerminationRequests(std::function<void()> notify) : m_notify(std::move(notify))
{
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_sockets) != 0) {
        m_error = std::string("no socket pair for SIGTERM and SIGINT: ") + std::strerror(errno);
        return;
    }
    try {
        m_watcher = std::thread([this] {
            char byte = kEnd;
            for (;;) {
                const ssize_t read = ::read(g_sockets[1], &byte, 1);
                if (read < 0 && errno == EINTR)
                    continue;
                if (read != 1 || byte == kEnd)
                    return;
                m_notify();
            }
        });
    } catch (const std::system_error& error) {
        m_error = std::string("no thread for SIGTERM and SIGINT: ") + error.what();
        ::close(g_sockets[0]);
        ::close(g_sockets[1]);
        return;
    }
    handleSignals(onSignal);
}

TerminationRequests::~TerminationRequests()
{
    if (!m_watcher.joinable())
        return;
    handleSignals(SIG_DFL);
    writeByte(kEnd);
    m_watcher.join();
    ::close(g_sockets[0]);
    ::close(g_sockets[1]);
}

#endif

} // namespace platform
