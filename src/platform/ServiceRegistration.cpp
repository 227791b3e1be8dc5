// SPDX-License-Identifier: Apache-2.0
#include "platform/ServiceRegistration.h"

#ifdef _WIN32
#include <chrono>
#include <memory>
#include <system_error>
#include <thread>
#include <windows.h>
// windows.h first
#include <knownfolders.h>
#include <shlobj.h>
#endif

namespace platform {

namespace {

// One argument as the C library's start-up splits a command line: quoted where it holds a blank or
// a quote, or is empty; inside quotes a quote is escaped with a backslash, and so are the
// backslashes before it or before the closing quote.
std::wstring quoted(const std::wstring& argument)
{
    if (!argument.empty() && argument.find_first_of(L" \t\"") == std::wstring::npos)
        return argument;
    std::wstring result = L"\"";
    std::size_t backslashes = 0;
    for (const wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        // A pending run of backslashes is written out only once the next character is known.
        // Before a quote it is doubled, with one more to escape the quote: one backslash and a
        // quote become 2 * 1 + 1 = 3 backslashes and the quote. Before any other character it
        // stays as long as it was.
        result.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
        result += c;
        backslashes = 0;
    }
    result.append(2 * backslashes, L'\\');
    return result + L'"';
}

} // namespace

std::wstring commandLine(const std::filesystem::path& program,
                         const std::vector<std::wstring>& arguments)
{
    // Always quoted: the manager would try "C:\Program.exe" first for C:\Program Files\...
    std::wstring line = L"\"" + program.wstring() + L"\"";
    for (const std::wstring& argument : arguments)
        line += L" " + quoted(argument);
    return line;
}

#ifdef _WIN32

namespace {

// Closes a manager or service handle on every way out of a function. unique_ptr does not call it
// for a null handle, so a failed open needs no care.
struct ServiceHandleCloser {
    void operator()(SC_HANDLE handle) const { CloseServiceHandle(handle); }
};
using ServiceHandle = std::unique_ptr<std::remove_pointer_t<SC_HANDLE>, ServiceHandleCloser>;

// Describes the calling thread's last error code. Call it directly after the call that failed,
// since a later system call may overwrite the code.
std::string lastError()
{
    return std::system_category().message(int(GetLastError()));
}

} // namespace

bool hasServiceManager()
{
    return true;
}

// Not %ProgramData%, which need not be set for a service.
std::filesystem::path serviceFolder()
{
    wchar_t* path = nullptr;
    // Stays in use when the system cannot name the folder.
    std::filesystem::path programData = "C:\\ProgramData";
    if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_ProgramData, 0, nullptr, &path)))
        programData = path;
    // To be freed whether or not the lookup succeeded; a null pointer is ignored. programData
    // holds its own copy of the text by now.
    CoTaskMemFree(path);
    return programData / "Twinfeed";
}

std::string installService(const ServiceDefinition& service)
{
    // Asks for the right to create services at once, so that a user without it fails here, before
    // anything has changed.
    const ServiceHandle manager(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CREATE_SERVICE));
    if (!manager)
        return lastError();
    const std::wstring line = commandLine(service.program, service.arguments);
    // The handle's two rights serve the steps below: changing the configuration, and deleting the
    // service again if that fails. The null account name near the end means the local system
    // account.
    const ServiceHandle created(CreateServiceW(
        manager.get(), service.name.c_str(), service.name.c_str(), SERVICE_CHANGE_CONFIG | DELETE,
        SERVICE_WIN32_OWN_PROCESS,
        service.start == ServiceDefinition::Start::Automatic ? SERVICE_AUTO_START
                                                             : SERVICE_DEMAND_START,
        SERVICE_ERROR_NORMAL, line.c_str(), nullptr, nullptr, nullptr, nullptr, nullptr));
    if (!created)
        return lastError();
    // The structure wants a pointer to writable text, which the const definition cannot give; this
    // copy has to live until the call below is done.
    std::wstring description = service.description;
    SERVICE_DESCRIPTIONW describing = {description.data()};
    SERVICE_FAILURE_ACTIONS_FLAG nonCrashFailures = {TRUE};
    bool configured = ChangeServiceConfig2W(created.get(), SERVICE_CONFIG_DESCRIPTION, &describing);
    // A manager that keeps no such flag (wine's) applies its recovery actions to crashes alone.
    if (configured && !ChangeServiceConfig2W(created.get(), SERVICE_CONFIG_FAILURE_ACTIONS_FLAG,
                                             &nonCrashFailures))
        configured = GetLastError() == ERROR_INVALID_LEVEL;
    if (configured)
        return {};
    // Read before DeleteService, which may replace the error code with its own.
    const std::string error = lastError();
    // Takes back the half-configured service, so that a later attempt does not fail because the
    // name exists.
    DeleteService(created.get());
    return error;
}

std::string uninstallService(const std::wstring& name)
{
    const ServiceHandle manager(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT));
    if (!manager)
        return lastError();
    const ServiceHandle service(
        OpenServiceW(manager.get(), name.c_str(), SERVICE_STOP | SERVICE_QUERY_STATUS | DELETE));
    if (!service)
        return lastError();
    SERVICE_STATUS status = {};
    if (QueryServiceStatus(service.get(), &status) && status.dwCurrentState != SERVICE_STOPPED) {
        // The result is not looked at, because the loop asks for the state itself: every 100 ms,
        // until the service has stopped, the query fails or 10 s are over.
        ControlService(service.get(), SERVICE_CONTROL_STOP, &status);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (QueryServiceStatus(service.get(), &status) &&
               status.dwCurrentState != SERVICE_STOPPED &&
               std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    // Only marks the service for deletion: the manager drops it when it has stopped and the last
    // handle to it is closed.
    if (!DeleteService(service.get()))
        return lastError();
    if (status.dwCurrentState != SERVICE_STOPPED)
        return "it did not stop within 10 s; the manager removes it once it has stopped";
    return {};
}

#else

bool hasServiceManager()
{
    return false;
}

std::filesystem::path serviceFolder()
{
    return {};
}

std::string installService(const ServiceDefinition&)
{
    return "there is no Windows service control manager here";
}

std::string uninstallService(const std::wstring&)
{
    return "there is no Windows service control manager here";
}

#endif

} // namespace platform
