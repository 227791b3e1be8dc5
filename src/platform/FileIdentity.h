// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <optional>

namespace platform {

// A file's identity on its file system: device and inode on POSIX. Windows has none to give, and
// needs none: a file open there cannot be deleted or replaced, so a path always still names the
// file that was opened at it. Two identities compare equal when they name one file; none (on
// Windows, or when the file is missing) equals none.
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    bool operator==(const FileIdentity&) const = default;

    // Of the file at path (one stat, following links).
    static std::optional<FileIdentity> ofPath(const char* path);
    // Of an open file, by its C library descriptor.
    static std::optional<FileIdentity> ofDescriptor(int descriptor);
};

} // namespace platform
