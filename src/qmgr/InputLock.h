#pragma once

#include "platform/FileLock.h"

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace qmgr {

// The file beside a store that its processes share: "<store>-input-locks". Its byte at offset
// queueId is locked by the input handles of that queue (see InputLock); its first 8 bytes,
// mapped into memory, count the changes to the queue definitions and the queue manager's state,
// so that a process knows without reading the store whether what it keeps of them is still
// right. Created with the mode of the store file. One per store and process; thread-safe.
class LockFile {
public:
    // Throws std::system_error when the file cannot be opened.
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

    using Descriptor = platform::LockDescriptor;
    // A descriptor of the file holding no lock: open ones are reused, as opening costs more
    // than the lock.
    Descriptor take();
    // A descriptor whose lock has been released.
    void giveBack(Descriptor descriptor);

private:
    std::string m_path;
    unsigned m_mode = 0;
    std::uint64_t* m_counter = nullptr;   // in the shared mapping, used through std::atomic_ref
    std::optional<Descriptor> m_changing; // holds the lock on byte 0 during a change
    std::mutex m_mutex;
    std::vector<Descriptor> m_spare;
};

// Input exclusivity between handles of any process: an input handle holds a lock on one byte
// (the queue's id) of the store's LockFile, shared for MQOO_INPUT_SHARED and exclusive for
// MQOO_INPUT_EXCLUSIVE. Each handle locks through a descriptor of its own: the locks belong to
// the open file, so two handles of one process conflict as two processes do, and a killed
// process leaves none.
class InputLock {
public:
    using Mode = platform::LockMode;

    InputLock() = default;
    InputLock(InputLock&& other) noexcept;
    InputLock& operator=(InputLock&& other) noexcept;
    ~InputLock();

    // False when another handle holds a conflicting lock. Throws std::system_error when the lock
    // file cannot be opened. The file outlives the lock.
    bool acquire(LockFile& file, std::int64_t queueId, Mode mode);

private:
    void release() noexcept;

    LockFile* m_file = nullptr;
    LockFile::Descriptor m_descriptor{};
    std::int64_t m_queueId = 0;
};

} // namespace qmgr
