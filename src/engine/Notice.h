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
};

// "All good ", "QM MQCONN bad ", ...: the text as the window shows it, its trailing blank
// included.
const char* noticeText(Notice notice);

} // namespace engine
