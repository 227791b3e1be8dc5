// SPDX-License-Identifier: Apache-2.0
#include "engine/ClearSchedule.h"

#include <QRegularExpression>
#include <QString>
#include <QTime>

namespace engine {

namespace {

// The date and time of day as the clock reads them, in a zone without summer time, so that they
// compare as they read.
QDateTime asRead(const QDateTime& time)
{
    return QDateTime(time.date(), time.time(), Qt::UTC);
}

// The clear time on the day of now, as the clock would read it; invalid when the text is no time
// of day.
QDateTime clearTimeOn(const QDateTime& now, const QString& clearTime)
{
    const std::optional<QTime> time = ClearSchedule::timeOfDay(clearTime);
    return time ? QDateTime(now.date(), *time, Qt::UTC) : QDateTime();
}

bool isClearMinute(const QDateTime& now, const QString& clearTime)
{
    const QDateTime clear = clearTimeOn(now, clearTime);
    return clear.isValid() && now.time().hour() == clear.time().hour() &&
           now.time().minute() == clear.time().minute();
}

// Whether the clock passed over today's clear minute between the previous clear tick and now.
bool missedClearMinute(const QDateTime& previousTick, const QDateTime& now,
                       const QString& clearTime)
{
    const QDateTime clear = clearTimeOn(now, clearTime);
    return clear.isValid() && previousTick.isValid() && previousTick < clear &&
           asRead(now) >= clear.addSecs(60);
}

} // namespace

std::optional<QTime> ClearSchedule::timeOfDay(const QString& text)
{
    static const QRegularExpression form(QStringLiteral("^([01]?[0-9]|2[0-3]):([0-5][0-9])$"));
    const QRegularExpressionMatch match = form.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    return QTime(match.captured(1).toInt(), match.captured(2).toInt());
}

bool ClearSchedule::isDue(const QDateTime& now, const QString& clearTime) const
{
    return m_armed && m_clearedOn != now.date() &&
           (isClearMinute(now, clearTime) || missedClearMinute(m_previousTick, now, clearTime) ||
            m_owedOn == now.date());
}

void ClearSchedule::clearRuns(const QDateTime& now)
{
    m_armed = false;
    m_clearedOn = now.date();
    m_owedOn = QDate();
}

void ClearSchedule::tickEnded(const QDateTime& now, const QString& clearTime)
{
    if (!isClearMinute(now, clearTime))
        m_armed = true;
    m_previousTick = asRead(now);
}

void ClearSchedule::relayStopped(const QDateTime& now, const QString& clearTime)
{
    if (missedClearMinute(m_previousTick, now, clearTime))
        m_owedOn = now.date();
    m_previousTick = QDateTime();
}

void ClearSchedule::arm()
{
    m_armed = true;
    m_clearedOn = QDate();
}

} // namespace engine
