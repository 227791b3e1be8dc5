// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "engine/RelayPanel.h"

#include <QString>

#include <functional>
#include <map>
#include <optional>
#include <vector>

// The main window as a plain map, with the initial texts and states of the real one; what the
// engine hands over is kept as the window's texts, made at once. The log paths point into the
// test's own folder.
class MapPanel final : public engine::RelayPanel {
public:
    struct Hint {
        QString prompt;
        QString title;
    };

    explicit MapPanel(const QString& logFolder);

    QString field(engine::Field field) const override;
    void setField(engine::Field field, const QString& text) override;
    bool auxiliaryDisconnect() const override { return m_ticked; }
    void showResult(const std::optional<engine::CallResult>& result) override;
    void showAlert(const std::optional<engine::StampedNotice>& alert) override;
    void showCount(mq::MQLONG count) override;
    void showState(const std::optional<engine::StampedNotice>& state) override;
    void showMessage(const mq::MQMD& md, QByteArrayView data, mq::MQLONG length) override;
    void clearHeader() override;
    void setEnabled(engine::Command command, bool enabled) override;
    void setInterval(engine::Timer timer, int milliseconds) override;
    void setFocus(engine::Field field) override;
    void showHint(const QString& prompt, const QString& title) override;

    // Puts a text on show, as if the engine had shown it.
    void showText(engine::Display display, const QString& text);
    void showHeader(engine::HeaderField field, const QString& text);

    // What the engine last showed, as the window's text.
    QString text(engine::Display display) const;
    QString text(engine::HeaderField field) const;
    bool isEnabled(engine::Command command) const;
    int interval(engine::Timer timer) const;
    // The field that last received the focus, if any did.
    std::optional<engine::Field> focus() const { return m_focus; }
    void setTicked(bool ticked) { m_ticked = ticked; }
    // Every hint box shown, in order.
    const std::vector<Hint>& hints() const { return m_hints; }

    // The operator's answer to a hint box: runs while the box is open, before it is closed.
    std::function<void()> whileHintOpen;
    // Runs after every text the engine writes, to act at a chosen moment inside a step: with the
    // display written, or with nothing for a header field or a field. A message writes its
    // header fields, then its data and its length.
    std::function<void(std::optional<engine::Display>, const QString&)> afterSetText;

private:
    void written(std::optional<engine::Display> display, const QString& text);

    std::map<engine::Field, QString> m_fields;
    std::map<engine::Display, QString> m_displays;
    std::map<engine::HeaderField, QString> m_header;
    std::map<engine::Command, bool> m_enabled;
    std::map<engine::Timer, int> m_intervals;
    bool m_ticked = false;
    std::optional<engine::Field> m_focus;
    std::vector<Hint> m_hints;
};
