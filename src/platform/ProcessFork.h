// SPDX-License-Identifier: Apache-2.0
#pragma once

namespace platform {

// Handlers that fork() runs in the process that forks: `prepare` before it, then `parent` in
// that process and `child` in the new one, which has only the thread that forked. Handlers
// registered later run their `prepare` first and their `parent` and `child` last. Nothing on
// Windows, which has no fork.
void setForkHandlers(void (*prepare)(), void (*parent)(), void (*child)());

} // namespace platform
