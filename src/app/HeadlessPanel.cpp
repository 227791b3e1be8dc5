#include "app/HeadlessPanel.h"

#include "app/Console.h"
#include "engine/HostText.h"
#include "engine/RelayDefaults.h"

#include <QTimer>

namespace app {

using engine::Command;
using engine::Display;
using engine::Field;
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

// The engine's alerts are a fixed text ending in "bad " and the time; the state line "All good "
// and the count "Message N " are not alerts.
bool isAlert(const QString& text)
{
    return !text.startsWith(QLatin1String("All good ")) &&
           !text.startsWith(QLatin1String("Message N "));
}

QString withoutTime(const QString& alert)
{
    const qsizetype bad = alert.indexOf(QLatin1String(" bad "));
    return bad < 0 ? alert : alert.left(bad + 4);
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

void HeadlessPanel::showText(Display display, const QString& text)
{
    switch (display) {
    case Display::StateLine:
        if (text.startsWith(QLatin1String("All good ")))
            ++m_relayed;
        [[fallthrough]];
    case Display::AlertLine: alert(display, text); break;
    case Display::LastCallResult:
        if (!text.isEmpty() && !text.contains(QLatin1String("CompCode =  0,")))
            m_failedResult = text;
        break;
    case Display::MessageData:
    case Display::MessageLength: break;
    }
}

void HeadlessPanel::alert(Display line, const QString& text)
{
    // A tick empties the alert line before its puts, so only a text that is no alert ends one
    // that stands.
    if (text.isEmpty())
        return;
    if (!isAlert(text)) {
        m_lastAlert.erase(line);
        return;
    }
    // Written once while the engine repeats it tick after tick, and once for target 1's failures,
    // which go to both lines at once.
    QString& last = m_lastAlert[line];
    const bool repeated = last == withoutTime(text);
    last = withoutTime(text);
    if (repeated || text == m_lastWritten)
        return;
    m_lastWritten = text;
    printLine(stderr, engine::toHostBytes(text));
}

void HeadlessPanel::showHeader(engine::HeaderField, const QString&) {}

void HeadlessPanel::setEnabled(Command command, bool enabled)
{
    // Each Start reports afresh.
    if (command == Command::Stop && enabled) {
        m_failedResult.clear();
        m_lastAlert.clear();
        m_lastWritten.clear();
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
