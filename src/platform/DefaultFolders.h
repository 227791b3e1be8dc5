// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <filesystem>

namespace platform {

// The per-user folder of the program's data, not made here: %LOCALAPPDATA%\Twinfeed on Windows;
// elsewhere $XDG_DATA_HOME/twinfeed, else ~/.local/share/twinfeed.
std::filesystem::path dataFolder();

// The per-user folder of the program's settings, not made here: %APPDATA%\Twinfeed on Windows;
// elsewhere $XDG_CONFIG_HOME/twinfeed, else ~/.config/twinfeed (a relative XDG_CONFIG_HOME is
// ignored, as the XDG base directory rules ask).
std::filesystem::path configFolder();

// The folder of the program's logs, made for its owner alone when missing: c:\TMP on Windows;
// elsewhere the per-user state folder
// ($XDG_STATE_HOME/twinfeed, else ~/.local/state/twinfeed; a relative XDG_STATE_HOME is ignored,
// as the XDG base directory rules ask). Where it cannot be made, the log's open says why.
std::filesystem::path logFolder();

// Makes the folder when it is missing, for its maker alone: on Windows with rights for the maker,
// the system and the administrators, passed on to what it will hold; elsewhere mode 0700, and each
// missing folder above it so. A folder that exists keeps the rights that its owner gave it.
void makeOwnerOnlyFolder(const std::filesystem::path& folder);

} // namespace platform
