// SPDX-License-Identifier: Apache-2.0
#include "platform/DefaultFolders.h"

#include "platform/Environment.h"

#ifdef _WIN32
#include <memory>
#include <windows.h>
// windows.h first
#include <sddl.h>
#else
#include <sys/stat.h>
#endif

namespace platform {

namespace fs = std::filesystem;

#ifdef _WIN32

namespace {

// This process's user as a security identifier string ("S-1-5-..."), or empty.
std::wstring userSid()
{
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token))
        return {};
    DWORD size = 0;
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    const auto buffer = std::make_unique<unsigned char[]>(size);
    wchar_t* text = nullptr;
    std::wstring sid;
    if (GetTokenInformation(token, TokenUser, buffer.get(), size, &size) &&
        ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer.get())->User.Sid, &text)) {
        sid = text;
        LocalFree(text);
    }
    CloseHandle(token);
    return sid;
}

} // namespace

// The rights instead of those of the folder above it: c:\ lets every user read and change what
// others put in a folder there. Nothing is made when they cannot be given.
void makeOwnerOnlyFolder(const fs::path& folder)
{
    std::error_code error;
    if (fs::is_directory(folder, error))
        return;
    const std::wstring sid = userSid();
    if (sid.empty())
        return;
    const std::wstring rights = L"D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;FA;;;" + sid + L")";
    SECURITY_ATTRIBUTES attributes = {sizeof attributes, nullptr, FALSE};
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(
            rights.c_str(), SDDL_REVISION_1, &attributes.lpSecurityDescriptor, nullptr))
        return;
    CreateDirectoryW(folder.c_str(), &attributes);
    LocalFree(attributes.lpSecurityDescriptor);
}

fs::path dataFolder()
{
    return fs::path(environmentVariable("LOCALAPPDATA")) / "Twinfeed";
}

fs::path configFolder()
{
    return fs::path(environmentVariable("APPDATA")) / "Twinfeed";
}

fs::path logFolder()
{
    const fs::path folder = "c:\\TMP";
    makeOwnerOnlyFolder(folder);
    return folder;
}

#else

// The folders above it too, as the XDG base directory rules ask.
void makeOwnerOnlyFolder(const fs::path& folder)
{
    std::error_code error;
    if (folder.empty() || fs::is_directory(folder, error))
        return;
    if (const fs::path parent = folder.parent_path(); parent != folder)
        makeOwnerOnlyFolder(parent);
    ::mkdir(folder.c_str(), S_IRWXU);
}

namespace {

// $variable when it is an absolute path, else the folder below $HOME.
fs::path baseFolder(const char* variable, const char* belowHome)
{
    std::string base = environmentVariable(variable);
    if (base.empty() || base.front() != '/') {
        const std::string home = environmentVariable("HOME");
        base = (home.empty() ? std::string("/") : home) + belowHome;
    }
    return fs::path(base).lexically_normal();
}

} // namespace

fs::path dataFolder()
{
    fs::path folder;
    if (std::string data = environmentVariable("XDG_DATA_HOME"); !data.empty())
        folder = data;
    else
        folder = fs::path(environmentVariable("HOME")) / ".local" / "share";
    return folder / "twinfeed";
}

fs::path configFolder()
{
    return baseFolder("XDG_CONFIG_HOME", "/.config") / "twinfeed";
}

fs::path logFolder()
{
    const fs::path folder = baseFolder("XDG_STATE_HOME", "/.local/state") / "twinfeed";
    makeOwnerOnlyFolder(folder);
    return folder;
}

#endif

} // namespace platform
