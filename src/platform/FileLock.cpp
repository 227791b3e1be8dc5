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

HANDLE handleOf(LockDescriptor file)
{
    return reinterpret_cast<HANDLE>(file);
}

OVERLAPPED byteAt(std::int64_t offset)
{
    OVERLAPPED at = {};
    at.Offset = static_cast<DWORD>(offset);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    return at;
}

std::error_code lastError()
{
    return {static_cast<int>(GetLastError()), std::system_category()};
}

} // namespace

LockDescriptor openLockFile(const std::string& path, unsigned, std::error_code& error)
{
    HANDLE file =
        CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        error = lastError();
        return kNoLockDescriptor;
    }
    error.clear();
    return reinterpret_cast<LockDescriptor>(file);
}

void closeLockFile(LockDescriptor file)
{
    CloseHandle(handleOf(file));
}

bool lockByte(LockDescriptor file, std::int64_t offset, LockMode mode, LockWait wait,
              std::error_code* error)
{
    OVERLAPPED at = byteAt(offset);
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
    return UnlockFileEx(handleOf(file), 0, 1, 0, &at);
}

#else

namespace {

bool setLock(LockDescriptor file, std::int64_t offset, short type, LockWait wait,
             std::error_code* error)
{
    const int command = wait == LockWait::No ? F_OFD_SETLK : F_OFD_SETLKW;
    struct flock lock = {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = static_cast<off_t>(offset);
    lock.l_len = 1;
    int result = 0;
    do
        result = ::fcntl(static_cast<int>(file), command, &lock);
    while (result != 0 && command == F_OFD_SETLKW && errno == EINTR);
    if (result != 0 && error)
        *error = {errno, std::generic_category()};
    return result == 0;
}

} // namespace

LockDescriptor openLockFile(const std::string& path, unsigned mode, std::error_code& error)
{
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, static_cast<mode_t>(mode));
    if (fd < 0) {
        error = {errno, std::generic_category()};
        return kNoLockDescriptor;
    }
    error.clear();
    // The umask may have narrowed the mode of a file just made.
    struct stat status = {};
    if (::fstat(fd, &status) == 0 && (status.st_mode & 07777) != mode)
        ::fchmod(fd, static_cast<mode_t>(mode));
    return fd;
}

void closeLockFile(LockDescriptor file)
{
    ::close(static_cast<int>(file));
}

bool lockByte(LockDescriptor file, std::int64_t offset, LockMode mode, LockWait wait,
              std::error_code* error)
{
    return setLock(file, offset, mode == LockMode::Exclusive ? F_WRLCK : F_RDLCK, wait, error);
}

bool unlockByte(LockDescriptor file, std::int64_t offset)
{
    return setLock(file, offset, F_UNLCK, LockWait::No, nullptr);
}

#endif

} // namespace platform
