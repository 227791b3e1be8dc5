// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <string>
#include <system_error>

namespace platform {

// A file open for byte-range locks: a descriptor on POSIX, a HANDLE on Windows.
using LockDescriptor = std::intptr_t;
inline constexpr LockDescriptor kNoLockDescriptor = -1;

enum class LockMode { Shared, Exclusive };
enum class LockWait { No, UntilFree };

// What another user could have planted at a lock file's path, in a folder that both may write:
// such a file is refused, never opened, so that its mode and bytes stay as they are.
enum class LockFileRefusal {
    None,
    SymbolicLink,
    NotRegular,   // a folder, a device or a pipe, say
    OtherOwner,   // POSIX: owned by another user than the process's (effective) user
    SeveralNames, // hard-linked: the same file is known by another name too
};

struct OpenedLockFile {
    LockDescriptor descriptor = kNoLockDescriptor; // kNoLockDescriptor when refused or failed
    bool created = false;                          // made by this open
    LockFileRefusal refusal = LockFileRefusal::None;
    std::error_code error; // why it could not be opened, when it was not refused
};

// Opens the lock file for reading and writing without following a symbolic link, and makes it
// when it is missing with the POSIX permission bits `mode` (set again where the umask narrowed
// them; Windows has none). A file that is there already keeps its mode.
OpenedLockFile openLockFile(const std::string& path, unsigned mode);
void closeLockFile(LockDescriptor file);

// Locks one byte of the file, shared or exclusive. The locks belong to the open file
// (open-file-description locks on POSIX, LockFileEx on Windows): two descriptors of one process
// conflict as two processes do, and closing a descriptor, or the end of its process, releases
// its locks. False when another descriptor holds a conflicting lock (LockWait::No) or the lock
// cannot be taken, with the reason in `error` when given.
bool lockByte(LockDescriptor file, std::int64_t offset, LockMode mode, LockWait wait = LockWait::No,
              std::error_code* error = nullptr);
bool unlockByte(LockDescriptor file, std::int64_t offset);

} // namespace platform
