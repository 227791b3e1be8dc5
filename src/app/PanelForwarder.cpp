// SPDX-License-Identifier: Apache-2.0
#include "app/PanelForwarder.h"

namespace app {

using engine::CallResult;
using engine::Field;
using engine::StampedNotice;

// Nothing is cached here: the answer is what the panel holds at the time of the call.
QString PanelForwarder::field(Field field) const
{
    return m_panel.field(field);
}

void PanelForwarder::setField(Field field, const QString& text)
{
    m_panel.setField(field, text);
}

bool PanelForwarder::auxiliaryDisconnect() const
{
    return m_panel.auxiliaryDisconnect();
}

void PanelForwarder::showResult(const std::optional<CallResult>& result)
{
    m_panel.showResult(result);
}

void PanelForwarder::showAlert(const std::optional<StampedNotice>& alert)
{
    m_panel.showAlert(alert);
}

void PanelForwarder::showCount(mq::MQLONG count)
{
    m_panel.showCount(count);
}

void PanelForwarder::showState(const std::optional<StampedNotice>& state)
{
    m_panel.showState(state);
}

// The data is a view that owns no bytes; it is handed on within the caller's call and not kept.
void PanelForwarder::showMessage(const mq::MQMD& md, QByteArrayView data, mq::MQLONG length)
{
    m_panel.showMessage(md, data, length);
}

void PanelForwarder::clearHeader()
{
    m_panel.clearHeader();
}

// Restarter overrides this to follow Stop. An override must call this version, or the panel misses
// the switch: HeadlessPanel clears its failed result here.
void PanelForwarder::setEnabled(engine::Command command, bool enabled)
{
    m_panel.setEnabled(command, enabled);
}

// The timers belong to the panel; HeadlessPanel stops one when given 0.
void PanelForwarder::setInterval(engine::Timer timer, int milliseconds)
{
    m_panel.setInterval(timer, milliseconds);
}

void PanelForwarder::setFocus(Field field)
{
    m_panel.setFocus(field);
}

void PanelForwarder::showHint(const QString& prompt, const QString& title)
{
    m_panel.showHint(prompt, title);
}

// HeadlessPanel's onStarted, and so the start line, hangs on this call getting through.
void PanelForwarder::relayStarted()
{
    m_panel.relayStarted();
}

void PanelForwarder::alertStands(engine::AlertSubject subject, const StampedNotice& alert,
                                 engine::AlertNews news)
{
    m_panel.alertStands(subject, alert, news);
}

void PanelForwarder::alertEnds(engine::AlertSubject subject, const StampedNotice& alert)
{
    m_panel.alertEnds(subject, alert);
}

} // namespace app
