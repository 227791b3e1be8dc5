#pragma once

#include <QString>

namespace files {

// The log and log copy paths that the window starts with. On Windows "c:\TMP\twinfeed.log" and
// "c:\TMP\twinfeed_old.log"; elsewhere twinfeed.log and twinfeed_old.log in the per-user state
// folder ($XDG_STATE_HOME/twinfeed, else ~/.local/state/twinfeed), which is created with
// owner-only permissions when it is missing.
QString defaultLogPath();
QString defaultLogCopyPath();

} // namespace files
