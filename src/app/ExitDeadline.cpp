// SPDX-License-Identifier: Apache-2.0
#include "app/ExitDeadline.h"

#include <cstdlib>
#include <system_error>

namespace app {

// Limits how long the program may take to end: arm starts a thread that ends the process with
// m_exitStatus once kGrace has passed. The destructor prevents that by setting m_endedInOrder
// under the mutex, then waking and joining the thread. It releases the mutex before the join,
// because the thread needs it to wake.
ExitDeadline::~ExitDeadline()
{
    {
        const std::lock_guard lock(m_mutex);
        m_endedInOrder = true;
    }
    m_ended.notify_one();
    if (m_watch.joinable())
        m_watch.join();
}

void ExitDeadline::arm() noexcept
{
    const std::lock_guard lock(m_mutex);
    // A second call starts no second thread, since assigning to a joinable m_watch would terminate
    // the program.
    if (m_armed || m_endedInOrder)
        return;
    m_armed = true;
    try {
        m_watch = std::thread([this] {
            std::unique_lock waiting(m_mutex);
            // The flag is tested before waiting too, so a notification sent before the thread gets
            // here is not lost. _Exit runs no destructors or exit handlers, which could themselves
            // hang.
            if (!m_ended.wait_for(waiting, kGrace, [this] { return m_endedInOrder; }))
                std::_Exit(m_exitStatus);
        });
    } catch (const std::system_error&) {
        // No thread: the program ends when its thread gets there.
    }
}

} // namespace app
