#pragma once

#include "engine/RelayPanel.h"

#include <QObject>

#include <functional>
#include <map>

class QTimer;

namespace app {

// The main window's panel without a window: it holds the fields and the timers for the engine,
// starting as the window starts. What the operator would read in the alert and state lines
// (alerts, not the count and "All good ") and every hint box go to standard error, one line each;
// nothing else it is handed is formatted.
class HeadlessPanel final : public QObject, public engine::RelayPanel {
    Q_OBJECT
public:
    explicit HeadlessPanel(QObject* parent = nullptr);

    QString field(engine::Field field) const override;
    void setField(engine::Field field, const QString& text) override;
    bool auxiliaryDisconnect() const override;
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

    // The timers' expiries go here.
    std::function<void()> onMonitoringTimer;
    std::function<void()> onClearTimer;

    // How many messages were relayed since the panel was made.
    qint64 relayed() const { return m_relayed; }
    // The last MQI call that did not complete, since the relay last started; nothing when every
    // call completed.
    const std::optional<engine::CallResult>& lastFailedResult() const { return m_failedResult; }

private:
    void alert(engine::Display line, const std::optional<engine::StampedNotice>& alert);

    std::map<engine::Field, QString> m_fields;
    QTimer* m_monitoringTimer = nullptr;
    QTimer* m_clearTimer = nullptr;
    qint64 m_relayed = 0;
    std::optional<engine::CallResult> m_failedResult;
    // The alert on show in each line, and the last alert written.
    std::map<engine::Display, engine::Notice> m_lastAlert;
    std::optional<engine::StampedNotice> m_lastWritten;
};

} // namespace app
