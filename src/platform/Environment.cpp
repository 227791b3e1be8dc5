// SPDX-License-Identifier: Apache-2.0
#include "platform/Environment.h"

#include <cstdlib>

namespace platform {

// Reads and writes the process environment through the C library, copying each value out so that a
// later change cannot reach it; unset and empty read alike.
std::string environmentVariable(const char* name)
{
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

void setEnvironmentVariable(const char* name, const char* value)
{
#ifdef _WIN32
    _putenv_s(name, value);
#else
    setenv(name, value, 1);
#endif
}

} // namespace platform
