// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "engine/ClearSchedule.h"
#include "engine/Notice.h"

#include <QString>

#include <optional>

namespace engine {

class ClearSteps;
class Clock;
class RelayPanel;

// The clear tick and the clear: once a day (ClearSchedule says when) it stops the relay, keeps a
// copy of the log, starts a new one, empties target queue 2 (PurgeTarget2) and starts the relay
// again. The log is deleted only when its copy was made; a failed copy keeps it and shows
// "Log copy bad ", a failed delete "Log delete bad ". A log or copy path that leads through a link
// that another user planted, or to another user's file, is not touched: "Log file bad " or
// "Log copy bad ", and why.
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
    // What kept the log from being copied or deleted: the alert's fixed text, and why.
    struct Fault {
        std::optional<Notice> alert;
        QString reason;
    };

    QString clearTime() const;
    void runClear(const QDateTime& now);
    // Nothing when the log was copied and deleted.
    Fault copyAndDeleteLog() const;

    ClearSteps& m_relay;
    const RelayPanel& m_panel;
    const Clock& m_clock;
    ClearSchedule m_schedule;
};

} // namespace engine
