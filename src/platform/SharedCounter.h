#pragma once

#include "platform/FileLock.h"

#include <cstdint>

namespace platform {

// The first 8 bytes of an open lock file mapped into this process's memory, shared with every
// process that maps them; the file grows to hold them, keeping what another process may have
// counted there already. Used through std::atomic_ref. nullptr where they cannot be shared (on
// Windows, or when the mapping fails): whoever keeps a copy of what the count guards must then
// read it again each time.
std::uint64_t* mapSharedCounter(LockDescriptor file);
void unmapSharedCounter(std::uint64_t* counter);

} // namespace platform
