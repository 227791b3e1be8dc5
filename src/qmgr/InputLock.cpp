#include "qmgr/InputLock.h"

#include <cerrno>
#include <system_error>
#include <utility>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace qmgr {

namespace {

std::string lockFilePath(const std::string& storePath)
{
    return storePath + "-input-locks";
}

} // namespace

#ifdef _WIN32

InputLock::InputLock(InputLock&& other) noexcept : m_file(std::exchange(other.m_file, nullptr)) {}

InputLock& InputLock::operator=(InputLock&& other) noexcept
{
    release();
    m_file = std::exchange(other.m_file, nullptr);
    return *this;
}

void InputLock::release()
{
    if (m_file)
        CloseHandle(m_file);
    m_file = nullptr;
}

bool InputLock::acquire(const std::string& storePath, std::int64_t queueId, Mode mode)
{
    release();
    HANDLE file = CreateFileA(lockFilePath(storePath).c_str(), GENERIC_READ | GENERIC_WRITE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        throw std::system_error(static_cast<int>(GetLastError()), std::system_category());
    OVERLAPPED at = {};
    at.Offset = static_cast<DWORD>(queueId);
    at.OffsetHigh = static_cast<DWORD>(queueId >> 32);
    DWORD flags =
        LOCKFILE_FAIL_IMMEDIATELY | (mode == Mode::Exclusive ? LOCKFILE_EXCLUSIVE_LOCK : 0);
    if (!LockFileEx(file, flags, 0, 1, 0, &at)) {
        CloseHandle(file);
        return false;
    }
    m_file = file;
    return true;
}

#else

InputLock::InputLock(InputLock&& other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}

InputLock& InputLock::operator=(InputLock&& other) noexcept
{
    release();
    m_fd = std::exchange(other.m_fd, -1);
    return *this;
}

void InputLock::release()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

bool InputLock::acquire(const std::string& storePath, std::int64_t queueId, Mode mode)
{
    release();
    int fd = ::open(lockFilePath(storePath).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        throw std::system_error(errno, std::generic_category(), "input lock file");
    // Open-file-description locks: two handles of one process conflict as two processes do.
    struct flock lock = {};
    lock.l_type = mode == Mode::Exclusive ? F_WRLCK : F_RDLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = static_cast<off_t>(queueId);
    lock.l_len = 1;
    if (::fcntl(fd, F_OFD_SETLK, &lock) != 0) {
        ::close(fd);
        return false;
    }
    m_fd = fd;
    return true;
}

#endif

InputLock::~InputLock()
{
    release();
}

} // namespace qmgr
