// SPDX-License-Identifier: Apache-2.0
#pragma once

namespace engine {

// The fixed texts that the engine puts up in the alert and state lines, each followed there by
// the time it went up: the state of a tick that relayed ("All good ") and the alerts.
enum class Notice {
    AllGood,
    QmConnectBad,
    OpenTarget1Bad,
    OpenTarget2Bad,
    Target1Bad,
    Target2Bad,
    BasicPutBad,
    AdditionalPutBad,
    SourceGetBad,
    LogWriteBad,
    LogFileBad,
    LogCopyBad,
    LogDeleteBad,
    MonitoringIntervalBad,
    SettingsBad,
    CommitBad,
    PoisonMoved,
    PoisonStopped,
};

// "All good ", "QM MQCONN bad ", ...: the text as the window shows it, its trailing blank
// included.
const char* noticeText(Notice notice);

// What an alert is about. It stands until that works again: a connection to the queue manager is
// made, a target takes a put, the removing get removes, the log takes a line, a Start reads its
// monitoring interval, a daily clear copies and deletes the log.
enum class AlertSubject { QueueManager, Target1, Target2, SourceGet, Log, Start, Clear };

// The subject of an alert raised outside the daily clear, whose alerts are all about the clear.
AlertSubject subjectOf(Notice alert);

} // namespace engine
