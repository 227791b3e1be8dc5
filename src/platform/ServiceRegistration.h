// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace platform {

// A Windows service as the service control manager keeps it: run as the local system account, in
// a process of its own, with the program and its arguments as its command line.
struct ServiceDefinition {
    enum class Start { Automatic, OnDemand }; // at boot, or by `net start` and the like

    std::wstring name;
    std::wstring description;
    std::filesystem::path program;
    std::vector<std::wstring> arguments;
    Start start = Start::Automatic;
};

// Whether the system has a service control manager: Windows.
bool hasServiceManager();

// The service's folder, for its settings and its output: Twinfeed in the machine's folder of
// program data (%ProgramData%), not made here. Empty outside Windows.
std::filesystem::path serviceFolder();

// The command line that runs `program` with `arguments`, each quoted as Windows programs read
// their command lines back (the C library's rules).
std::wstring commandLine(const std::filesystem::path& program,
                         const std::vector<std::wstring>& arguments);

// Registers the service, whose failures with an exit code of its own count for the manager's
// recovery actions as a crash does. Empty, or why it could not (not an administrator's, a service
// of that name exists); nothing is left registered then.
std::string installService(const ServiceDefinition& service);

// Stops the service when it runs, waiting up to 10 s, and removes it. Empty, or why it could not.
std::string uninstallService(const std::wstring& name);

} // namespace platform
