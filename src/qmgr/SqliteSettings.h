// SPDX-License-Identifier: Apache-2.0
#pragma once

namespace qmgr {

// For a program of this project, first thing in main(), before any store is opened: SQLite keeps
// no statistics of its memory, which no program here reads and which would take a global mutex
// at every allocation. Not for the MQI library, whose host program may use SQLite itself.
void configureSqliteForProgram();

} // namespace qmgr
