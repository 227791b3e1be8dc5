// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QString>

namespace files {

// The log and log copy paths that the window starts with, in the platform's separators. On Windows
// "c:\TMP\twinfeed.log" and "c:\TMP\twinfeed_old.log"; elsewhere twinfeed.log and twinfeed_old.log
// in the per-user state folder ($XDG_STATE_HOME/twinfeed, else ~/.local/state/twinfeed). Their
// folder is created for its owner alone when it is missing (platform::logFolder).
QString defaultLogPath();
QString defaultLogCopyPath();

// The per-user folder where the settings file is looked for after the current and the program's
// folder: %APPDATA%\Twinfeed on Windows, elsewhere $XDG_CONFIG_HOME/twinfeed (default
// ~/.config/twinfeed).
QString userSettingsFolder();

} // namespace files
