// SPDX-License-Identifier: Apache-2.0
#include "qmgr/StorePath.h"

#include "platform/DefaultFolders.h"
#include "platform/Environment.h"

namespace qmgr {

// A variable that is set but empty counts as unset, and the default path is worked out only when
// it gives no store.
std::string resolveStorePath()
{
    if (std::string store = platform::environmentVariable("TWINFEED_QM_STORE"); !store.empty())
        return store;
    return defaultStorePath();
}

std::string defaultStorePath()
{
    return (platform::dataFolder() / "qmgr.db").string();
}

} // namespace qmgr
