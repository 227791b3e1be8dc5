// SPDX-License-Identifier: Apache-2.0
#include "qmgr/LockFile.h"

#include "platform/ProcessIdentity.h"
#include "platform/SharedCounter.h"
#include "platform/SharedWait.h"
#include "qmgr/StoreError.h"

#include <atomic>
#include <sqlite3.h>
#include <system_error>

namespace qmgr {

namespace {

// Descriptors kept for reuse beyond those in use: enough for the handles a relay opens at once.
constexpr std::size_t kMaxSpare = 16;

// The words of the shared mapping.
constexpr std::size_t kChanges = 0;
constexpr std::size_t kWriter = 1;
constexpr std::size_t kWrites = 2;
constexpr std::size_t kWaiters = 3;
constexpr std::size_t kSharedWords = 4;

std::string lockFilePath(const std::string& storePath)
{
    return storePath + "-input-locks";
}

// What a refused lock file is, for the operator.
const char* refusalText(platform::LockFileRefusal refusal)
{
    using Refusal = platform::LockFileRefusal;
    switch (refusal) {
    case Refusal::SymbolicLink: return "is a symbolic link";
    case Refusal::NotRegular: return "is not a regular file";
    case Refusal::OtherOwner: return "belongs to another user";
    case Refusal::SeveralNames: return "has other names (hard links)";
    case Refusal::None: break;
    }
    return "";
}

LockFile::Descriptor openLockFile(const std::string& path, unsigned mode)
{
    platform::OpenedLockFile opened = platform::openLockFile(path, mode);
    if (opened.refusal != platform::LockFileRefusal::None)
        throw StoreError(SQLITE_CANTOPEN,
                         "its lock file " + path + " " + refusalText(opened.refusal));
    if (opened.error)
        throw StoreError(SQLITE_CANTOPEN,
                         "its lock file " + path + " cannot be opened: " + opened.error.message());
    return opened.descriptor;
}

} // namespace

LockFile::LockFile(const std::string& storePath, unsigned mode)
    : m_path(lockFilePath(storePath)), m_mode(mode),
      m_processId(static_cast<std::uint64_t>(platform::processId()))
{
    m_spare.reserve(kMaxSpare); // giving back never allocates
    Descriptor descriptor = openLockFile(m_path, mode);
    m_shared = platform::mapSharedCounters(descriptor, kSharedWords);
    m_spare.push_back(descriptor);
}

LockFile::~LockFile()
{
    for (Descriptor descriptor : m_spare)
        platform::closeLockFile(descriptor);
    if (m_changing) // a change never ended, as in a killed process: closing releases its lock
        platform::closeLockFile(*m_changing);
    platform::unmapSharedCounters(m_shared, kSharedWords);
}

std::optional<std::uint64_t> LockFile::changes() const
{
    if (!m_shared)
        return std::nullopt;
    return std::atomic_ref<std::uint64_t>(m_shared[kChanges]).load(std::memory_order_acquire);
}

void LockFile::beginWrite() noexcept
{
    if (m_shared)
        std::atomic_ref<std::uint64_t>(m_shared[kWriter]).store(m_processId);
}

// Left alone when another process has recorded itself meanwhile (a write of this one that
// ended without being recorded as begun, say).
void LockFile::endWrite() noexcept
{
    if (!m_shared)
        return;
    std::uint64_t mine = m_processId;
    std::atomic_ref<std::uint64_t>(m_shared[kWriter]).compare_exchange_strong(mine, 0);
}

std::optional<std::uint64_t> LockFile::writes() const
{
    if (!m_shared)
        return std::nullopt;
    return std::atomic_ref<std::uint64_t>(m_shared[kWrites]).load();
}

// A system call only while someone waits.
void LockFile::noteWrite() noexcept
{
    if (!m_shared)
        return;
    std::atomic_ref<std::uint64_t>(m_shared[kWrites]).fetch_add(1);
    if (std::atomic_ref<std::uint64_t>(m_shared[kWaiters]).load() != 0)
        platform::wakeWaiters(&m_shared[kWrites]);
}

// Counted as a waiter before the count is compared, so that a write in between wakes it. A
// process killed while waiting leaves the waiters' count too high, which costs writers a system
// call each and nothing else.
void LockFile::waitForWrite(std::uint64_t seen, std::chrono::milliseconds timeout)
{
    if (!m_shared)
        return;
    std::atomic_ref<std::uint64_t> waiters(m_shared[kWaiters]);
    waiters.fetch_add(1);
    platform::waitWhileEqual(&m_shared[kWrites], seen, timeout);
    waiters.fetch_sub(1);
}

std::optional<long long> LockFile::writer() const
{
    if (!m_shared)
        return std::nullopt;
    std::uint64_t writer = std::atomic_ref<std::uint64_t>(m_shared[kWriter]).load();
    if (writer == 0)
        return std::nullopt;
    return static_cast<long long>(writer);
}

// The count changes only under the lock on byte 0, so reading and then storing it is safe.
void LockFile::beginChange()
{
    if (!m_shared)
        return;
    Descriptor descriptor = take();
    std::error_code error;
    if (!platform::lockByte(descriptor, 0, platform::LockMode::Exclusive,
                            platform::LockWait::UntilFree, &error)) {
        giveBack(descriptor);
        throw std::system_error(error, "input lock file");
    }
    m_changing = descriptor;
    std::atomic_ref<std::uint64_t> count(m_shared[kChanges]);
    count.store(count.load() | 1);
}

void LockFile::endChange() noexcept
{
    if (!m_changing)
        return;
    std::atomic_ref<std::uint64_t> count(m_shared[kChanges]);
    count.store(count.load() + 1);
    if (platform::unlockByte(*m_changing, 0))
        giveBack(*m_changing);
    else
        platform::closeLockFile(*m_changing);
    m_changing.reset();
}

std::optional<std::uint64_t> LockFile::settle()
{
    if (!m_shared)
        return std::nullopt;
    Descriptor descriptor = take();
    std::optional<std::uint64_t> settled;
    if (platform::lockByte(descriptor, 0, platform::LockMode::Exclusive)) {
        std::atomic_ref<std::uint64_t> count(m_shared[kChanges]);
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
        if (m_spare.size() < kMaxSpare) {
            m_spare.push_back(descriptor);
            return;
        }
    }
    platform::closeLockFile(descriptor);
}

} // namespace qmgr
