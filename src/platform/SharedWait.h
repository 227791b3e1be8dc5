// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <chrono>
#include <cstdint>

namespace platform {

// Waiting on a 64-bit word of memory that processes share (see SharedCounter.h) without looking
// at it again and again: a thread sleeps until another thread, of any process that maps the
// word, changes it and wakes the word's waiters, or until the timeout. A wake that comes before
// the wait is not missed: the wait returns at once when the word no longer holds `seen`. It may
// also return early for no reason; the caller looks again. Where the word cannot be waited on
// this way (Windows, where words are not shared), the wait sleeps the timeout.
void waitWhileEqual(const std::uint64_t* word, std::uint64_t seen,
                    std::chrono::milliseconds timeout);
void wakeWaiters(const std::uint64_t* word);

} // namespace platform
