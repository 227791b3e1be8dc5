// SPDX-License-Identifier: Apache-2.0
#pragma once

namespace platform {

// Standard input, output and error pass bytes through unchanged: Windows would otherwise turn LF
// into CR LF on the way out, CR LF into LF on the way in and stop reading at a Ctrl+Z. So message
// bytes stay bytes, and the programs' lines end alike on every system. Cheap to call again.
void useBinaryStandardStreams();

} // namespace platform
