// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "platform/FileLock.h"
#include "qmgr/LockFile.h"

#include <cstdint>

namespace qmgr {

// A lock on one byte of the store's LockFile: an input handle's on its queue's id, shared for
// MQOO_INPUT_SHARED and exclusive for MQOO_INPUT_EXCLUSIVE, so that input exclusivity holds
// between handles of any process; a unit of work's on LockFile::unitOfWorkByte(id), exclusive,
// so that another process that can take it knows the owner is gone; an open handle's on a byte
// that OpenHandleLocks counts. Each lock is held through a descriptor of its own: the locks
// belong to the open file, so two locks of one process conflict as two processes' do, and a
// killed process leaves none.
class ByteLock {
public:
    using Mode = platform::LockMode;

    ByteLock() = default;
    ByteLock(ByteLock&& other) noexcept;
    ByteLock& operator=(ByteLock&& other) noexcept;
    ~ByteLock();

    // False when another lock conflicts. Throws StoreError when the lock file cannot be opened.
    // The file outlives the lock.
    bool acquire(LockFile& file, std::int64_t offset, Mode mode);
    bool held() const { return m_file != nullptr; }
    void release() noexcept;
    // In a process made by fork(): the descriptor, which shares its lock with the parent's, is
    // closed without unlocking, so the parent keeps the lock.
    void abandon() noexcept;

private:
    LockFile* m_file = nullptr;
    LockFile::Descriptor m_descriptor{};
    std::int64_t m_offset = 0;
};

} // namespace qmgr
