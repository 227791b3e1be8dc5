// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <string>

namespace platform {

// A user as messages name one: "user NAME (UID)", or "user UID" when the system knows no name.
// POSIX only: Windows names no user in this program's messages.
std::string userName(unsigned long uid);

} // namespace platform
