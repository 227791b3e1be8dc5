#include "platform/DefaultFolders.h"

#include "platform/Environment.h"

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace platform {

namespace fs = std::filesystem;

#ifdef _WIN32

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
    return "c:\\TMP";
}

#else

namespace {

// Makes the folder and each missing folder above it readable by the owner only, as the XDG base
// directory rules ask; folders that exist are left as their owners set them.
void makeOwnerOnlyPath(const fs::path& folder)
{
    std::error_code error;
    if (folder.empty() || fs::is_directory(folder, error))
        return;
    if (const fs::path parent = folder.parent_path(); parent != folder)
        makeOwnerOnlyPath(parent);
    ::mkdir(folder.c_str(), S_IRWXU);
}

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
    makeOwnerOnlyPath(folder);
    return folder;
}

#endif

} // namespace platform
