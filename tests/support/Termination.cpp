// SPDX-License-Identifier: Apache-2.0
#include "Termination.h"

// Here rather than in the platform library: on Windows, sending the event takes this process off
// its own console for the moment, which only a test may do.
#ifdef _WIN32
#include <windows.h>

namespace {

// This process's own answer to the Ctrl+C it sends. Not SetConsoleCtrlHandler(nullptr, TRUE):
// that flag is inherited, and the programs started after it would ignore Ctrl+C too.
BOOL WINAPI ignoreEvent(DWORD)
{
    return TRUE;
}

} // namespace
#endif

bool sendTermination(QProcess& program, [[maybe_unused]] int signal)
{
#ifdef _WIN32
    // A console control event reaches only the processes of the sender's console: this process
    // joins the program's console for the moment, ignoring the event itself.
    FreeConsole();
    if (!AttachConsole(DWORD(program.processId())))
        return false;
    SetConsoleCtrlHandler(ignoreEvent, TRUE);
    const bool sent = GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0);
    FreeConsole();
    return sent;
#else
    return ::kill(pid_t(program.processId()), signal) == 0;
#endif
}
