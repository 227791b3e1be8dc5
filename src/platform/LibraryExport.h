// SPDX-License-Identifier: Apache-2.0
#pragma once

// Marks a function that a shared library exports by its name (the MQI's C entry points). An
// attribute the compiler must see, so a macro here rather than a function of this library.
#ifdef _WIN32
#define TWINFEED_EXPORT __declspec(dllexport)
#else
#define TWINFEED_EXPORT __attribute__((visibility("default")))
#endif
