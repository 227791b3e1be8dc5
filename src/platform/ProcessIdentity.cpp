// SPDX-License-Identifier: Apache-2.0
#include "platform/ProcessIdentity.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <pwd.h>
#include <unistd.h>
#endif

namespace platform {

#ifdef _WIN32

// Asks the system about this process afresh at each call: its id, its user and its executable. A
// lookup that fails gives an empty result or, for the POSIX login name, the user's number.
long long processId()
{
    return GetCurrentProcessId();
}

std::string loginName()
{
    char name[256];
    DWORD size = sizeof name;
    return GetUserNameA(name, &size) ? std::string(name) : std::string();
}

std::filesystem::path programFile()
{
    wchar_t path[MAX_PATH * 4];
    const DWORD length = GetModuleFileNameW(nullptr, path, DWORD(std::size(path)));
    return std::wstring(path, length);
}

std::string programName(std::size_t length)
{
    char path[MAX_PATH];
    const DWORD pathLength = GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string full(path, pathLength);
    // Keeps the tail, where the file name is: with length 28, a path of 40 bytes loses its first
    // 12.
    return full.size() > length ? full.substr(full.size() - length) : full;
}

#else

long long processId()
{
    return ::getpid();
}

std::string loginName()
{
    char name[256];
    // A process without a terminal, such as a daemon, may have no login name; the effective user's
    // account entry then serves.
    if (getlogin_r(name, sizeof name) == 0)
        return name;
    const passwd* user = getpwuid(geteuid());
    return user ? std::string(user->pw_name) : std::to_string(geteuid());
}

std::filesystem::path programFile()
{
    std::error_code error;
    return std::filesystem::read_symlink("/proc/self/exe", error);
}

std::string programName(std::size_t length)
{
    // Cuts the end, unlike Windows: with length 4, "twinfeed" becomes "twin".
    return programFile().filename().string().substr(0, length);
}

#endif

} // namespace platform
