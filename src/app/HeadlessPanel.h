// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "engine/RelayPanel.h"

#include <QObject>

#include <functional>
#include <map>
#include <string>

class QTimer;

namespace app {

// The main window's panel without a window: it holds the fields and the timers for the engine,
// starting as the window starts, and writes a service's account of the run to standard error, one
// line each: an alert when it begins to stand, with its cause (and each message that target 2
// misses while it stands), a line when it ends, and every hint box. Nothing else it is handed is
// formatted.
class HeadlessPanel final : public QObject, public engine::RelayPanel {
    Q_OBJECT
public:
    // What the MQ backend itself says of the cause of a failure to connect, where it knows more
    // than the reason code (the embedded queue manager: why the store cannot be used); empty
    // when it does not.
    using BackendCause = std::function<std::string()>;

    explicit HeadlessPanel(BackendCause backendCause = {}, QObject* parent = nullptr);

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
    void relayStarted() override;
    void alertStands(engine::AlertSubject subject, const engine::StampedNotice& alert,
                     engine::AlertNews news) override;
    void alertEnds(engine::AlertSubject subject, const engine::StampedNotice& alert) override;

    // The timers' expiries go here, and Start's news that the relay runs.
    std::function<void()> onMonitoringTimer;
    std::function<void()> onClearTimer;
    std::function<void()> onStarted;

    // How many messages were relayed since the panel was made.
    qint64 relayed() const { return m_relayed; }
    // The last MQI call that did not complete, since the relay last started; nothing when every
    // call completed.
    const std::optional<engine::CallResult>& lastFailedResult() const { return m_failedResult; }

private:
    // Why the alert went up: the reason of the call that raised it (with the backend's cause), or
    // the engine's words.
    QByteArray causeOf(const engine::StampedNotice& alert) const;

    BackendCause m_backendCause;
    std::map<engine::Field, QString> m_fields;
    QTimer* m_monitoringTimer = nullptr;
    QTimer* m_clearTimer = nullptr;
    qint64 m_relayed = 0;
    std::optional<engine::CallResult> m_failedResult;
};

} // namespace app
