#pragma once

#include <QByteArray>

namespace mq {
class Mqi;
}
namespace files {
class ActivityLog;
}

namespace engine {

class Clock;
class Relay;
class RelayPanel;
struct RelayState;

// The clear tick: once a day, at the first clear tick in the minute of the clear time "h:mm", it
// stops the relay, keeps a copy of the log, starts a new one, empties target queue 2
// (PurgeTarget2) and starts the relay again. The log is deleted only when its copy was made; a
// failed copy keeps it and shows "Log copy bad " in Label5, a failed delete "Log delete bad ".
class DailyClear {
public:
    DailyClear(Relay& relay, RelayState& state, RelayPanel& panel, const mq::Mqi& mqi,
               const Clock& clock, files::ActivityLog& log);

    void tick();

private:
    bool isClearMinute() const;
    void runClear();
    // The alert for Label5 when the log could not be copied or deleted, else empty.
    QByteArray copyAndDeleteLog();
    void PurgeTarget2();

    Relay& m_relay;
    RelayState& m_state;
    RelayPanel& m_panel;
    const mq::Mqi& m_mqi;
    const Clock& m_clock;
    files::ActivityLog& m_log;
};

} // namespace engine
