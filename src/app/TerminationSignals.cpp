#include "TerminationSignals.h"

#ifdef _WIN32

#include <QMetaObject>

#include <mutex>
#include <windows.h>

// Windows has no SIGTERM: Ctrl+C, Ctrl+Break, closing the console and ending the session arrive
// as console control events, each on a thread of their own that the system starts.
namespace {

std::mutex g_mutex;
TerminationSignals* g_receiver = nullptr; // under g_mutex
HANDLE g_ended = nullptr;                 // set once the receiver is gone: the program has ended

BOOL WINAPI onConsoleEvent(DWORD event)
{
    {
        const std::lock_guard<std::mutex> lock(g_mutex);
        if (!g_receiver)
            return FALSE;
        TerminationSignals* receiver = g_receiver;
        QMetaObject::invokeMethod(
            receiver, [receiver] { emit receiver->received(); }, Qt::QueuedConnection);
    }
    // After a close, logoff or shutdown event the system ends the process as soon as this
    // returns: wait (within the few seconds it allows) until the program has ended in order.
    if (event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT)
        WaitForSingleObject(g_ended, 4500);
    return TRUE;
}

} // namespace

TerminationSignals::TerminationSignals(QObject* parent) : QObject(parent)
{
    const std::lock_guard<std::mutex> lock(g_mutex);
    g_receiver = this;
    if (!g_ended)
        g_ended = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    ResetEvent(g_ended);
    if (!SetConsoleCtrlHandler(onConsoleEvent, TRUE))
        qWarning("twinfeed: no console control handler: error %lu", GetLastError());
}

TerminationSignals::~TerminationSignals()
{
    SetConsoleCtrlHandler(onConsoleEvent, FALSE);
    const std::lock_guard<std::mutex> lock(g_mutex);
    g_receiver = nullptr;
    SetEvent(g_ended);
}

#else

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int g_sockets[2] = {-1, -1}; // the handler writes to [0], the notifier reads [1]
constexpr int kSignals[] = {SIGTERM, SIGINT};

void writeByte(int)
{
    const int savedErrno = errno;
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(g_sockets[0], &byte, 1);
    errno = savedErrno;
}

} // namespace

TerminationSignals::TerminationSignals(QObject* parent) : QObject(parent)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_sockets) != 0) {
        qWarning("twinfeed: no socket pair for SIGTERM and SIGINT: %s", std::strerror(errno));
        return;
    }
    m_notifier = new QSocketNotifier(g_sockets[1], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, [this] {
        char byte = 0;
        if (::read(g_sockets[1], &byte, 1) == 1) {
            emit received();
        }
    });
    struct sigaction action = {};
    action.sa_handler = writeByte;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : kSignals) {
        ::sigaction(signal, &action, nullptr);
    }
}

TerminationSignals::~TerminationSignals()
{
    if (!m_notifier) {
        return;
    }
    struct sigaction action = {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    for (int signal : kSignals) {
        ::sigaction(signal, &action, nullptr);
    }
    delete m_notifier;
    ::close(g_sockets[0]);
    ::close(g_sockets[1]);
}

#endif
