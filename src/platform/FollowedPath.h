// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <filesystem>
#include <string>

namespace platform {

// A path with its links followed as Linux follows them where fs.protected_symlinks is set, whether
// it is set or not: a link in a folder that everyone may write to and that has the sticky bit
// (/tmp, /var/tmp) is followed only when it belongs to this process's user or to the folder's
// owner, so that a link that another user planted there does not lead the program to a file of
// theirs choosing. The rule holds for every link on the way, not only the last.
//
// Windows has no such folders, and making a link there takes a privilege: a path is taken as it
// is, and the system follows its links.
struct FollowedPath {
    // The path, absolute, with every link replaced by what it names: the file itself, or where it
    // would be made. A link that the system follows to a file that its text does not name (the
    // links of /proc/self/fd) stays as it is. Empty when a link was refused, or the path is.
    std::filesystem::path file;
    // Why a link on the way is not followed; empty when none was refused.
    std::string refusal;
};

FollowedPath followLinks(const std::filesystem::path& path);

} // namespace platform
