// SPDX-License-Identifier: Apache-2.0
#include "platform/FileIdentity.h"

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace platform {

#ifdef _WIN32

// Turns the device and inode numbers of stat into a comparable pair, by path or by open
// descriptor; on Windows both lookups give nothing.
std::optional<FileIdentity> FileIdentity::ofPath(const char*)
{
    return std::nullopt;
}

std::optional<FileIdentity> FileIdentity::ofDescriptor(int)
{
    return std::nullopt;
}

#else

namespace {

FileIdentity identityIn(const struct stat& status)
{
    // The types of st_dev and st_ino differ between systems; the casts bring both to 64 bits.
    return {static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino)};
}

} // namespace

std::optional<FileIdentity> FileIdentity::ofPath(const char* path)
{
    struct stat status = {};
    // Every failure gives none, not only a missing file: a folder on the way that may not be
    // searched looks the same.
    if (::stat(path, &status) != 0)
        return std::nullopt;
    return identityIn(status);
}

std::optional<FileIdentity> FileIdentity::ofDescriptor(int descriptor)
{
    struct stat status = {};
    if (::fstat(descriptor, &status) != 0)
        return std::nullopt;
    return identityIn(status);
}

#endif

} // namespace platform
