// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdio>

namespace platform {

// Whether the stream is connected to the systemd journal: systemd names the journal's stream in
// JOURNAL_STREAM ("DEVICE:INODE") for the programs whose output goes there, and the journal stamps
// their lines itself. Never on Windows.
bool isJournalStream(std::FILE* stream);

} // namespace platform
