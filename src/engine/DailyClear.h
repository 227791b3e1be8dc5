#pragma once

#include "engine/ClearSchedule.h"

#include <QByteArray>

namespace engine {

class ClearSteps;
class Clock;
class RelayPanel;

// The clear tick and the clear: once a day (ClearSchedule says when) it stops the relay, keeps a
// copy of the log, starts a new one, empties target queue 2 (PurgeTarget2) and starts the relay
// again. The log is deleted only when its copy was made; a failed copy keeps it and shows
// "Log copy bad ", a failed delete "Log delete bad ".
class DailyClear {
public:
    DailyClear(ClearSteps& relay, const RelayPanel& panel, const Clock& clock);

    void tick();
    // The run has ended.
    void relayStopped();
    // The window's load: the next clear minute clears.
    void arm() { m_schedule.arm(); }

    const ClearSchedule& schedule() const { return m_schedule; }

private:
    QString clearTime() const;
    void runClear();
    // The alert when the log could not be copied or deleted, else empty.
    QByteArray copyAndDeleteLog() const;

    ClearSteps& m_relay;
    const RelayPanel& m_panel;
    const Clock& m_clock;
    ClearSchedule m_schedule;
};

} // namespace engine
