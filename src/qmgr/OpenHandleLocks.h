// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "mq/MqiDefinitions.h"
#include "qmgr/ByteLock.h"

#include <cstdint>

namespace qmgr {

class LockFile;

// The locks by which a queue's open handles are counted across processes: each handle open for
// input, and each open for output, holds one byte of its queue's range in the LockFile, the first
// free one, exclusively; a count tries each byte of the range. A killed process's locks go with
// it, so its handles leave the counts at once.
class OpenHandleLocks {
public:
    // The most handles a queue has open at once for input, and for output.
    static constexpr std::int64_t kMaxHandles = 1024;

    struct Counts {
        std::int64_t input = 0;
        std::int64_t output = 0;
    };

    // The locks of a handle opened with these MQOO_ options: for input, for output, both or
    // none. False when the queue has kMaxHandles open for one of its uses already.
    bool acquire(LockFile& file, std::int64_t queueId, mq::MQLONG openOptions);
    // In a process made by fork(): see ByteLock::abandon.
    void abandon() noexcept;

    static Counts count(LockFile& file, std::int64_t queueId);

private:
    ByteLock m_input;
    ByteLock m_output;
};

} // namespace qmgr
