// SPDX-License-Identifier: Apache-2.0
#include "ui/PendingDisplays.h"

#include "engine/PanelText.h"
#include "engine/RelayPanel.h"

#include <algorithm>

namespace ui {

using engine::Display;

// Holds the newest value for each display and makes its text on request. A setter stores its value
// and sets a bit in m_pending; text() looks at that bit first and formats only then, so a value
// overwritten before it is read costs no formatting. Reading leaves the bit set: it goes with
// drop() or clear(), which keep the stored values but put them out of text()'s reach until the
// next setter call.
void PendingDisplays::setResult(const std::optional<engine::CallResult>& result)
{
    m_result = result;
    m_pending |= Result;
}

void PendingDisplays::setAlert(const std::optional<engine::StampedNotice>& alert)
{
    m_alert = alert;
    // text() looks at m_count before m_alert, so a count left here would hide the new alert.
    m_count.reset();
    m_pending |= Alert;
}

void PendingDisplays::setCount(mq::MQLONG count)
{
    m_alert.reset();
    m_count = count;
    m_pending |= Alert;
}

void PendingDisplays::setState(const std::optional<engine::StampedNotice>& state)
{
    m_state = state;
    m_pending |= State;
}

void PendingDisplays::setMessage(const mq::MQMD& md, QByteArrayView data, mq::MQLONG length)
{
    m_header = md;
    // Into the bytes it holds already: no allocation per message.
    m_data.resize(data.size());
    std::copy(data.begin(), data.end(), m_data.begin());
    m_length = length;
    // Three bits, 32 + 8 + 16 = 56, for one message: drop(MessageData) takes off 8 and leaves the
    // header and the length pending.
    m_pending |= Header | Data | Length;
}

void PendingDisplays::clearHeader()
{
    m_header.reset();
    m_pending |= Header;
}

unsigned PendingDisplays::pendingOf(Display display)
{
    switch (display) {
    case Display::AlertLine: return Alert;
    case Display::StateLine: return State;
    case Display::LastCallResult: return Result;
    case Display::MessageData: return Data;
    case Display::MessageLength: return Length;
    }
    // No bit for any other value: text() then gives nothing, and drop() changes nothing.
    return 0;
}

// An empty string and no value differ: the first blanks the display, as after
// setState(std::nullopt); the second says that nothing is pending for it.
std::optional<QString> PendingDisplays::text(Display display) const
{
    if (!(m_pending & pendingOf(display)))
        return std::nullopt;
    switch (display) {
    case Display::AlertLine:
        return m_count ? engine::countText(*m_count)
                       : (m_alert ? engine::noticeLine(*m_alert) : QString());
    case Display::StateLine: return m_state ? engine::noticeLine(*m_state) : QString();
    case Display::LastCallResult: return m_result ? engine::resultText(*m_result) : QString();
    case Display::MessageData: return engine::dataText(m_data);
    case Display::MessageLength: return engine::lengthText(m_length);
    }
    return std::nullopt;
}

std::optional<QString> PendingDisplays::text(engine::HeaderField field) const
{
    if (!(m_pending & Header))
        return std::nullopt;
    return m_header ? engine::headerText(*m_header, field) : QString();
}

void PendingDisplays::drop(Display display)
{
    m_pending &= ~pendingOf(display);
}

} // namespace ui
