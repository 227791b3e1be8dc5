#include "TerminationSignals.h"

#include "platform/TerminationRequests.h"

#include <QMetaObject>
#include <QSocketNotifier>

TerminationSignals::TerminationSignals(QObject* parent)
    : QObject(parent), m_requests(std::make_unique<platform::TerminationRequests>([this] {
          QMetaObject::invokeMethod(
              this, [this] { emit received(); }, Qt::QueuedConnection);
      }))
{
    if (!m_requests->error().empty())
        qWarning("twinfeed: %s", m_requests->error().c_str());
    if (m_requests->descriptor() < 0)
        return;
    m_notifier = new QSocketNotifier(m_requests->descriptor(), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, [this] {
        if (m_requests->takeRequest())
            emit received();
    });
}

// The notifier ends before the descriptor that it watches, the requests before this object, which
// they are queued to.
TerminationSignals::~TerminationSignals()
{
    delete m_notifier;
    m_requests.reset();
}
