// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "files/SettingsFile.h"

#include <QByteArray>

namespace engine {
class Relay;
class RelayPanel;
} // namespace engine

namespace app {

struct StartOptions;

// The settings file of the run: the one that --settings named, else the first twinfeed.ini of the
// current folder, the program's folder and the user's settings folder (files::userSettingsFolder).
// Needs the application object.
files::SettingsFile startSettings(const StartOptions& options);

// What the start line says of the settings: "settings PATH", "no settings file: the default
// queues", or the file that was found and is not used.
QByteArray settingsText(const files::SettingsFile& settings);

// The start-up as the operator would make it: the command line's values typed into their fields,
// then the window's load with the settings, then Start when --start asks for it and the load's
// auto start did not run. A settings file that cannot be used is said on standard error too.
void startUp(engine::Relay& relay, engine::RelayPanel& panel, const StartOptions& options,
             const files::SettingsFile& settings);

} // namespace app
