// SPDX-License-Identifier: Apache-2.0
#pragma once

namespace mq {
struct MqiEntryPoints;
}

namespace app {

struct StartOptions;

// The window runs from a module that the program loads only when it shows one, so that a headless
// run never loads Qt's GUI libraries. The module's one entry point: runs the window until the
// program ends and returns the exit status. backend is null when the MQI library named in the
// environment could not be used; loadError then says why, and the window shows it and ends.
using RunWindow = int (*)(int& argc, char** argv, const StartOptions& options,
                          const mq::MqiEntryPoints* backend, const char* loadError);
inline constexpr const char* kRunWindow = "twinfeedRunWindow";

} // namespace app
