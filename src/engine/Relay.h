#pragma once

#include <optional>

namespace mq {
class Mqi;
}
namespace files {
struct Settings;
}

namespace engine {

class Clock;
class RelayPanel;

// The relay engine: its state, the Start and Stop commands, the monitoring tick and the clear
// tick. It reads and writes the window only through the RelayPanel and reaches the queue manager
// only through the Mqi, so every relay behaviour runs headless.
//
// Public interface used by the window (private state and steps are the engine's own):
class Relay {
public:
    Relay(RelayPanel& panel, const mq::Mqi& mqi, const Clock& clock);
    ~Relay();
    Relay(const Relay&) = delete;
    Relay& operator=(const Relay&) = delete;

    // The window's load handler: the queue names from the settings (or the defaults when there
    // are none), the clear timer disarmed, and Start when the settings ask for the auto start.
    void load(const std::optional<files::Settings>& settings);

    void start(); // click on cmdStart
    void stop();  // click on cmdStop

    // Timer expiries, forwarded by the window. An expiry that falls due while Start, Stop, a tick
    // or a hint box is running starts nothing.
    void timer1Expired();
    void timer2Expired();
};

} // namespace engine
