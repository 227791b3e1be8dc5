// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <ctime>

namespace platform {

// The calendar time of `at` in the local time zone (thread-safe, unlike std::localtime).
std::tm localTime(std::time_t at);

} // namespace platform
