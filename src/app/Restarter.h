// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "app/PanelForwarder.h"

#include <QObject>

class QTimer;

namespace engine {
class Relay;
}

namespace app {

// Stands between the engine and its panel, passing every call through, and tells from the panel
// whether the relay runs (Stop enabled). Once an engine step has ended with the relay idle, and
// not by the operator's Stop, the relay stopped for a fault: after the restart delay it presses
// Start again, an ordinary Start. The daily clear's own Stop is followed by its Start in the same
// step, so it never counts.
class Restarter final : public QObject, public PanelForwarder {
    Q_OBJECT
public:
    // seconds 0: never press Start again.
    Restarter(engine::RelayPanel& panel, int seconds, QObject* parent = nullptr);

    void attach(engine::Relay& relay) { m_relay = &relay; }
    // The operator pressed Stop: the relay stays idle until the next Start.
    void operatorStopped();

    void setEnabled(engine::Command command, bool enabled) override;

signals:
    // A Start left the relay running.
    void started();
    // The relay went idle; fault: not by the operator's Stop. A restart follows when the delay
    // is above 0.
    void stopped(bool fault);
    // The delay after a fault stop is over: Start is pressed again.
    void restarting();

private:
    // After the engine step that switched Stop.
    void settle();

    engine::Relay* m_relay = nullptr;
    QTimer* m_restart = nullptr;
    bool m_running = false;
    bool m_settledRunning = false;
    bool m_startRan = false;
    bool m_operatorStop = false;
    bool m_settlePending = false;
};

} // namespace app
