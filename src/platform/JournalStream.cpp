// SPDX-License-Identifier: Apache-2.0
#include "platform/JournalStream.h"

#include "platform/Environment.h"
#include "platform/FileIdentity.h"

#include <cinttypes>
#include <stdio.h>

namespace platform {

// Compares the identity in JOURNAL_STREAM with that of the stream's own descriptor, so that an
// inherited variable does not mislead once the output is redirected.
bool isJournalStream(std::FILE* stream)
{
    const std::string named = environmentVariable("JOURNAL_STREAM");
    FileIdentity journal;
    // An unset variable reads as empty, for which sscanf returns EOF, not 2.
    if (std::sscanf(named.c_str(), "%" SCNu64 ":%" SCNu64, &journal.device, &journal.inode) != 2)
        return false;
    return FileIdentity::ofDescriptor(fileno(stream)) == journal;
}

} // namespace platform
