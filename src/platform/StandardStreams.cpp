// SPDX-License-Identifier: Apache-2.0
#include "platform/StandardStreams.h"

#ifdef _WIN32
#include <cstdio>
#include <fcntl.h>
#include <initializer_list>
#include <io.h>
#endif

namespace platform {

// Switches the C library's three standard streams to binary mode on Windows, and does nothing
// elsewhere.
void useBinaryStandardStreams()
{
#ifdef _WIN32
    for (std::FILE* stream : {stdin, stdout, stderr})
        _setmode(_fileno(stream), _O_BINARY);
#endif
}

} // namespace platform
