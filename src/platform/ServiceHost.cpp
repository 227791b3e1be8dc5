// SPDX-License-Identifier: Apache-2.0
#include "platform/ServiceHost.h"

#ifdef _WIN32
#include <mutex>
#include <system_error>
#include <windows.h>
#endif

namespace platform {

#ifdef _WIN32

namespace {

// The manager calls back without a context of ours: one service per process, so the state is the
// process's.
struct Service final : ServiceHost {
    // The service table points into this string, so it must stay unchanged while the service runs.
    std::wstring name;
    // Borrowed from the caller of run(), which waits there while the body works.
    const Body* body = nullptr;
    std::mutex mutex; // over the rest, taken by the manager's thread and the service's
    SERVICE_STATUS_HANDLE handle = nullptr;
    SERVICE_STATUS status = {};
    std::function<void()> stop;
    // Never cleared, so a stop that comes before onStop() has set a callback is not lost.
    bool stopAsked = false;
};
Service g_service;

// Under the mutex. The wait hints: how long the manager waits for the next report before it takes
// the service for hung.
void report(DWORD state, DWORD waitHint = 0)
{
    SERVICE_STATUS& status = g_service.status;
    status.dwServiceType = SERVICE_WIN32_OWN_PROCESS;
    status.dwCurrentState = state;
    // Outside the running state no stop or shutdown is accepted, so the manager sends none while
    // the service starts.
    status.dwControlsAccepted =
        state == SERVICE_RUNNING ? SERVICE_ACCEPT_STOP | SERVICE_ACCEPT_SHUTDOWN : 0;
    // Successive pending reports must raise the checkpoint: start pending gives 1, running sets it
    // to 0, stop pending gives 1 again.
    status.dwCheckPoint = waitHint ? status.dwCheckPoint + 1 : 0;
    status.dwWaitHint = waitHint;
    SetServiceStatus(g_service.handle, &status);
}

DWORD WINAPI control(DWORD request, DWORD, void*, void*)
{
    switch (request) {
    case SERVICE_CONTROL_STOP:
    case SERVICE_CONTROL_SHUTDOWN: {
        const std::lock_guard lock(g_service.mutex);
        // A shutdown that follows a stop must not run the callback twice.
        if (g_service.status.dwCurrentState == SERVICE_STOPPED || g_service.stopAsked)
            return NO_ERROR;
        g_service.stopAsked = true;
        report(SERVICE_STOP_PENDING, 5000);
        // The mutex is held here, so the callback must not call reportRunning() or onStop(), which
        // take it too.
        if (g_service.stop)
            g_service.stop();
        return NO_ERROR;
    }
    case SERVICE_CONTROL_INTERROGATE: return NO_ERROR;
    default: return ERROR_CALL_NOT_IMPLEMENTED;
    }
}

void WINAPI serviceMain(DWORD, wchar_t**)
{
    {
        const std::lock_guard lock(g_service.mutex);
        g_service.handle = RegisterServiceCtrlHandlerExW(g_service.name.c_str(), control, nullptr);
        if (!g_service.handle)
            return;
        report(SERVICE_START_PENDING, 10000);
    }
    // Runs without the mutex, as the body calls reportRunning() and onStop(), and control() must
    // get in meanwhile.
    const int exitStatus = (*g_service.body)(g_service);
    const std::lock_guard lock(g_service.mutex);
    // What the callback refers to may have ended with the body, so it goes before the mutex is
    // released.
    g_service.stop = nullptr;
    // This error code sends the manager to the service-specific one: a body that returns 3 is
    // reported with 3 there.
    g_service.status.dwWin32ExitCode = exitStatus == 0 ? NO_ERROR : ERROR_SERVICE_SPECIFIC_ERROR;
    g_service.status.dwServiceSpecificExitCode = DWORD(exitStatus);
    report(SERVICE_STOPPED);
}

} // namespace

std::string ServiceHost::run(const std::wstring& name, const Body& body)
{
    g_service.name = name;
    g_service.body = &body;
    SERVICE_TABLE_ENTRYW table[] = {{g_service.name.data(), serviceMain}, {nullptr, nullptr}};
    // Blocks until the service has stopped, and fails when the program was started from a console
    // instead of by the manager.
    if (!StartServiceCtrlDispatcherW(table))
        return std::system_category().message(int(GetLastError()));
    return {};
}

void ServiceHost::reportRunning()
{
    const std::lock_guard lock(g_service.mutex);
    // Once a stop is pending, a late running report would contradict it.
    if (!g_service.stopAsked)
        report(SERVICE_RUNNING);
}

void ServiceHost::onStop(std::function<void()> stop)
{
    const std::lock_guard lock(g_service.mutex);
    g_service.stop = std::move(stop);
    // Delivers a stop asked before the callback was set, on the caller's thread and under the
    // mutex.
    if (g_service.stop && g_service.stopAsked)
        g_service.stop();
}

#else

std::string ServiceHost::run(const std::wstring&, const Body&)
{
    return "there is no Windows service control manager here";
}

void ServiceHost::reportRunning() {}

void ServiceHost::onStop(std::function<void()>) {}

#endif

} // namespace platform
