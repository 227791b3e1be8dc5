#pragma once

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

// The clear tick: once a day at the clear time it stops the relay, keeps a copy of the log,
// starts a new one, empties target queue 2 (PurgeTarget2) and starts the relay again.
class DailyClear {
public:
    DailyClear(Relay& relay, RelayState& state, RelayPanel& panel, const mq::Mqi& mqi,
               const Clock& clock, files::ActivityLog& log);

    void tick();

private:
    void PurgeTarget2();

    Relay& m_relay;
    RelayState& m_state;
    RelayPanel& m_panel;
    const mq::Mqi& m_mqi;
    const Clock& m_clock;
    files::ActivityLog& m_log;
};

} // namespace engine
