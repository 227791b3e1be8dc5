// SPDX-License-Identifier: Apache-2.0
#include "app/Restarter.h"

#include "engine/Relay.h"

#include <QTimer>

namespace app {

using engine::Command;

Restarter::Restarter(engine::RelayPanel& panel, int seconds, QObject* parent)
    : QObject(parent), PanelForwarder(panel), m_restart(new QTimer(this))
{
    m_restart->setSingleShot(true);
    // 0 seconds gives interval 0, with which a QTimer would fire at once; settle() tests for it
    // and leaves the timer alone.
    m_restart->setInterval(seconds * 1000);
    connect(m_restart, &QTimer::timeout, this, [this] {
        if (!m_running && m_relay) {
            emit restarting();
            m_relay->start();
        }
    });
}

// Call it no later than the step that stops the relay: settle() reads the flag once and clears it.
// It also calls off a restart already waiting.
void Restarter::operatorStopped()
{
    m_operatorStop = true;
    m_restart->stop();
}

void Restarter::setEnabled(Command command, bool enabled)
{
    PanelForwarder::setEnabled(command, enabled);
    if (command != Command::Stop)
        return;
    m_running = enabled;
    m_startRan = m_startRan || enabled;
    if (!m_settlePending) {
        m_settlePending = true;
        // Queued: it runs once the engine step that made the switch has returned.
        QTimer::singleShot(0, this, &Restarter::settle);
    }
}

// Compares the state after the step with the last settled one. Stop off and on again in one step
// gives started() alone; a Start that fails within its step leaves m_running false but startRan
// true, so it still counts as a fault stop.
void Restarter::settle()
{
    m_settlePending = false;
    // The flags are taken and reset before any signal, so what a slot sets off counts for the next
    // settle().
    const bool wasRunning = m_settledRunning;
    const bool startRan = m_startRan;
    const bool byOperator = m_operatorStop;
    m_settledRunning = m_running;
    m_startRan = false;
    m_operatorStop = false;
    if (m_running) {
        m_restart->stop();
        if (!wasRunning || startRan)
            emit started();
        return;
    }
    if (!wasRunning && !startRan)
        return;
    const bool fault = !byOperator;
    if (fault && m_restart->interval() > 0)
        m_restart->start();
    emit stopped(fault);
}

} // namespace app
