// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <string>

namespace platform {

// The value of an environment variable as the environment holds its bytes; empty when unset.
std::string environmentVariable(const char* name);
// Sets it for this process and the programs it starts.
void setEnvironmentVariable(const char* name, const char* value);

} // namespace platform
