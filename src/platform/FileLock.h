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

// Opens the file for reading and writing, creating it when missing with the POSIX permission bits
// `mode` (set again where the umask narrowed them; Windows has none). kNoLockDescriptor, with
// the reason in `error`, when it cannot.
LockDescriptor openLockFile(const std::string& path, unsigned mode, std::error_code& error);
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
