// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <string>

namespace qmgr {

// The store MQCONN uses: TWINFEED_QM_STORE when set, else the per-user default
// ($XDG_DATA_HOME/twinfeed/qmgr.db, ~/.local/share/twinfeed/qmgr.db, or
// %LOCALAPPDATA%\Twinfeed\qmgr.db on Windows).
std::string resolveStorePath();

// The per-user default alone. Only its folder is made when missing: a store named by the user
// whose folder is gone is an error, not a new empty store.
std::string defaultStorePath();

} // namespace qmgr
