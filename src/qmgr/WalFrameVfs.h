// SPDX-License-Identifier: Apache-2.0
#pragma once

namespace qmgr {

// The name of an SQLite VFS that is the platform's own but for the WAL file, where it writes the
// frames of a transaction (each a 24-byte header and a page, which SQLite writes apart), one after
// the other in the file, with one write when the commit's frame comes: on a busy store those
// writes were most of the system calls of a commit. The same bytes reach the same offsets before
// the commit's frame returns, and before any other use of the file (a read, a sync, a truncation,
// its size, its close), so what other connections and processes see, and every sync, stay as they
// were: they read no frame of a transaction before its commit frame is written.
// Registered with the first call; nullptr (SQLite's default VFS) when it cannot be.
const char* walFrameVfs();

} // namespace qmgr
