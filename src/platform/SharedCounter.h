// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "platform/FileLock.h"

#include <cstddef>
#include <cstdint>

namespace platform {

// The first `count` 64-bit words of an open lock file mapped into this process's memory, shared
// with every process that maps them; a shorter file grows to hold them, keeping what another
// process may have written there already (its space is allocated, so that a full disk refuses
// the mapping instead of failing a later write to it). Used through std::atomic_ref. nullptr
// where they cannot be shared (on Windows, or when the mapping fails): whoever keeps a copy of
// what they guard must then read it again each time.
std::uint64_t* mapSharedCounters(LockDescriptor file, std::size_t count);
void unmapSharedCounters(std::uint64_t* counters, std::size_t count);

} // namespace platform
