// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>

// What the recording MQI library saw on its most recent call: the call's name and its arguments
// as integers (addresses for pointers, the value for the by-value MQLONG and handle arguments).
struct RecordedCall {
    const char* name; // a literal of the library: valid while it is loaded
    std::intptr_t arguments[9];
    int argumentCount;
};

// The recording library exports this beside the six calls.
using LastCallFunction = const RecordedCall* (*)();
inline constexpr const char* kLastCallSymbol = "twinfeedLastCall";
