#include "qmgr/StorePath.h"

#include <cstdlib>
#include <filesystem>

namespace qmgr {

namespace {

std::string environment(const char* name)
{
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

} // namespace

std::string resolveStorePath()
{
    if (std::string store = environment("TWINFEED_QM_STORE"); !store.empty())
        return store;
    return defaultStorePath();
}

std::string defaultStorePath()
{
    std::filesystem::path folder;
#ifdef _WIN32
    folder = std::filesystem::path(environment("LOCALAPPDATA")) / "Twinfeed";
#else
    if (std::string data = environment("XDG_DATA_HOME"); !data.empty())
        folder = data;
    else
        folder = std::filesystem::path(environment("HOME")) / ".local" / "share";
    folder /= "twinfeed";
#endif
    return (folder / "qmgr.db").string();
}

} // namespace qmgr
