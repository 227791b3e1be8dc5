// SPDX-License-Identifier: Apache-2.0
#include "TerminationSignals.h"

#include "app/ExitDeadline.h"
#include "platform/TerminationRequests.h"

#include <QMetaObject>

// Turns the system's requests to end into a Qt signal. The callback arms the deadline first, then
// queues the emission to this object's thread. The deadline is held by reference, so it must
// outlive this object.
TerminationSignals::TerminationSignals(app::ExitDeadline& deadline, QObject* parent)
    : QObject(parent),
      m_requests(std::make_unique<platform::TerminationRequests>([this, &deadline] {
          deadline.arm();
          QMetaObject::invokeMethod(
              this, [this] { emit received(); }, Qt::QueuedConnection);
      }))
{
    if (!m_requests->error().empty())
        qWarning("twinfeed: %s", m_requests->error().c_str());
}

// The requests end before this object, which they are queued to.
TerminationSignals::~TerminationSignals()
{
    m_requests.reset();
}
