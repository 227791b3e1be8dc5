// SPDX-License-Identifier: Apache-2.0
#include "platform/StaticThreads.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace platform {

bool staticsMayJoinThreads()
{
#ifdef _WIN32
    // Whether the module that holds this code is the program rather than a DLL.
    HMODULE module = nullptr;
    GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                           GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCSTR>(&staticsMayJoinThreads), &module);
    return module == GetModuleHandleA(nullptr);
#else
    return true;
#endif
}

} // namespace platform
