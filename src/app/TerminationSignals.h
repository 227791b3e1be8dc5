// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QObject>

#include <memory>

namespace app {
class ExitDeadline;
}
namespace platform {
class TerminationRequests;
}

// The system's requests to end the program (SIGTERM and SIGINT; on Windows the console's control
// events) as a Qt signal on the window thread. Each request arms the exit deadline on the thread
// where it arrives, so that the program ends even while its own thread is held up, and queues the
// signal to this object's thread.
class TerminationSignals final : public QObject {
    Q_OBJECT
public:
    explicit TerminationSignals(app::ExitDeadline& deadline, QObject* parent = nullptr);
    ~TerminationSignals() override;

signals:
    void received();

private:
    std::unique_ptr<platform::TerminationRequests> m_requests;
};
