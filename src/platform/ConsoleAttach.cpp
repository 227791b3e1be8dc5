// SPDX-License-Identifier: Apache-2.0
#include "platform/ConsoleAttach.h"

#ifdef _WIN32
#include <cstdio>
#include <windows.h>
#endif

namespace platform {

#ifdef _WIN32

namespace {

bool hasHandle(DWORD stream)
{
    const HANDLE handle = GetStdHandle(stream);
    return handle && handle != INVALID_HANDLE_VALUE;
}

// This process's answer to the Ctrl+C that it sends. Not SetConsoleCtrlHandler(nullptr, TRUE):
// programs that it starts afterwards would inherit that and ignore Ctrl+C too.
BOOL WINAPI ignoreEvent(DWORD)
{
    return TRUE;
}

} // namespace

void useParentConsole()
{
    const bool out = hasHandle(STD_OUTPUT_HANDLE);
    const bool errors = hasHandle(STD_ERROR_HANDLE);
    if ((out && errors) || !AttachConsole(ATTACH_PARENT_PROCESS))
        return;
    // The program writes through the C library's streams; binary, as they are everywhere else
    // (StandardStreams).
    if (!out)
        std::freopen("CONOUT$", "wb", stdout);
    if (!errors)
        std::freopen("CONOUT$", "wb", stderr);
}

bool interruptConsoleProgram(long long processId)
{
    if (!AttachConsole(DWORD(processId)))
        return false;
    SetConsoleCtrlHandler(ignoreEvent, TRUE);
    const bool sent = GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0);
    FreeConsole();
    return sent;
}

#else

void useParentConsole() {}

bool interruptConsoleProgram(long long)
{
    return false;
}

#endif

} // namespace platform
