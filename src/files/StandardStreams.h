#pragma once

#include <cstdio>
#include <initializer_list>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

namespace files {

// Standard input, output and error pass bytes through unchanged: Windows would otherwise turn LF
// into CR LF on the way out, CR LF into LF on the way in and stop reading at a Ctrl+Z. So message
// bytes stay bytes, and the programs' lines end alike on every system.
inline void useBinaryStandardStreams()
{
#ifdef _WIN32
    for (std::FILE* stream : {stdin, stdout, stderr})
        _setmode(_fileno(stream), _O_BINARY);
#endif
}

} // namespace files
