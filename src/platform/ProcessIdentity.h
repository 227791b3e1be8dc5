// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

namespace platform {

// This process's id (a system call: callers keep it).
long long processId();
// The login name of the user running this process.
std::string loginName();
// The running program's executable file, found without an application object.
std::filesystem::path programFile();
// The program's name in at most `length` bytes, as the system's queue managers record it: its
// file name; on Windows the rightmost `length` bytes of its full path.
std::string programName(std::size_t length);

} // namespace platform
