// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QByteArray>

namespace files {

// The format of the activity log's record of one relayed message, before the CR LF that every write
// adds: time stamp|PutDate|PutTime|data||CR. The time stamp is at most the first 21 bytes of the
// DateTimeText, the data at most the first kMaxData bytes of the message; a "|", CR or LF inside
// the data stands unchanged, so fields are told apart by position.
struct LogFormat {
    static constexpr qsizetype kMaxTimeStamp = 21;
    static constexpr qsizetype kMaxData = 10000;
    // The 8-byte MQMD fields, exactly as received.
    static constexpr qsizetype kPutDateLength = 8;
    static constexpr qsizetype kPutTimeLength = 8;

    static QByteArray messageLine(const QByteArray& dateTimeText, const QByteArray& putDate,
                                  const QByteArray& putTime, const QByteArray& data);
};

} // namespace files
