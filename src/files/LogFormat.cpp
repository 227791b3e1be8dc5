// SPDX-License-Identifier: Apache-2.0
#include "files/LogFormat.h"

namespace files {

// Joins one record's fields; putDate and putTime are neither cut nor padded, so callers must pass
// 8 bytes each.
QByteArray LogFormat::messageLine(const QByteArray& dateTimeText, const QByteArray& putDate,
                                  const QByteArray& putTime, const QByteArray& data)
{
    // With the CR LF of the write, this ending becomes the "||" CR CR LF that readLog searches
    // for.
    return dateTimeText.left(kMaxTimeStamp) + '|' + putDate + '|' + putTime + '|' +
           data.left(kMaxData) + "||\r";
}

} // namespace files
