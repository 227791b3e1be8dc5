// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "platform/FileLock.h"

#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace qmgr {

// The file beside a store that its processes share: "<store>-input-locks". Its byte at offset
// queueId is locked by the input handles of that queue, its byte at unitOfWorkByte(id) by the
// unit of work of that id while its owner lives (see ByteLock), the bytes from 2^41 by the open
// handles that OpenHandleLocks counts, the byte at subscriptionByte(id) by the handle of that
// subscription (Subscriptions); its first 32 bytes are mapped into memory: the first 8 count the
// changes to the queue definitions and the queue manager's state, so that a process knows without
// reading the store whether what it keeps of them is still right, the next 8 hold the id of the
// process in a write transaction, so that a writer kept waiting can say who holds the store, the
// next 16 count the commits that changed the store and the threads waiting for one (asynchronous
// consumers), so that a write wakes them. Created with the mode of the store file; a file found
// there is used only when it is a regular file of this process's user with no other name (never
// through a symbolic link), and its mode is left as it is. One per store and process;
// thread-safe.
class LockFile {
public:
    // The byte a unit of work's owner holds locked: far beyond any queue's id.
    static constexpr std::int64_t unitOfWorkByte(std::int64_t id) { return (1LL << 40) + id; }
    // The byte a subscription's handle holds locked: beyond the open handles' bytes (from 2^41,
    // 2048 a queue), below the units of work's (their ids are from 2^47).
    static constexpr std::int64_t subscriptionByte(std::int64_t id) { return (1LL << 42) + id; }

    // Throws StoreError, saying why, when the file cannot be opened or is refused.
    LockFile(const std::string& storePath, unsigned mode);
    ~LockFile();
    LockFile(const LockFile&) = delete;
    LockFile& operator=(const LockFile&) = delete;

    // The count of changes, or nullopt when it cannot be shared here (whoever keeps a copy of the
    // definitions must then read them again each time). An odd count says that a change may be
    // committed and not yet counted: a copy read then must not be kept. A process killed inside
    // a change leaves the count odd; settle() mends that.
    std::optional<std::uint64_t> changes() const;
    // Around each change of definitions or state, its commit included: beginChange waits for the
    // change of any other process to end and makes the count odd, endChange makes it even again
    // (a count no copy was kept with). Changes are one at a time, by a lock on byte 0 of the file
    // (queue ids start at 1); a killed process leaves no lock.
    void beginChange();
    void endChange() noexcept;
    // An odd count with no change in progress (its process was killed) made even; the count,
    // or nullopt while a change is in progress.
    std::optional<std::uint64_t> settle();

    // Around each write transaction of this process (a store to shared memory, no system call):
    // the process is recorded as the one holding the store's write lock.
    void beginWrite() noexcept;
    void endWrite() noexcept;
    // The count of commits that changed the store, by the processes that map it (nullopt where
    // it cannot be shared), and a wait for the next: noteWrite counts one and wakes the waiters
    // (Transaction notes its commits, and whatever else should wake them notes one too),
    // waitForWrite returns when the count is no longer seen, or after the timeout.
    std::optional<std::uint64_t> writes() const;
    void noteWrite() noexcept;
    void waitForWrite(std::uint64_t seen, std::chrono::milliseconds timeout);
    // The process recorded as holding the write lock, or nullopt when none is, or when it cannot
    // be shared here.
    std::optional<long long> writer() const;

    using Descriptor = platform::LockDescriptor;
    // A descriptor of the file holding no lock: open ones are reused, as opening costs more
    // than the lock.
    Descriptor take();
    // A descriptor whose lock has been released.
    void giveBack(Descriptor descriptor);

private:
    std::string m_path;
    unsigned m_mode = 0;
    // The shared mapping, used through std::atomic_ref: kChanges, kWriter.
    std::uint64_t* m_shared = nullptr;
    std::uint64_t m_processId = 0;
    std::optional<Descriptor> m_changing; // holds the lock on byte 0 during a change
    std::mutex m_mutex;
    std::vector<Descriptor> m_spare;
};

} // namespace qmgr
