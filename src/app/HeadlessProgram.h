#pragma once

namespace mq {
class Mqi;
}

namespace app {

struct StartOptions;

// --headless: the relay on a QCoreApplication with a panel of its own, until SIGTERM or SIGINT.
// Alerts, hints and the result line of a stop go to standard error; a line at each start and at
// most one every 10 s while messages move go to standard output. Returns the exit status.
int runHeadless(int& argc, char** argv, const StartOptions& options, const mq::Mqi& mqi);

} // namespace app
