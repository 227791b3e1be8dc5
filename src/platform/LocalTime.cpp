// SPDX-License-Identifier: Apache-2.0
#include "platform/LocalTime.h"

namespace platform {

// Converts through the platform's reentrant call, whose two forms take their arguments in opposite
// order.
std::tm localTime(std::time_t at)
{
    std::tm local = {};
#ifdef _WIN32
    localtime_s(&local, &at);
#else
    localtime_r(&at, &local);
#endif
    return local;
}

} // namespace platform
