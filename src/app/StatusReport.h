// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "app/PanelForwarder.h"

#include <QObject>

#include <map>

class QTimer;

namespace app {

// Stands between the engine and its panel, passing every call through, and keeps the relay's
// state in a file for monitoring, in the Prometheus text format that the node exporter's textfile
// collector reads: whether the relay runs, the messages relayed and when the last one was, the
// alerts that stand and the restarts after faults, each with the three queues as labels. The file
// is replaced whole (written beside it, then renamed over it) at each change of the running state
// or of an alert, and every 10 s (a second after a write that failed); at the end of the program
// it says that the relay no longer runs.
class StatusReport final : public QObject, public PanelForwarder {
    Q_OBJECT
public:
    StatusReport(engine::RelayPanel& panel, QString path, QObject* parent = nullptr);
    ~StatusReport() override;

    void setEnabled(engine::Command command, bool enabled) override;
    void showState(const std::optional<engine::StampedNotice>& state) override;
    void alertStands(engine::AlertSubject subject, const engine::StampedNotice& alert,
                     engine::AlertNews news) override;
    void alertEnds(engine::AlertSubject subject, const engine::StampedNotice& alert) override;

    // Start was pressed again after a fault stop.
    void countRestart();

    // What the file holds now.
    QByteArray text() const;

private:
    void write();

    QString m_path;
    QTimer* m_refresh = nullptr;
    bool m_running = false;
    qint64 m_relayed = 0;
    qint64 m_lastRelay = 0; // seconds since the epoch; 0 before the first
    std::map<engine::AlertSubject, engine::Notice> m_alerts;
    qint64 m_restarts = 0;
    // Why the file could not be written the last time, said once.
    QString m_problem;
};

} // namespace app
