// SPDX-License-Identifier: Apache-2.0
#include "platform/HostCodePage.h"

namespace platform {

// Chooses the code page at compile time, by the target platform.
HostCodePage hostCodePage()
{
#ifdef _WIN32
    return HostCodePage::System;
#else
    return HostCodePage::Latin1;
#endif
}

} // namespace platform
