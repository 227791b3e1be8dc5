// SPDX-License-Identifier: Apache-2.0
#include "platform/ProcessFork.h"

#ifndef _WIN32
#include <pthread.h>
#endif

namespace platform {

// Hands the handlers to pthread_atfork, which keeps them for the life of the process: a second
// call adds to the first.
void setForkHandlers(void (*prepare)(), void (*parent)(), void (*child)())
{
#ifdef _WIN32
    (void)prepare;
    (void)parent;
    (void)child;
#else
    pthread_atfork(prepare, parent, child);
#endif
}

} // namespace platform
