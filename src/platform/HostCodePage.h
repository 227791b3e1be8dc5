// SPDX-License-Identifier: Apache-2.0
#pragma once

namespace platform {

// The single-byte code page of the text that the system's programs exchange. Elsewhere than
// Windows it is taken to be ISO 8859-1, where every byte is one character and back; on Windows
// it is the system's ANSI code page.
enum class HostCodePage { Latin1, System };
HostCodePage hostCodePage();

} // namespace platform
