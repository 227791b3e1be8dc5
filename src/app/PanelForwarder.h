// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "engine/RelayPanel.h"

namespace app {

// A panel that passes every call on to another: the base of those that stand between the engine
// and its panel to watch what passes.
class PanelForwarder : public engine::RelayPanel {
public:
    explicit PanelForwarder(engine::RelayPanel& panel) : m_panel(panel) {}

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

private:
    engine::RelayPanel& m_panel;
};

} // namespace app
