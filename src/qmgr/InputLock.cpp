/*
 * Locks single bytes of a file beside the store for input handles, and keeps a count of changes in
 * that file's mapped start. LockFile lends descriptors through take; InputLock::acquire locks the
 * queue's byte through one, and release unlocks it and hands the descriptor back. A change of
 * definitions runs from beginChange to endChange, with byte 0 locked and the count odd in between,
 * and settle evens an odd count once it gets that lock. The mutex guards the list of spare
 * descriptors, not the locks or the count.
 */
#include "qmgr/InputLock.h"

#include "platform/SharedCounter.h"

#include <atomic>
#include <system_error>
#include <utility>

namespace qmgr {

namespace {

// Descriptors kept for reuse beyond those in use: enough for the handles a relay opens at once.
constexpr std::size_t kMaxSpare = 16;

std::string lockFilePath(const std::string& storePath)
{
    return storePath + "-input-locks";
}

LockFile::Descriptor openLockFile(const std::string& path, unsigned mode)
{
    std::error_code error;
    LockFile::Descriptor descriptor = platform::openLockFile(path, mode, error);
    if (error)
        throw std::system_error(error, "input lock file");
    return descriptor;
}

} // namespace

LockFile::LockFile(const std::string& storePath, unsigned mode)
    : m_path(lockFilePath(storePath)), m_mode(mode)
{
    m_spare.reserve(kMaxSpare); // giving back never allocates
    Descriptor descriptor = openLockFile(m_path, mode);
    // Null means the count cannot be shared: changes, beginChange and settle then return at once,
    // while input locks still work.
    m_counter = platform::mapSharedCounter(descriptor);
    m_spare.push_back(descriptor);
}

LockFile::~LockFile()
{
    for (Descriptor descriptor : m_spare)
        platform::closeLockFile(descriptor);
    if (m_changing) // a change never ended, as in a killed process: closing releases its lock
        platform::closeLockFile(*m_changing);
    platform::unmapSharedCounter(m_counter);
}

std::optional<std::uint64_t> LockFile::changes() const
{
    if (!m_counter)
        return std::nullopt;
    return std::atomic_ref<std::uint64_t>(*m_counter).load(std::memory_order_acquire);
}

// The count changes only under the lock on byte 0, so reading and then storing it is safe.
void LockFile::beginChange()
{
    if (!m_counter)
        return;
    Descriptor descriptor = take();
    std::error_code error;
    if (!platform::lockByte(descriptor, 0, platform::LockMode::Exclusive,
                            platform::LockWait::UntilFree, &error)) {
        giveBack(descriptor);
        throw std::system_error(error, "input lock file");
    }
    // Kept so that endChange, or the destructor, can release the lock through the same descriptor.
    m_changing = descriptor;
    std::atomic_ref<std::uint64_t> count(*m_counter);
    // Setting the low bit, not adding 1, keeps the count odd after a killed change: 6 becomes 7,
    // and a leftover 7 stays 7.
    count.store(count.load() | 1);
}

void LockFile::endChange() noexcept
{
    if (!m_changing)
        return;
    // Counted before the unlock, so the next holder of byte 0 does not find this change's odd
    // count and take it for a killed one.
    std::atomic_ref<std::uint64_t> count(*m_counter);
    count.store(count.load() + 1);
    if (platform::unlockByte(*m_changing, 0))
        giveBack(*m_changing);
    else
        platform::closeLockFile(*m_changing);
    m_changing.reset();
}

std::optional<std::uint64_t> LockFile::settle()
{
    if (!m_counter)
        return std::nullopt;
    Descriptor descriptor = take();
    std::optional<std::uint64_t> settled;
    if (platform::lockByte(descriptor, 0, platform::LockMode::Exclusive)) {
        std::atomic_ref<std::uint64_t> count(*m_counter);
        // Holding byte 0 proves that no change is running, so an odd count is a leftover: 7
        // becomes 8, and 8 stays.
        if (count.load() & 1)
            count.store(count.load() + 1);
        settled = count.load();
        if (!platform::unlockByte(descriptor, 0)) {
            platform::closeLockFile(descriptor);
            return settled;
        }
    }
    giveBack(descriptor);
    return settled;
}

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
        // Within the reserved capacity push_back cannot throw, which the noexcept callers
        // endChange and release rely on.
        if (m_spare.size() < kMaxSpare) {
            m_spare.push_back(descriptor);
            return;
        }
    }
    platform::closeLockFile(descriptor);
}

// The source is left with a null m_file, so its destructor releases nothing and the lock is given
// up once.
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
    if (platform::unlockByte(m_descriptor, m_queueId))
        m_file->giveBack(m_descriptor);
    else
        platform::closeLockFile(m_descriptor);
    m_file = nullptr;
}

bool InputLock::acquire(LockFile& file, std::int64_t queueId, Mode mode)
{
    // The lock held before goes first, so after a false return or an exception this object holds
    // none.
    release();
    LockFile::Descriptor descriptor = file.take();
    if (!platform::lockByte(descriptor, queueId, mode)) {
        file.giveBack(descriptor);
        return false;
    }
    m_file = &file;
    m_descriptor = descriptor;
    m_queueId = queueId;
    return true;
}

} // namespace qmgr
