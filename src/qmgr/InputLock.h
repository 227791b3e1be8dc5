#pragma once

#include <cstdint>
#include <string>

namespace qmgr {

// Input exclusivity between handles of any process: an input handle holds a lock on one byte
// (the queue's id) of a lock file beside the store, shared for MQOO_INPUT_SHARED and exclusive
// for MQOO_INPUT_EXCLUSIVE. The locks belong to the open file, so a killed process leaves none.
class InputLock {
public:
    enum class Mode { Shared, Exclusive };

    InputLock() = default;
    InputLock(InputLock&& other) noexcept;
    InputLock& operator=(InputLock&& other) noexcept;
    ~InputLock();

    // False when another handle holds a conflicting lock. Throws std::system_error when the lock
    // file cannot be opened.
    bool acquire(const std::string& storePath, std::int64_t queueId, Mode mode);

private:
    void release();

#ifdef _WIN32
    void* m_file = nullptr;
#else
    int m_fd = -1;
#endif
};

} // namespace qmgr
