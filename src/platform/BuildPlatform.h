// SPDX-License-Identifier: Apache-2.0
#pragma once

namespace platform {

// Whether the program is built for Windows: for the few constants that differ by system at
// compile time (the MQI's MQAT_DEFAULT), which a call into this library cannot give.
#ifdef _WIN32
inline constexpr bool kBuiltForWindows = true;
#else
inline constexpr bool kBuiltForWindows = false;
#endif

} // namespace platform
