#include "qmgr/InputLock.h"

#include <atomic>
#include <cerrno>
#include <system_error>
#include <utility>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace qmgr {

namespace {

// Descriptors kept for reuse beyond those in use: enough for the handles a relay opens at once.
constexpr std::size_t kMaxSpare = 16;

std::string lockFilePath(const std::string& storePath)
{
    return storePath + "-input-locks";
}

#ifdef _WIN32

LockFile::Descriptor openLockFile(const std::string& path, unsigned)
{
    HANDLE file =
        CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        throw std::system_error(static_cast<int>(GetLastError()), std::system_category(),
                                "input lock file");
    return file;
}

void closeLockFile(LockFile::Descriptor file)
{
    CloseHandle(file);
}

OVERLAPPED byteAt(std::int64_t queueId)
{
    OVERLAPPED at = {};
    at.Offset = static_cast<DWORD>(queueId);
    at.OffsetHigh = static_cast<DWORD>(queueId >> 32);
    return at;
}

bool lockByte(LockFile::Descriptor file, std::int64_t queueId, InputLock::Mode mode)
{
    OVERLAPPED at = byteAt(queueId);
    DWORD flags = LOCKFILE_FAIL_IMMEDIATELY |
                  (mode == InputLock::Mode::Exclusive ? LOCKFILE_EXCLUSIVE_LOCK : 0);
    return LockFileEx(file, flags, 0, 1, 0, &at);
}

bool unlockByte(LockFile::Descriptor file, std::int64_t queueId)
{
    OVERLAPPED at = byteAt(queueId);
    return UnlockFileEx(file, 0, 1, 0, &at);
}

#else

LockFile::Descriptor openLockFile(const std::string& path, unsigned mode)
{
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, static_cast<mode_t>(mode));
    if (fd < 0)
        throw std::system_error(errno, std::generic_category(), "input lock file");
    return fd;
}

void closeLockFile(LockFile::Descriptor fd)
{
    ::close(fd);
}

// Open-file-description locks: two descriptors of one process conflict as two processes do.
bool setLock(int fd, std::int64_t queueId, short type, int command = F_OFD_SETLK)
{
    struct flock lock = {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = static_cast<off_t>(queueId);
    lock.l_len = 1;
    int result = 0;
    do
        result = ::fcntl(fd, command, &lock);
    while (result != 0 && command == F_OFD_SETLKW && errno == EINTR);
    return result == 0;
}

bool lockByte(int fd, std::int64_t queueId, InputLock::Mode mode)
{
    return setLock(fd, queueId, mode == InputLock::Mode::Exclusive ? F_WRLCK : F_RDLCK);
}

bool unlockByte(int fd, std::int64_t queueId)
{
    return setLock(fd, queueId, F_UNLCK);
}

#endif

} // namespace

LockFile::LockFile(const std::string& storePath, unsigned mode)
    : m_path(lockFilePath(storePath)), m_mode(mode)
{
    m_spare.reserve(kMaxSpare); // giving back never allocates
    Descriptor descriptor = openLockFile(m_path, mode);
#ifndef _WIN32
    // The umask may have narrowed the mode of a file just made.
    struct stat status = {};
    if (::fstat(descriptor, &status) == 0) {
        if ((status.st_mode & 07777) != mode)
            ::fchmod(descriptor, static_cast<mode_t>(mode));
        // Growing to the counter's size keeps what another process may have counted already.
        bool sized = status.st_size >= static_cast<off_t>(sizeof *m_counter) ||
                     ::ftruncate(descriptor, sizeof *m_counter) == 0;
        void* map = sized ? ::mmap(nullptr, sizeof *m_counter, PROT_READ | PROT_WRITE, MAP_SHARED,
                                   descriptor, 0)
                          : MAP_FAILED;
        if (map != MAP_FAILED)
            m_counter = static_cast<std::uint64_t*>(map);
    }
#endif
    m_spare.push_back(descriptor);
}

LockFile::~LockFile()
{
    for (Descriptor descriptor : m_spare)
        closeLockFile(descriptor);
    if (m_changing) // a change never ended, as in a killed process: closing releases its lock
        closeLockFile(*m_changing);
#ifndef _WIN32
    if (m_counter)
        ::munmap(m_counter, sizeof *m_counter);
#endif
}

std::optional<std::uint64_t> LockFile::changes() const
{
    if (!m_counter)
        return std::nullopt;
    return std::atomic_ref<std::uint64_t>(*m_counter).load(std::memory_order_acquire);
}

#ifdef _WIN32

void LockFile::beginChange() {}

void LockFile::endChange() noexcept {}

std::optional<std::uint64_t> LockFile::settle()
{
    return std::nullopt;
}

#else

// The count changes only under the lock on byte 0, so reading and then storing it is safe.
void LockFile::beginChange()
{
    if (!m_counter)
        return;
    Descriptor descriptor = take();
    if (!setLock(descriptor, 0, F_WRLCK, F_OFD_SETLKW)) {
        int number = errno;
        giveBack(descriptor);
        throw std::system_error(number, std::generic_category(), "input lock file");
    }
    m_changing = descriptor;
    std::atomic_ref<std::uint64_t> count(*m_counter);
    count.store(count.load() | 1);
}

void LockFile::endChange() noexcept
{
    if (!m_changing)
        return;
    std::atomic_ref<std::uint64_t> count(*m_counter);
    count.store(count.load() + 1);
    if (unlockByte(*m_changing, 0))
        giveBack(*m_changing);
    else
        closeLockFile(*m_changing);
    m_changing.reset();
}

std::optional<std::uint64_t> LockFile::settle()
{
    if (!m_counter)
        return std::nullopt;
    Descriptor descriptor = take();
    std::optional<std::uint64_t> settled;
    if (setLock(descriptor, 0, F_WRLCK)) {
        std::atomic_ref<std::uint64_t> count(*m_counter);
        if (count.load() & 1)
            count.store(count.load() + 1);
        settled = count.load();
        if (!unlockByte(descriptor, 0)) {
            closeLockFile(descriptor);
            return settled;
        }
    }
    giveBack(descriptor);
    return settled;
}

#endif

LockFile::Descriptor LockFile::take()
{
    {
        std::lock_guard lock(m_mutex);
        if (!m_spare.empty()) {
            Descriptor descriptor = m_spare.back();
            m_spare.pop_back();
            return descriptor;
        }
    }
    return openLockFile(m_path, m_mode);
}

void LockFile::giveBack(Descriptor descriptor)
{
    {
        std::lock_guard lock(m_mutex);
        if (m_spare.size() < kMaxSpare) {
            m_spare.push_back(descriptor);
            return;
        }
    }
    closeLockFile(descriptor);
}

InputLock::InputLock(InputLock&& other) noexcept
    : m_file(std::exchange(other.m_file, nullptr)), m_descriptor(other.m_descriptor),
      m_queueId(other.m_queueId)
{
}

InputLock& InputLock::operator=(InputLock&& other) noexcept
{
    if (this != &other) {
        release();
        m_file = std::exchange(other.m_file, nullptr);
        m_descriptor = other.m_descriptor;
        m_queueId = other.m_queueId;
    }
    return *this;
}

InputLock::~InputLock()
{
    release();
}

void InputLock::release() noexcept
{
    if (!m_file)
        return;
    // A descriptor that might still hold the lock is closed, which releases it.
    if (unlockByte(m_descriptor, m_queueId))
        m_file->giveBack(m_descriptor);
    else
        closeLockFile(m_descriptor);
    m_file = nullptr;
}

bool InputLock::acquire(LockFile& file, std::int64_t queueId, Mode mode)
{
    release();
    LockFile::Descriptor descriptor = file.take();
    if (!lockByte(descriptor, queueId, mode)) {
        file.giveBack(descriptor);
        return false;
    }
    m_file = &file;
    m_descriptor = descriptor;
    m_queueId = queueId;
    return true;
}

} // namespace qmgr
