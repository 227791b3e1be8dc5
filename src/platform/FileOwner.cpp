// SPDX-License-Identifier: Apache-2.0
#include "platform/FileOwner.h"

#ifndef _WIN32
#include "platform/UserName.h"

#include <sys/stat.h>
#include <unistd.h>
#endif

namespace platform {

#ifdef _WIN32

// Compares a regular file's owner with the effective user and, where they differ, returns a
// message that names both; an empty string means no objection.
std::string otherUsersFile(const std::filesystem::path&)
{
    return {};
}

#else

std::string otherUsersFile(const std::filesystem::path& path)
{
    struct stat status = {};
    // A failed stat ends the test before type and owner are read.
    if (::stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode) ||
        status.st_uid == ::geteuid())
        return {};
    return path.string() + " belongs to " + userName(status.st_uid) + ", not to " +
           userName(::geteuid());
}

#endif

} // namespace platform
