// SPDX-License-Identifier: Apache-2.0
#include "platform/UserName.h"

#ifndef _WIN32
#include <pwd.h>
#include <unistd.h>

#include <vector>
#endif

namespace platform {

#ifndef _WIN32

// Looks a user ID up in the system's user database and falls back to the bare number.
std::string userName(unsigned long uid)
{
    const std::string number = std::to_string(uid);
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf gives -1 when it knows no limit. The entry's strings lie in this buffer.
    std::vector<char> buffer(size > 0 ? std::size_t(size) : 16384);
    struct passwd entry = {};
    struct passwd* found = nullptr;
    // An unknown user is no error: the call returns 0 and leaves found null.
    if (::getpwuid_r(uid_t(uid), &entry, buffer.data(), buffer.size(), &found) != 0 || !found)
        return "user " + number;
    return "user " + std::string(found->pw_name) + " (" + number + ")";
}

#endif

} // namespace platform
