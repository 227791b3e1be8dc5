// SPDX-License-Identifier: Apache-2.0
#include "platform/Terminal.h"

#ifdef _WIN32
#include <cstdio>
#include <io.h>
#else
#include <unistd.h>
#endif

namespace platform {

// Asks the C library about standard output's descriptor: on Windows any nonzero answer means a
// terminal, on POSIX 1.
bool standardOutputIsTerminal()
{
#ifdef _WIN32
    return _isatty(_fileno(stdout)) != 0;
#else
    return isatty(STDOUT_FILENO) == 1;
#endif
}

} // namespace platform
