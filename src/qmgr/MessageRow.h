// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "mq/MqiDefinitions.h"
#include "qmgr/Statement.h"

namespace qmgr {

// A stored message as MQGET returns it, from the descriptor and data columns of its row: the
// descriptor into md, as many bytes of the data as fit into buffer (bufferLength bytes), and the
// data's whole length into dataLength. Returns MQRC_NONE, MQRC_TRUNCATED_MSG_ACCEPTED, or
// MQRC_TRUNCATED_MSG_FAILED when the data does not fit and acceptTruncated is false (md and
// dataLength are set then too). Throws StoreError (SQLITE_CORRUPT) when the descriptor is not
// a stored MQMD (its size, StrucId or Version; the putter's Version is kept); md and the buffer are
// then left as they were.
mq::MQLONG decodeMessageRow(Blob descriptor, Blob data, void* buffer, mq::MQLONG bufferLength,
                            bool acceptTruncated, mq::MQMD& md, mq::MQLONG& dataLength);

} // namespace qmgr
