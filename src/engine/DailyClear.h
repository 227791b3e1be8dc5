#pragma once

#include <QByteArray>
#include <QDateTime>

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
//
// A clear minute that passed without a clear tick while the relay ran (a tick or a hint box that
// held the relay up, the machine asleep) is caught up: the first clear tick after it on the same
// day runs the clear, once, also when that is the tick of the next Start (after a hint box, which
// ends in a Stop). The relay ran over the minute when a clear tick of the run stands before it and
// the run lasted past it; a relay that was stopped over the clear minute is not cleared.
class DailyClear {
public:
    DailyClear(Relay& relay, RelayState& state, RelayPanel& panel, const mq::Mqi& mqi,
               const Clock& clock, files::ActivityLog& log);

    void tick();
    // The run has ended: the next Start begins a run with no clear tick behind it. A clear minute
    // that this run passed over stays owed for the rest of the day.
    void relayStopped();

private:
    // The clear time of the cleartime field on the day of now; invalid when the field is not
    // "h:mm".
    QDateTime clearTimeOn(const QDateTime& now) const;
    bool isClearMinute() const;
    // Whether the clear minute of today passed between the previous clear tick of this run and now.
    bool missedClearMinute(const QDateTime& now) const;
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
    // When the previous clear tick of this run ran; invalid before the first and after a Stop.
    QDateTime m_previousTick;
    // The day whose clear minute a stopped run passed over without a clear.
    QDate m_clearOwedOn;
};

} // namespace engine
