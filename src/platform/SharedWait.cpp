// SPDX-License-Identifier: Apache-2.0
#include "platform/SharedWait.h"

#ifdef _WIN32
#include <thread>
#else
#include <bit>
#include <climits>
#include <ctime>
#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

namespace platform {

#ifdef _WIN32

void waitWhileEqual(const std::uint64_t*, std::uint64_t, std::chrono::milliseconds timeout)
{
    std::this_thread::sleep_for(timeout);
}

void wakeWaiters(const std::uint64_t*) {}

#else

namespace {

// A futex is 32 bits: the word's low half, which changes with every increment.
const std::uint32_t* lowHalf(const std::uint64_t* word)
{
    return reinterpret_cast<const std::uint32_t*>(word) +
           (std::endian::native == std::endian::big ? 1 : 0);
}

} // namespace

// Not FUTEX_PRIVATE_FLAG: the word is in a shared file mapping, and the waiters of other
// processes are woken too.
void waitWhileEqual(const std::uint64_t* word, std::uint64_t seen,
                    std::chrono::milliseconds timeout)
{
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(timeout);
    timespec relative = {};
    relative.tv_sec = static_cast<time_t>(seconds.count());
    relative.tv_nsec = static_cast<long>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(timeout - seconds).count());
    ::syscall(SYS_futex, lowHalf(word), FUTEX_WAIT, static_cast<std::uint32_t>(seen), &relative,
              nullptr, 0);
}

void wakeWaiters(const std::uint64_t* word)
{
    ::syscall(SYS_futex, lowHalf(word), FUTEX_WAKE, INT_MAX, nullptr, nullptr, 0);
}

#endif

} // namespace platform
