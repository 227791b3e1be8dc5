// SPDX-License-Identifier: Apache-2.0
#include "qmgr/MessageRow.h"

#include "qmgr/StoreError.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <sqlite3.h>

namespace qmgr {

using namespace mq;

// Checks the stored descriptor and the data size first and only then writes to the caller's
// variables, so an exception leaves them untouched, while a truncation still delivers the
// descriptor, the whole length and the bytes that fit.
MQLONG decodeMessageRow(Blob descriptor, Blob data, void* buffer, MQLONG bufferLength,
                        bool acceptTruncated, MQMD& md, MQLONG& dataLength)
{
    MQMD stored;
    if (descriptor.size != sizeof stored || !descriptor.data)
        throw StoreError(SQLITE_CORRUPT, "message descriptor of the wrong size");
    std::memcpy(&stored, descriptor.data, sizeof stored);
    if (std::memcmp(stored.StrucId, MQMD_DEFAULT.StrucId, sizeof stored.StrucId) != 0 ||
        stored.Version < MQMD_VERSION_1 || stored.Version > MQMD_CURRENT_VERSION)
        throw StoreError(SQLITE_CORRUPT, "message descriptor of the wrong kind");
    // The bound keeps the later cast to MQLONG from overflowing.
    if (data.size > static_cast<std::size_t>(INT32_MAX) || (data.size > 0 && !data.data))
        throw StoreError(SQLITE_CORRUPT, "message data of the wrong size");

    md = stored;
    dataLength = static_cast<MQLONG>(data.size);
    // A negative bufferLength counts as 0, so nothing is copied. With 10 bytes of data and room
    // for 4, 4 are copied and dataLength is 10.
    std::size_t copied = std::min(data.size, static_cast<std::size_t>(std::max(bufferLength, 0)));
    if (copied > 0)
        std::memcpy(buffer, data.data, copied);
    if (dataLength <= bufferLength)
        return MQRC_NONE;
    return acceptTruncated ? MQRC_TRUNCATED_MSG_ACCEPTED : MQRC_TRUNCATED_MSG_FAILED;
}

} // namespace qmgr
