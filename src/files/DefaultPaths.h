#pragma once

#include <QString>

namespace files {

// The log and log copy paths that the window starts with, in the platform's separators. On Windows
// "c:\TMP\twinfeed.log" and "c:\TMP\twinfeed_old.log"; elsewhere twinfeed.log and twinfeed_old.log
// in the per-user state folder ($XDG_STATE_HOME/twinfeed, else ~/.local/state/twinfeed). Their
// folder is created for its owner alone when it is missing (platform::logFolder).
QString defaultLogPath();
QString defaultLogCopyPath();

} // namespace files
