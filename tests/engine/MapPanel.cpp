// SPDX-License-Identifier: Apache-2.0
#include "MapPanel.h"

#include "engine/PanelText.h"
#include "engine/RelayDefaults.h"

#include <QDir>

using engine::Command;
using engine::Display;
using engine::Field;
using engine::HeaderField;
using engine::Timer;

// The initializer list gives only the two log paths and the body the other five fields, so these
// seven have an entry from the start. Commands and timers begin as in an idle window: Start
// enabled, Stop not, monitoring at 0.
MapPanel::MapPanel(const QString& logFolder)
    : m_fields{{Field::LogPath, QDir(logFolder).filePath(QStringLiteral("twinfeed.log"))},
               {Field::LogCopyPath, QDir(logFolder).filePath(QStringLiteral("twinfeed_old.log"))}},
      m_enabled{
          {Command::AuxiliaryDisconnect, true}, {Command::Start, true}, {Command::Stop, false}},
      m_intervals{{Timer::Monitoring, 0}, {Timer::Clear, engine::kClearInterval}}
{
    // The window's defaults but for the log paths, which would be the user's own.
    for (Field field : {Field::SourceQueue, Field::Target1Queue, Field::Target2Queue,
                        Field::MonitoringInterval, Field::ClearTime})
        m_fields[field] = engine::defaultText(field);
}

QString MapPanel::field(Field field) const
{
    // at() throws for a field without an entry, so a field added to the engine but not to the
    // constructor fails loudly here instead of reading as empty.
    return m_fields.at(field);
}

void MapPanel::setField(Field field, const QString& text)
{
    // Stored before the hook runs, so a hook that reads the field gets the new text. A test's own
    // setField() sets off the hook as well.
    m_fields[field] = text;
    written(std::nullopt, text);
}

void MapPanel::showResult(const std::optional<engine::CallResult>& result)
{
    // No result is written as an empty text, and that still counts as a write for afterSetText.
    showText(Display::LastCallResult, result ? engine::resultText(*result) : QString());
}

void MapPanel::showAlert(const std::optional<engine::StampedNotice>& alert)
{
    showText(Display::AlertLine, alert ? engine::noticeLine(*alert) : QString());
}

void MapPanel::showCount(mq::MQLONG count)
{
    // Count and alert share one line, so the later of the two replaces the other.
    showText(Display::AlertLine, engine::countText(count));
}

void MapPanel::showState(const std::optional<engine::StampedNotice>& state)
{
    showText(Display::StateLine, state ? engine::noticeLine(*state) : QString());
}

void MapPanel::showMessage(const mq::MQMD& md, QByteArrayView data, mq::MQLONG length)
{
    for (HeaderField field : engine::kHeaderFields)
        showHeader(field, engine::headerText(md, field));
    showText(Display::MessageData, engine::dataText(data));
    showText(Display::MessageLength, engine::lengthText(length));
}

void MapPanel::clearHeader()
{
    // Data and length are not touched here and stay on show from the last message.
    for (HeaderField field : engine::kHeaderFields)
        showHeader(field, QString());
}

void MapPanel::showText(Display display, const QString& text)
{
    m_displays[display] = text;
    written(display, text);
}

void MapPanel::showHeader(HeaderField field, const QString& text)
{
    m_header[field] = text;
    written(std::nullopt, text);
}

void MapPanel::written(std::optional<Display> display, const QString& text)
{
    // Calling an empty std::function throws, and many tests set no hook.
    if (afterSetText)
        afterSetText(display, text);
}

void MapPanel::setEnabled(Command command, bool enabled)
{
    m_enabled[command] = enabled;
}

void MapPanel::setInterval(Timer timer, int milliseconds)
{
    m_intervals[timer] = milliseconds;
}

void MapPanel::setFocus(Field field)
{
    m_focus = field;
}

void MapPanel::showHint(const QString& prompt, const QString& title)
{
    // Recorded before the callback, so code running while the box is open already finds this hint
    // in hints(). Returning from the callback closes the box.
    m_hints.push_back({prompt, title});
    if (whileHintOpen)
        whileHintOpen();
}

QString MapPanel::text(Display display) const
{
    const auto found = m_displays.find(display);
    // A display that was never written reads the same as one that was emptied.
    return found == m_displays.end() ? QString() : found->second;
}

QString MapPanel::text(HeaderField field) const
{
    const auto found = m_header.find(field);
    return found == m_header.end() ? QString() : found->second;
}

bool MapPanel::isEnabled(Command command) const
{
    const auto found = m_enabled.find(command);
    return found != m_enabled.end() && found->second;
}

int MapPanel::interval(Timer timer) const
{
    return m_intervals.at(timer);
}
