#pragma once

#include "files/Settings.h"

#include <optional>

namespace engine {
class Relay;
class RelayPanel;
} // namespace engine

namespace app {

struct StartOptions;

// The settings of the run: the file that --settings named, else twinfeed.ini from the current
// folder or the program's folder. Needs the application object.
std::optional<files::Settings> startSettings(const StartOptions& options);

// The start-up as the operator would make it: the command line's values typed into their fields,
// then the window's load with the settings, then Start when --start asks for it and the load's
// auto start did not run.
void startUp(engine::Relay& relay, engine::RelayPanel& panel, const StartOptions& options,
             const std::optional<files::Settings>& settings);

} // namespace app
