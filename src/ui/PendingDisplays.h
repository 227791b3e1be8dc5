// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "engine/CallResult.h"
#include "engine/StampedNotice.h"
#include "mq/MqiDefinitions.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <optional>

namespace engine {
enum class Display;
enum class HeaderField;
} // namespace engine

namespace ui {

// What the engine handed over for the window's displays since they were last drawn, kept as the
// values it gave: a step writes some displays several times (the result line once for each MQI
// call) and a fast relay runs several steps a frame, so a text is made only for what is drawn.
class PendingDisplays {
public:
    void setResult(const std::optional<engine::CallResult>& result);
    void setAlert(const std::optional<engine::StampedNotice>& alert);
    void setCount(mq::MQLONG count);
    void setState(const std::optional<engine::StampedNotice>& state);
    void setMessage(const mq::MQMD& md, QByteArrayView data, mq::MQLONG length);
    void clearHeader();

    bool isEmpty() const { return m_pending == 0; }
    // The text that the display is to show; nothing when none is pending for it.
    std::optional<QString> text(engine::Display display) const;
    std::optional<QString> text(engine::HeaderField field) const;
    // Forgets what is pending for a display, as when the operator typed into its field.
    void drop(engine::Display display);
    void clear() { m_pending = 0; }

private:
    enum Pending : unsigned {
        Result = 1,
        Alert = 2,
        State = 4,
        Data = 8,
        Length = 16,
        Header = 32
    };
    static unsigned pendingOf(engine::Display display);

    unsigned m_pending = 0;
    std::optional<engine::CallResult> m_result;
    std::optional<engine::StampedNotice> m_alert;
    std::optional<mq::MQLONG> m_count; // shown in place of an alert
    std::optional<engine::StampedNotice> m_state;
    std::optional<mq::MQMD> m_header; // nothing: the header fields emptied
    QByteArray m_data;
    mq::MQLONG m_length = 0;
};

} // namespace ui
