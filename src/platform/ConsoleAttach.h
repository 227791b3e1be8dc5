// SPDX-License-Identifier: Apache-2.0
#pragma once

namespace platform {

// Windows runs a window program (twinfeed.exe, of the GUI subsystem) without a console, so that
// none opens beside its window; run from a console for an answer there (help, a usage error, the
// service installed), it writes to the console that started it: each standard stream without a
// handle is connected to that console, if there is one. Streams that have one (a file, a pipe)
// stay as they are. Nothing elsewhere.
void useParentConsole();

// Ctrl+C to a console program that runs in a console of its own, as if it were pressed there: for
// a caller without a console (the service), which joins that console for the moment and ignores
// the event itself. False when it could not be sent, and always outside Windows.
bool interruptConsoleProgram(long long processId);

} // namespace platform
