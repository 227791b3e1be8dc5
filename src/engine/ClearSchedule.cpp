#include "engine/ClearSchedule.h"

#include <QString>
#include <QTime>

namespace engine {

namespace {

// The clear time on the day of now; invalid when the text is not "h:mm" (the field holds four
// characters).
QDateTime clearTimeOn(const QDateTime& now, const QString& clearTime)
{
    const QTime time =
        clearTime.size() == 4 ? QTime::fromString(clearTime, QStringLiteral("h:mm")) : QTime();
    return time.isValid() ? QDateTime(now.date(), time) : QDateTime();
}

bool isClearMinute(const QDateTime& now, const QString& clearTime)
{
    const QDateTime clear = clearTimeOn(now, clearTime);
    return clear.isValid() && now.time().hour() == clear.time().hour() &&
           now.time().minute() == clear.time().minute();
}

// Whether the clear minute of today passed between the previous clear tick and now.
bool missedClearMinute(const QDateTime& previousTick, const QDateTime& now,
                       const QString& clearTime)
{
    const QDateTime clear = clearTimeOn(now, clearTime);
    return clear.isValid() && previousTick.isValid() && previousTick < clear &&
           now >= clear.addSecs(60);
}

} // namespace

bool ClearSchedule::isDue(const QDateTime& now, const QString& clearTime) const
{
    return m_armed && (isClearMinute(now, clearTime) ||
                       missedClearMinute(m_previousTick, now, clearTime) || m_owedOn == now.date());
}

void ClearSchedule::clearRuns()
{
    m_armed = false;
    m_owedOn = QDate();
}

void ClearSchedule::tickEnded(const QDateTime& now, const QString& clearTime)
{
    if (!isClearMinute(now, clearTime))
        m_armed = true;
    m_previousTick = now;
}

void ClearSchedule::relayStopped(const QDateTime& now, const QString& clearTime)
{
    if (missedClearMinute(m_previousTick, now, clearTime))
        m_owedOn = now.date();
    m_previousTick = QDateTime();
}

} // namespace engine
