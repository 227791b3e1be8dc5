// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <string>

namespace platform {

// What opening a file for reading and writing found, in the C library's terms, so that the caller
// can say why a file cannot be used the same way on every system.
struct ReadWriteCheck {
    int error = 0;        // errno of the open that failed; 0 when the file opened
    bool regular = false; // the file opened is a regular file (not a device, say)
    unsigned mode = 0;    // its permission bits (0600 on Windows, which has none)
};

enum class IfMissing { Create, Fail };

// Opens the file at path for reading and writing and closes it again. With IfMissing::Create a
// missing file is made, owner read-write (0600), never through a symbolic link: a link to no file
// gives ELOOP (a file found is opened as its path leads). With IfMissing::Fail a symbolic link is
// not followed and gives ELOOP (POSIX). A folder gives EISDIR.
ReadWriteCheck checkReadWrite(const std::string& path, IfMissing ifMissing);

// False when the system refuses this process the making of files in the folder (EACCES, EROFS);
// true when it allows it or cannot tell beforehand (Windows, where a refusal shows when the file
// is made).
bool mayCreateFilesIn(const std::string& folder);

} // namespace platform
