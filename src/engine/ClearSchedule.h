// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QDateTime>

#include <optional>

class QString;

namespace engine {

// When the daily clear runs: once per calendar day of the run, at the first clear tick in the
// minute of the clear time "h:mm" or "hh:mm", 0:00 to 23:59 (the text of its field, read afresh
// for each question; any other text never matches), and never twice on one date, whatever the clock
// does: a clock that steps back over the clear minute, or the hour that the end of summer time
// repeats, shows the minute again on a date that has had its clear.
//
// A clear minute that passed without a clear tick while the relay ran (a tick or a hint box that
// held the relay up, the machine asleep, a clock that stepped forward over it, the hour that the
// start of summer time skips) is caught up: the first clear tick after it on the same day runs the
// clear, once, also when that is the tick of the next Start (after a hint box, which ends in a
// Stop). The relay ran over the minute when a clear tick of the run stands before it and the run
// lasted past it; a relay that was stopped over the clear minute is not cleared.
//
// Times are compared as the clock reads them (date and time of day, whatever their offset from
// UTC), so that an hour that summer time skips or repeats is one more step of the clock.
//
// It is told the time of every clear tick and Stop, and reads no clock itself.
class ClearSchedule {
public:
    // The time of day that a clear time's text names: "h:mm" or "hh:mm", 0:00 to 23:59; nothing
    // for any other text.
    static std::optional<QTime> timeOfDay(const QString& text);

    // Whether the clear tick at now runs the clear.
    bool isDue(const QDateTime& now, const QString& clearTime) const;
    // The clear of the tick at now runs, after its own Stop: not again on that date, and owed no
    // longer, whatever that Stop found.
    void clearRuns(const QDateTime& now);
    // A clear tick ended at now: outside the clear minute, the next one is armed.
    void tickEnded(const QDateTime& now, const QString& clearTime);
    // The run ended at now: the next Start begins a run with no clear tick behind it. A clear
    // minute that this run passed over stays owed for the rest of the day.
    void relayStopped(const QDateTime& now, const QString& clearTime);
    // The window's load: the next clear minute clears.
    void arm();

    // False from the start of a clear until a clear tick outside its minute.
    bool isArmed() const { return m_armed; }

private:
    bool m_armed = true;
    // The date of the last clear.
    QDate m_clearedOn;
    // When the previous clear tick of this run ran, as the clock read; invalid before the first
    // and after a Stop.
    QDateTime m_previousTick;
    // The day whose clear minute a stopped run passed over without a clear.
    QDate m_owedOn;
};

} // namespace engine
