// SPDX-License-Identifier: Apache-2.0
#include "platform/FileLock.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace platform {

#ifdef _WIN32

namespace {

// Opens lock files and locks single bytes of them, once for Windows and once for POSIX.
// openLockFile tries to make the file first and opens an existing one when the name is taken; it
// then judges the open file rather than its path, so that what was checked is what gets locked.
// The descriptor it returns serves lockByte and unlockByte until closeLockFile.
HANDLE handleOf(LockDescriptor file)
{
    return reinterpret_cast<HANDLE>(file);
}

OVERLAPPED byteAt(std::int64_t offset)
{
    OVERLAPPED at = {};
    at.Offset = static_cast<DWORD>(offset);
    // The 64-bit offset travels in two halves: 0x100000002 gives Offset 2 and OffsetHigh 1.
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    return at;
}

std::error_code lastError()
{
    return {static_cast<int>(GetLastError()), std::system_category()};
}

} // namespace

OpenedLockFile openLockFile(const std::string& path, unsigned)
{
    // A reparse point (a symbolic link or junction) is opened as itself, not followed.
    auto create = [&](DWORD disposition) {
        return CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                           FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, disposition,
                           FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    };
    OpenedLockFile opened;
    HANDLE file = create(CREATE_NEW);
    opened.created = file != INVALID_HANDLE_VALUE;
    // Only a taken name leads to the second open; any other failure is reported as it came.
    if (!opened.created && GetLastError() == ERROR_FILE_EXISTS)
        file = create(OPEN_EXISTING);
    if (file == INVALID_HANDLE_VALUE) {
        opened.error = lastError();
        return opened;
    }
    BY_HANDLE_FILE_INFORMATION information = {};
    if (!GetFileInformationByHandle(file, &information))
        opened.error = lastError();
    else if (information.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)
        opened.refusal = LockFileRefusal::SymbolicLink;
    else if (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        opened.refusal = LockFileRefusal::NotRegular;
    else if (information.nNumberOfLinks > 1)
        opened.refusal = LockFileRefusal::SeveralNames;
    // The error is already copied into `opened`, so closing the handle cannot overwrite it.
    if (opened.error || opened.refusal != LockFileRefusal::None) {
        CloseHandle(file);
        return opened;
    }
    opened.descriptor = reinterpret_cast<LockDescriptor>(file);
    return opened;
}

void closeLockFile(LockDescriptor file)
{
    CloseHandle(handleOf(file));
}

bool lockByte(LockDescriptor file, std::int64_t offset, LockMode mode, LockWait wait,
              std::error_code* error)
{
    OVERLAPPED at = byteAt(offset);
    // Without flags the call takes a shared lock and waits for it, as the handle was not opened
    // for overlapped work.
    DWORD flags = (wait == LockWait::No ? LOCKFILE_FAIL_IMMEDIATELY : 0) |
                  (mode == LockMode::Exclusive ? LOCKFILE_EXCLUSIVE_LOCK : 0);
    if (LockFileEx(handleOf(file), flags, 0, 1, 0, &at))
        return true;
    if (error)
        *error = lastError();
    return false;
}

bool unlockByte(LockDescriptor file, std::int64_t offset)
{
    OVERLAPPED at = byteAt(offset);
    // The range must be the one that was locked: the same offset, length 1. Unlocking a byte that
    // is not locked fails here.
    return UnlockFileEx(handleOf(file), 0, 1, 0, &at);
}

#else

namespace {

bool setLock(LockDescriptor file, std::int64_t offset, short type, LockWait wait,
             std::error_code* error)
{
    const int command = wait == LockWait::No ? F_OFD_SETLK : F_OFD_SETLKW;
    // Zeroing also clears l_pid, which the open-file-description commands require to be 0.
    struct flock lock = {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = static_cast<off_t>(offset);
    // A length of 0 would lock to the end of the file, however far it grows.
    lock.l_len = 1;
    int result = 0;
    // A signal may interrupt the waiting form; it is asked again, so that LockWait::UntilFree does
    // not end early.
    do
        result = ::fcntl(static_cast<int>(file), command, &lock);
    while (result != 0 && command == F_OFD_SETLKW && errno == EINTR);
    if (result != 0 && error)
        *error = {errno, std::generic_category()};
    return result == 0;
}

} // namespace

OpenedLockFile openLockFile(const std::string& path, unsigned mode)
{
    // O_EXCL makes a missing file and never follows a link; O_NOFOLLOW opens one that is there.
    constexpr int kFlags = O_RDWR | O_NOFOLLOW | O_CLOEXEC;
    OpenedLockFile opened;
    // The umask takes bits away here: mode 0666 under umask 022 makes a file of 0644, which the
    // fchmod below sets to 0666.
    int fd = ::open(path.c_str(), kFlags | O_CREAT | O_EXCL, static_cast<mode_t>(mode));
    opened.created = fd >= 0;
    // The second open has no O_CREAT, so `created` cannot be wrong: a file that vanished in
    // between gives ENOENT.
    if (fd < 0 && errno == EEXIST)
        fd = ::open(path.c_str(), kFlags);
    if (fd < 0) {
        // O_NOFOLLOW gives ELOOP for a link as the path's last part, and a folder opened for
        // writing gives EISDIR; both count as refusals, not errors. Links earlier in the path are
        // still followed.
        if (errno == ELOOP)
            opened.refusal = LockFileRefusal::SymbolicLink;
        else if (errno == EISDIR)
            opened.refusal = LockFileRefusal::NotRegular;
        else
            opened.error = {errno, std::generic_category()};
        return opened;
    }
    struct stat status = {};
    if (::fstat(fd, &status) != 0)
        opened.error = {errno, std::generic_category()};
    else if (!S_ISREG(status.st_mode))
        opened.refusal = LockFileRefusal::NotRegular;
    else if (status.st_uid != ::geteuid())
        opened.refusal = LockFileRefusal::OtherOwner;
    else if (status.st_nlink > 1)
        opened.refusal = LockFileRefusal::SeveralNames;
    if (opened.error || opened.refusal != LockFileRefusal::None) {
        ::close(fd);
        return opened;
    }
    // The umask may have narrowed the mode of a file just made.
    if (opened.created && (status.st_mode & 07777) != mode)
        ::fchmod(fd, static_cast<mode_t>(mode));
    opened.descriptor = fd;
    return opened;
}

void closeLockFile(LockDescriptor file)
{
    ::close(static_cast<int>(file));
}

bool lockByte(LockDescriptor file, std::int64_t offset, LockMode mode, LockWait wait,
              std::error_code* error)
{
    // A read lock needs a descriptor open for reading and a write lock one open for writing; the
    // O_RDWR of openLockFile serves both.
    return setLock(file, offset, mode == LockMode::Exclusive ? F_WRLCK : F_RDLCK, wait, error);
}

bool unlockByte(LockDescriptor file, std::int64_t offset)
{
    // Releasing has nothing to wait for, and releasing a byte that is not locked succeeds.
    return setLock(file, offset, F_UNLCK, LockWait::No, nullptr);
}

#endif

} // namespace platform
