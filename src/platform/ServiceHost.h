// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <functional>
#include <string>

namespace platform {

// The program as a Windows service, run by the service control manager: the manager sees it start
// (start pending), run, stop (stop pending) and end (stopped) with the exit code of `body`.
class ServiceHost {
public:
    // What the service does, on the thread that the manager starts for it; it calls
    // reportRunning() once it runs and returns its exit status once it has ended: 0 stops the
    // service without an error, any other value with that service-specific exit code, to which the
    // manager's recovery actions apply.
    using Body = std::function<int(ServiceHost&)>;

    // Hands the calling thread (the program's first) to the manager and returns once the service
    // has stopped: empty, or why the program cannot run as the service named `name` (the manager
    // did not start it; always outside Windows).
    static std::string run(const std::wstring& name, const Body& body);

    void reportRunning();
    // `stop` runs on the manager's thread when it asks the service to stop (its Stop, the
    // system's shutdown), at once when it has asked already. Reset it (nullptr) before what it
    // refers to ends.
    void onStop(std::function<void()> stop);

protected:
    ServiceHost() = default; // made by run() alone
};

} // namespace platform
