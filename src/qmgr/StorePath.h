#pragma once

#include <string>

namespace qmgr {

// The store MQCONN uses: TWINFEED_QM_STORE when set, else the per-user default
// ($XDG_DATA_HOME/twinfeed/qmgr.db, ~/.local/share/twinfeed/qmgr.db, or
// %LOCALAPPDATA%\Twinfeed\qmgr.db on Windows).
std::string resolveStorePath();

} // namespace qmgr
