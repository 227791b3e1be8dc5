// SPDX-License-Identifier: Apache-2.0
#include "qmgr/SqliteSettings.h"

#include <sqlite3.h>

namespace qmgr {

void configureSqliteForProgram()
{
    // Refused (and harmless) once SQLite has been initialised.
    sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
}

} // namespace qmgr
