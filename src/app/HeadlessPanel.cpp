#include "app/HeadlessPanel.h"

#include "app/Console.h"
#include "engine/HostText.h"
#include "engine/PanelText.h"
#include "engine/RelayDefaults.h"

#include <QTimer>

namespace app {

using engine::Command;
using engine::Display;
using engine::Field;
using engine::Notice;
using engine::StampedNotice;
using engine::Timer;

namespace {

QTimer* timer(QObject* parent, int interval, std::function<void()>& expired)
{
    auto* timer = new QTimer(parent);
    // As in the window: a coarse clear timer could slip past the clear minute.
    timer->setTimerType(Qt::PreciseTimer);
    timer->setInterval(interval);
    QObject::connect(timer, &QTimer::timeout, parent, [&expired] {
        if (expired)
            expired();
    });
    return timer;
}

} // namespace

HeadlessPanel::HeadlessPanel(QObject* parent)
    : QObject(parent), m_monitoringTimer(timer(this, 0, onMonitoringTimer)),
      m_clearTimer(timer(this, engine::kClearInterval, onClearTimer))
{
    for (Field field : engine::kFields)
        m_fields[field] = engine::defaultText(field);
    m_clearTimer->start();
}

QString HeadlessPanel::field(Field field) const
{
    return m_fields.at(field);
}

void HeadlessPanel::setField(Field field, const QString& text)
{
    m_fields[field] = text;
}

bool HeadlessPanel::auxiliaryDisconnect() const
{
    return false; // "auxiliary disconnect" has no option: both targets, with logging
}

void HeadlessPanel::showResult(const std::optional<engine::CallResult>& result)
{
    if (result && result->compCode != mq::MQCC_OK)
        m_failedResult = result;
}

void HeadlessPanel::showAlert(const std::optional<StampedNotice>& alert)
{
    this->alert(Display::AlertLine, alert);
}

void HeadlessPanel::showCount(mq::MQLONG)
{
    m_lastAlert.erase(Display::AlertLine);
}

void HeadlessPanel::showState(const std::optional<StampedNotice>& state)
{
    if (state && state->notice == Notice::AllGood)
        ++m_relayed;
    alert(Display::StateLine, state);
}

void HeadlessPanel::showMessage(const mq::MQMD&, QByteArrayView, mq::MQLONG) {}

void HeadlessPanel::clearHeader() {}

void HeadlessPanel::alert(Display line, const std::optional<StampedNotice>& alert)
{
    // A tick empties the alert line before its puts, so only a notice that is no alert ends one
    // that stands.
    if (!alert)
        return;
    if (alert->notice == Notice::AllGood) {
        m_lastAlert.erase(line);
        return;
    }
    // Written once while the engine repeats it tick after tick, and once for target 1's failures,
    // which go to both lines at once.
    const auto last = m_lastAlert.find(line);
    const bool repeated = last != m_lastAlert.end() && last->second == alert->notice;
    m_lastAlert[line] = alert->notice;
    if (repeated ||
        (m_lastWritten && m_lastWritten->notice == alert->notice && m_lastWritten->at == alert->at))
        return;
    m_lastWritten = alert;
    printLine(stderr, engine::toHostBytes(engine::noticeLine(*alert)));
}

void HeadlessPanel::setEnabled(Command command, bool enabled)
{
    // Each Start reports afresh.
    if (command == Command::Stop && enabled) {
        m_failedResult.reset();
        m_lastAlert.clear();
        m_lastWritten.reset();
    }
}

void HeadlessPanel::setInterval(Timer timer, int milliseconds)
{
    QTimer* t = timer == Timer::Monitoring ? m_monitoringTimer : m_clearTimer;
    if (milliseconds > 0)
        t->start(milliseconds);
    else
        t->stop();
}

void HeadlessPanel::setFocus(Field) {}

void HeadlessPanel::showHint(const QString& prompt, const QString& title)
{
    // Nobody could close a box: the relay goes on as after OK.
    printLine(stderr, engine::toHostBytes(prompt + QStringLiteral(" (") + title + ')'));
}

} // namespace app
