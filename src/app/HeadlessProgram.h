// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <functional>
#include <string>

namespace mq {
class Mqi;
}

namespace app {

struct StartOptions;

// --headless: the relay on a QCoreApplication with a panel of its own, until SIGTERM or SIGINT.
// Alerts with their causes and their ends, hints and the result line of a stop go to standard
// error; a line at each start and at most one every 10 s while messages move go to standard
// output; --status-file keeps the state for monitoring. backendCause: what the MQ backend says of
// a failure to connect (HeadlessPanel::BackendCause). Returns the exit status.
int runHeadless(int& argc, char** argv, const StartOptions& options, const mq::Mqi& mqi,
                const std::function<std::string()>& backendCause);

} // namespace app
