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

// The folder of the program's logs: c:\TMP on Windows; elsewhere the per-user state folder
// ($XDG_STATE_HOME/twinfeed, else ~/.local/state/twinfeed; a relative XDG_STATE_HOME is ignored,
// as the XDG base directory rules ask), which is made readable by the owner only when missing.
std::filesystem::path logFolder();

} // namespace platform
