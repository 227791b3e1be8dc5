// SPDX-License-Identifier: Apache-2.0
#pragma once

namespace platform {

// Whether this code may start a thread that one of its static objects joins when it is
// destroyed. Not inside a Windows DLL (the MQI library there): Windows destroys a DLL's static
// objects under the loader lock when it is unloaded, and the thread could not end to be joined
// until that lock is free.
bool staticsMayJoinThreads();

} // namespace platform
