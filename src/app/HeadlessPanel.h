#pragma once

#include "engine/RelayPanel.h"

#include <QObject>

#include <functional>
#include <map>

class QTimer;

namespace app {

// The main window's controls without a window: it holds their texts, enable states and timers for
// the engine, starting as the window starts. What the operator would read in Label5 and Label6
// (alerts, not the count and "All good ") and every hint box go to standard error, one line each.
class HeadlessPanel final : public QObject, public engine::RelayPanel {
    Q_OBJECT
public:
    explicit HeadlessPanel(QObject* parent = nullptr);

    QString text(engine::Control control) const override;
    void setText(engine::Control control, const QString& text) override;
    void setEnabled(engine::Control control, bool enabled) override;
    bool isTicked(engine::Control control) const override;
    void setInterval(engine::Timer timer, int milliseconds) override;
    void setFocus(engine::Control control) override;
    void showHint(const QString& prompt, const QString& title) override;

    // The timers' expiries go here.
    std::function<void()> onTimer1;
    std::function<void()> onTimer2;

    // How many messages were relayed since the panel was made.
    qint64 relayed() const { return m_relayed; }
    // The result line of the last MQI call that did not complete, since the relay last started;
    // empty when every call completed.
    const QString& lastFailedResult() const { return m_failedResult; }

private:
    void alert(engine::Control label, const QString& text);

    std::map<engine::Control, QString> m_texts;
    std::map<engine::Control, bool> m_enabled;
    QTimer* m_timer1 = nullptr;
    QTimer* m_timer2 = nullptr;
    qint64 m_relayed = 0;
    QString m_failedResult;
    // The alert on show in each label, without its time, and the last alert written.
    std::map<engine::Control, QString> m_lastAlert;
    QString m_lastWritten;
};

} // namespace app
