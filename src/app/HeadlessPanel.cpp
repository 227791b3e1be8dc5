// SPDX-License-Identifier: Apache-2.0
#include "app/HeadlessPanel.h"

#include "app/Console.h"
#include "engine/HostText.h"
#include "engine/PanelText.h"
#include "engine/RelayDefaults.h"

#include <QTimer>

namespace app {

using engine::Command;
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

HeadlessPanel::HeadlessPanel(BackendCause backendCause, QObject* parent)
    : QObject(parent), m_backendCause(std::move(backendCause)),
      m_monitoringTimer(timer(this, 0, onMonitoringTimer)),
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

void HeadlessPanel::showAlert(const std::optional<StampedNotice>&) {}

void HeadlessPanel::showCount(mq::MQLONG) {}

void HeadlessPanel::showState(const std::optional<StampedNotice>& state)
{
    if (state && state->notice == Notice::AllGood)
        ++m_relayed;
}

void HeadlessPanel::showMessage(const mq::MQMD&, QByteArrayView, mq::MQLONG) {}

void HeadlessPanel::clearHeader() {}

void HeadlessPanel::setEnabled(Command command, bool enabled)
{
    // Each Start reports its own failed call.
    if (command == Command::Stop && enabled)
        m_failedResult.reset();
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

void HeadlessPanel::relayStarted()
{
    if (onStarted)
        onStarted();
}

// The alert's text, its cause and what target 2 missed, after the one stamp of the line: not
// after the time that the window's line carries too.
void HeadlessPanel::alertStands(engine::AlertSubject, const StampedNotice& alert,
                                engine::AlertNews news)
{
    const QByteArray note = engine::toHostBytes(alert.note);
    if (news == engine::AlertNews::Missed) {
        printLine(stderr, note);
        return;
    }
    const QByteArray cause = causeOf(alert);
    const QByteArray separator = cause.isEmpty() || note.isEmpty() ? QByteArray() : "; ";
    printLine(stderr, engine::noticeText(alert.notice) + cause + separator + note);
}

void HeadlessPanel::alertEnds(engine::AlertSubject, const StampedNotice& alert)
{
    printLine(stderr, "relaying again: " + engine::recoveryText(alert.notice).toLatin1());
}

QByteArray HeadlessPanel::causeOf(const StampedNotice& alert) const
{
    if (!alert.cause)
        return alert.problem.toLocal8Bit();
    const mq::MQLONG reason = alert.cause->reason;
    QByteArray cause = QByteArray::fromStdString(mq::reasonText(reason));
    // As twinfeed-qm says it: the reason, then why the store cannot be used.
    if (m_backendCause &&
        (reason == mq::MQRC_Q_MGR_NOT_AVAILABLE || reason == mq::MQRC_CONNECTION_BROKEN)) {
        if (const std::string backend = m_backendCause(); !backend.empty())
            cause += ": " + QByteArray::fromStdString(backend);
    }
    return cause;
}

} // namespace app
