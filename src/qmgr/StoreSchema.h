// SPDX-License-Identifier: Apache-2.0
#pragma once

namespace qmgr {

class StoreConnection;

// Makes the store's tables those of the current format, recorded in PRAGMA user_version: creates
// them in an empty file and converts a store of an earlier format, in one write transaction.
// Throws StoreError for a file holding tables of another kind (SQLITE_NOTADB) or a store of a
// later format (SQLITE_CANTOPEN).
void prepareSchema(StoreConnection& connection);

} // namespace qmgr
