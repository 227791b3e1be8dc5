// SPDX-License-Identifier: Apache-2.0
#pragma once

namespace qmgr {

// The name of an SQLite VFS that is the platform's own but for the WAL file, where it writes each
// frame, its 24-byte header and its page, with one write instead of the two that SQLite makes:
// on a busy store those writes are half the system calls of a commit. The same bytes reach the
// same offsets before any other use of the file (a read, a sync, a truncation, its size, its
// close), so what other connections and processes see, and every sync, stay as they were.
// Registered with the first call; nullptr (SQLite's default VFS) when it cannot be.
const char* walFrameVfs();

} // namespace qmgr
