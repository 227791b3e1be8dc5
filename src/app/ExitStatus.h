// SPDX-License-Identifier: Apache-2.0
#pragma once

namespace app {

// twinfeed's exit statuses, as its manual page gives them.
enum ExitStatus {
    kExitEnded = 0,       // ended by SIGTERM, SIGINT or Exit
    kExitCannotStart = 1, // could not start at all, or stopped for a fault with no restart to come
    kExitUsage = 2,       // a bad option or value
};

} // namespace app
