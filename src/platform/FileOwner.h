// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <filesystem>
#include <string>

namespace platform {

// Why the program must not take the file at path (its links followed) as its user's own, to write
// into, replace or delete: it is a regular file that belongs to another user, who could read what
// is written there, or made it for the program to overwrite. Empty when nothing keeps it from
// that: the file belongs to this process's user, is missing, or is no regular file (a device such
// as /dev/null).
//
// Windows: always empty. A file's rights there are its access control list's, which the system
// checks at every open; its owner says little (an administrator's files belong to the
// Administrators group).
std::string otherUsersFile(const std::filesystem::path& path);

} // namespace platform
