// SPDX-License-Identifier: Apache-2.0
#include "qmgr/ByteLock.h"

#include <utility>

namespace qmgr {

// A null m_file is what marks a lock as not held, so clearing it in the source keeps the
// moved-from object from unlocking a byte this one now owns.
ByteLock::ByteLock(ByteLock&& other) noexcept
    : m_file(std::exchange(other.m_file, nullptr)), m_descriptor(other.m_descriptor),
      m_offset(other.m_offset)
{
}

ByteLock& ByteLock::operator=(ByteLock&& other) noexcept
{
    if (this != &other) {
        // The lock held so far is given up before the other's is taken over; the self-move test
        // above keeps an object from dropping its own.
        release();
        m_file = std::exchange(other.m_file, nullptr);
        m_descriptor = other.m_descriptor;
        m_offset = other.m_offset;
    }
    return *this;
}

ByteLock::~ByteLock()
{
    release();
}

void ByteLock::release() noexcept
{
    if (!m_file)
        return;
    // A descriptor that might still hold the lock is closed, which releases it.
    if (platform::unlockByte(m_descriptor, m_offset))
        m_file->giveBack(m_descriptor);
    else
        platform::closeLockFile(m_descriptor);
    m_file = nullptr;
}

void ByteLock::abandon() noexcept
{
    if (m_file)
        platform::closeLockFile(m_descriptor);
    m_file = nullptr;
}

bool ByteLock::acquire(LockFile& file, std::int64_t offset, Mode mode)
{
    // An object holds one lock at a time, so after a failed acquire it holds none, not the earlier
    // one.
    release();
    LockFile::Descriptor descriptor = file.take();
    if (!platform::lockByte(descriptor, offset, mode)) {
        file.giveBack(descriptor);
        return false;
    }
    m_file = &file;
    m_descriptor = descriptor;
    m_offset = offset;
    return true;
}

} // namespace qmgr
