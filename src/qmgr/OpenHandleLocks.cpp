// SPDX-License-Identifier: Apache-2.0
#include "qmgr/OpenHandleLocks.h"

#include "qmgr/LockFile.h"

namespace qmgr {

namespace {

enum class Kind { Input, Output };

// Beyond the bytes of the input locks (a queue's id) and of the units of work (from 2^40).
std::int64_t firstByte(std::int64_t queueId, Kind kind)
{
    return (std::int64_t{1} << 41) +
           (queueId * 2 + (kind == Kind::Output ? 1 : 0)) * OpenHandleLocks::kMaxHandles;
}

// A count in progress holds each byte for an instant: a second pass finds the byte it held.
bool acquireFree(ByteLock& lock, LockFile& file, std::int64_t queueId, Kind kind)
{
    const std::int64_t first = firstByte(queueId, kind);
    for (int pass = 0; pass < 2; ++pass)
        for (std::int64_t offset = first; offset < first + OpenHandleLocks::kMaxHandles; ++offset)
            if (lock.acquire(file, offset, ByteLock::Mode::Exclusive))
                return true;
    return false;
}

std::int64_t countHeld(LockFile& file, std::int64_t queueId, Kind kind)
{
    const std::int64_t first = firstByte(queueId, kind);
    std::int64_t held = 0;
    ByteLock probe;
    for (std::int64_t offset = first; offset < first + OpenHandleLocks::kMaxHandles; ++offset) {
        if (probe.acquire(file, offset, ByteLock::Mode::Shared))
            probe.release();
        else
            ++held;
    }
    return held;
}

} // namespace

bool OpenHandleLocks::acquire(LockFile& file, std::int64_t queueId, mq::MQLONG openOptions)
{
    constexpr mq::MQLONG kInput =
        mq::MQOO_INPUT_AS_Q_DEF | mq::MQOO_INPUT_SHARED | mq::MQOO_INPUT_EXCLUSIVE;
    if ((openOptions & kInput) && !acquireFree(m_input, file, queueId, Kind::Input))
        return false;
    if ((openOptions & mq::MQOO_OUTPUT) && !acquireFree(m_output, file, queueId, Kind::Output)) {
        m_input.release();
        return false;
    }
    return true;
}

void OpenHandleLocks::abandon() noexcept
{
    m_input.abandon();
    m_output.abandon();
}

OpenHandleLocks::Counts OpenHandleLocks::count(LockFile& file, std::int64_t queueId)
{
    return {countHeld(file, queueId, Kind::Input), countHeld(file, queueId, Kind::Output)};
}

} // namespace qmgr
