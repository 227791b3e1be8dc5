#pragma once

#include <QObject>

class QSocketNotifier;

// SIGTERM and SIGINT as a Qt signal on the window thread. The handler only writes one byte to a
// socket pair; the event loop reads it and emits received(), so no work runs inside the handler.
// On Windows the console's control events (Ctrl+C, Ctrl+Break, close, logoff, shutdown) take the
// place of the signals.
class TerminationSignals final : public QObject {
    Q_OBJECT
public:
    explicit TerminationSignals(QObject* parent = nullptr);
    ~TerminationSignals() override;

signals:
    void received();

private:
    QSocketNotifier* m_notifier = nullptr;
};
