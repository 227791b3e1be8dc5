#include "MapPanel.h"

#include <QDir>

using engine::Control;
using engine::Timer;

MapPanel::MapPanel(const QString& logFolder)
    : m_texts{{Control::txtQueue, QStringLiteral("TEMP")},
              {Control::txtQueue1, QStringLiteral("TEMP_TAGET1")},
              {Control::txtQueue2, QStringLiteral("TEMP_TAGET2")},
              {Control::monInterval, QStringLiteral("200")},
              {Control::cleartime, QStringLiteral("7:00")},
              {Control::txtlogpath, QDir(logFolder).filePath(QStringLiteral("twinfeed.log"))},
              {Control::txtlogcopypath,
               QDir(logFolder).filePath(QStringLiteral("twinfeed_old.log"))}},
      m_enabled{{Control::Check1, true},
                {Control::cmdStart, true},
                {Control::cmdStop, false},
                {Control::mnuExit, true}},
      m_intervals{{Timer::Timer1, 0}, {Timer::Timer2, 60000}}
{
}

QString MapPanel::text(Control control) const
{
    const auto found = m_texts.find(control);
    return found == m_texts.end() ? QString() : found->second;
}

void MapPanel::setText(Control control, const QString& text)
{
    m_texts[control] = text;
    if (afterSetText)
        afterSetText(control, text);
}

void MapPanel::setEnabled(Control control, bool enabled)
{
    m_enabled[control] = enabled;
}

bool MapPanel::isTicked(Control control) const
{
    return control == Control::Check1 && m_ticked;
}

void MapPanel::setInterval(Timer timer, int milliseconds)
{
    m_intervals[timer] = milliseconds;
}

void MapPanel::setFocus(Control control)
{
    m_focus = control;
}

void MapPanel::showHint(const QString& prompt, const QString& title)
{
    m_hints.push_back({prompt, title});
    if (whileHintOpen)
        whileHintOpen();
}

bool MapPanel::isEnabled(Control control) const
{
    const auto found = m_enabled.find(control);
    return found != m_enabled.end() && found->second;
}

int MapPanel::interval(Timer timer) const
{
    return m_intervals.at(timer);
}
