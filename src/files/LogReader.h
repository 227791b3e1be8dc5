// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QByteArray>
#include <QList>

namespace files {

// One entry of the activity log as the relay writes it: a START or STOP line, or the line of a
// relayed message (time stamp|PutDate|PutTime|data||CR, then the log's CR LF).
struct LogEntry {
    enum class Kind { Start, Stop, Message, Unreadable };
    Kind kind = Kind::Unreadable;
    // The record as it stands in the file, its line end included.
    QByteArray bytes;
    // The fields of a message record.
    QByteArray timeStamp;
    QByteArray putDate;
    QByteArray putTime;
    QByteArray data;
};

// Splits the bytes of an activity log into its records, in order; every byte belongs to exactly
// one record, so the records' bytes put together are the log again.
//
// A START or STOP line ends at its first CR LF. A message record's data may hold any byte, CR and
// LF too; it ends at the first "||" CR CR LF that is followed by the end of the log or by the start
// of another record, else (a damaged record follows) at the first one. A message whose data holds
// that sequence itself can be split there: the format cannot tell. Anything else is Unreadable up
// to its next CR LF, or to the end of the log when none follows, as after a write cut short.
QList<LogEntry> readLog(const QByteArray& log);

} // namespace files
