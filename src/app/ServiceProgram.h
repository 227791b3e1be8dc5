// SPDX-License-Identifier: Apache-2.0
#pragma once

namespace app {

class ServiceCommandLine;

// twinfeed --install-service: registers the Windows service "Twinfeed", which runs this folder's
// twinfeed.exe --service with the relay's options; --uninstall-service stops and removes it. What
// was done, or why not, on standard output or error; the exit status.
int installService(const ServiceCommandLine& line);
int uninstallService();

// twinfeed --service, as the service control manager runs it: the relay is the console program
// beside this one run headless (--headless --start) in a process of its own, as the common service
// wrappers run a program. Its standard output and error go to stdout.log and stderr.log in
// %ProgramData%\Twinfeed, rotated at 10 MiB with two older copies kept, beside the service's own
// lines (the relay's start and end). The manager's Stop is Ctrl+C to the relay, which ends it as
// SIGTERM does on Linux; one that has not ended 4 s later is killed. The service ends with the
// relay's exit status: 1 after a fault stop with --restart-after 0.
int runService(int& argc, char** argv, const ServiceCommandLine& line);

} // namespace app
