#pragma once

#include <QObject>

#include <memory>

class QSocketNotifier;

namespace platform {
class TerminationRequests;
}

// The system's requests to end the program (SIGTERM and SIGINT; on Windows the console's control
// events) as a Qt signal on the window thread. No work runs where the system delivers them: a
// signal handler writes a byte that a socket notifier reads, a console event's thread queues the
// signal to this object's thread.
class TerminationSignals final : public QObject {
    Q_OBJECT
public:
    explicit TerminationSignals(QObject* parent = nullptr);
    ~TerminationSignals() override;

signals:
    void received();

private:
    std::unique_ptr<platform::TerminationRequests> m_requests;
    QSocketNotifier* m_notifier = nullptr;
};
