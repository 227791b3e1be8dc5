#pragma once

#include "engine/RelayPanel.h"

#include <QString>

#include <functional>
#include <map>
#include <optional>
#include <vector>

// The main window as a plain map, with the initial texts and states of the real one. The log
// paths point into the test's own folder.
class MapPanel final : public engine::RelayPanel {
public:
    struct Hint {
        QString prompt;
        QString title;
    };

    explicit MapPanel(const QString& logFolder);

    QString text(engine::Control control) const override;
    void setText(engine::Control control, const QString& text) override;
    void setEnabled(engine::Control control, bool enabled) override;
    bool isTicked(engine::Control control) const override;
    void setInterval(engine::Timer timer, int milliseconds) override;
    void setFocus(engine::Control control) override;
    void showHint(const QString& prompt, const QString& title) override;

    bool isEnabled(engine::Control control) const;
    int interval(engine::Timer timer) const;
    // The control that last received the focus, if any did.
    std::optional<engine::Control> focus() const { return m_focus; }
    void setTicked(bool ticked) { m_ticked = ticked; }
    // Every hint box shown, in order.
    const std::vector<Hint>& hints() const { return m_hints; }

    // The operator's answer to a hint box: runs while the box is open, before it is closed.
    std::function<void()> whileHintOpen;
    // Runs after every text the engine writes, to act at a chosen moment inside a step.
    std::function<void(engine::Control, const QString&)> afterSetText;

private:
    std::map<engine::Control, QString> m_texts;
    std::map<engine::Control, bool> m_enabled;
    std::map<engine::Timer, int> m_intervals;
    bool m_ticked = false;
    std::optional<engine::Control> m_focus;
    std::vector<Hint> m_hints;
};
