#include "app/HeadlessPanel.h"

#include "app/Console.h"
#include "engine/HostText.h"
#include "files/DefaultPaths.h"

#include <QTimer>

namespace app {

using engine::Control;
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
    : QObject(parent), m_texts{{Control::txtQueue, QStringLiteral("TEMP")},
                               {Control::txtQueue1, QStringLiteral("TEMP_TAGET1")},
                               {Control::txtQueue2, QStringLiteral("TEMP_TAGET2")},
                               {Control::monInterval, QStringLiteral("200")},
                               {Control::cleartime, QStringLiteral("7:00")},
                               {Control::txtlogpath, files::defaultLogPath()},
                               {Control::txtlogcopypath, files::defaultLogCopyPath()}},
      m_enabled{{Control::Check1, true},
                {Control::cmdStart, true},
                {Control::cmdStop, false},
                {Control::mnuExit, true}},
      m_timer1(timer(this, 0, onTimer1)), m_timer2(timer(this, 60000, onTimer2))
{
    m_timer2->start();
}

QString HeadlessPanel::text(Control control) const
{
    const auto found = m_texts.find(control);
    return found == m_texts.end() ? QString() : found->second;
}

void HeadlessPanel::setText(Control control, const QString& text)
{
    m_texts[control] = text;
    switch (control) {
    case Control::Label6:
        if (text.startsWith(QLatin1String("All good ")))
            ++m_relayed;
        [[fallthrough]];
    case Control::Label5: alert(control, text); break;
    case Control::cboAPIRC:
        if (!text.isEmpty() && !text.contains(QLatin1String("CompCode =  0,")))
            m_failedResult = text;
        break;
    default: break;
    }
}

void HeadlessPanel::alert(Control label, const QString& text)
{
    // A tick empties Label5 before its puts, so only a text that is no alert ends one that stands.
    if (text.isEmpty())
        return;
    if (!isAlert(text)) {
        m_lastAlert.erase(label);
        return;
    }
    // Written once while the engine repeats it tick after tick, and once for target 1's failures,
    // which go to both labels at once.
    QString& last = m_lastAlert[label];
    const bool repeated = last == withoutTime(text);
    last = withoutTime(text);
    if (repeated || text == m_lastWritten)
        return;
    m_lastWritten = text;
    printLine(stderr, engine::toHostBytes(text));
}

void HeadlessPanel::setEnabled(Control control, bool enabled)
{
    m_enabled[control] = enabled;
    // Each Start reports afresh.
    if (control == Control::cmdStop && enabled) {
        m_failedResult.clear();
        m_lastAlert.clear();
        m_lastWritten.clear();
    }
}

bool HeadlessPanel::isTicked(Control) const
{
    return false; // "auxiliary disconnect" has no option: both targets, with logging
}

void HeadlessPanel::setInterval(Timer timer, int milliseconds)
{
    QTimer* t = timer == Timer::Timer1 ? m_timer1 : m_timer2;
    if (milliseconds > 0)
        t->start(milliseconds);
    else
        t->stop();
}

void HeadlessPanel::setFocus(Control) {}

void HeadlessPanel::showHint(const QString& prompt, const QString& title)
{
    // Nobody could close a box: the relay goes on as after OK.
    printLine(stderr, engine::toHostBytes(prompt + QStringLiteral(" (") + title + ')'));
}

} // namespace app
