// SPDX-License-Identifier: Apache-2.0
#include "qmgr/ConnectionDispatcher.h"

#include "qmgr/QueueManager.h"
#include "qmgr/Reasons.h"

#include <algorithm>
#include <cstring>

namespace qmgr {

using namespace mq;
using Clock = std::chrono::steady_clock;

namespace {

// The first buffer of a consumer that takes whole messages; it grows to the longest one.
constexpr std::size_t kFirstBufferLength = 4096;

bool isBrowse(const MQGMO& gmo)
{
    return gmo.Options & (MQGMO_BROWSE_FIRST | MQGMO_BROWSE_NEXT);
}

// How long a consumer waits for a message before it is called with MQRC_NO_MSG_AVAILABLE;
// nullopt: never.
std::optional<Clock::duration> waitInterval(const MQGMO& gmo)
{
    // Zero stands for a get without waiting; reportEmpty() gives it a meaning of its own, one
    // report per empty spell rather than a repeating one.
    if (!(gmo.Options & MQGMO_WAIT))
        return Clock::duration::zero();
    if (gmo.WaitInterval == MQWI_UNLIMITED)
        return std::nullopt;
    return std::chrono::milliseconds(gmo.WaitInterval);
}

// The reasons after which the connection has nothing more to deliver.
bool endsConnection(MQLONG reason)
{
    // A failed get with any other reason suspends just the consumer concerned, while these end
    // delivery for the whole connection.
    return reason == MQRC_CONNECTION_BROKEN || reason == MQRC_HCONN_ERROR ||
           reason == MQRC_Q_MGR_STOPPING;
}

} // namespace

ConnectionDispatcher::~ConnectionDispatcher()
{
    // Destroying a joinable std::thread terminates the process, and a join here could be the
    // thread waiting for itself, since run() holds a reference to the dispatcher and may drop the
    // last one.
    if (m_thread.joinable())
        m_thread.detach(); // ended from its own callback (MQDISC there)
}

bool ConnectionDispatcher::onDeliveryThread() const
{
    // m_deliveryThread keeps its value after delivery ends, so without m_running a thread that
    // once ran START_WAIT would still be taken for the delivery thread. The callers hold m_mutex.
    return m_running && m_deliveryThread == std::this_thread::get_id();
}

void ConnectionDispatcher::wake()
{
    // Delivery can sleep in two places: on m_changed while suspended or without consumers, and in
    // QueueManager::awaitChange() while the queues are empty. Both are woken, after the changed
    // state has been stored and m_mutex released.
    m_changed.notify_all();
    QueueManager::instance().wakeConsumers(m_hconn);
}

bool ConnectionDispatcher::anyActive() const
{
    // The event handler does not count: with it alone registered, start() is refused with
    // MQRC_NO_CALLBACKS_ACTIVE.
    return std::any_of(m_registrations.begin(), m_registrations.end(), [](const auto& entry) {
        return entry.second.callback.type == MQCBT_MESSAGE_CONSUMER && !entry.second.suspended;
    });
}

MQLONG ConnectionDispatcher::registerCallback(MQHOBJ hobj, const Callback& callback)
{
    std::lock_guard calls(m_calls);
    {
        std::lock_guard lock(m_mutex);
        Registration& registration = m_registrations[hobj];
        // A replacement starts afresh: the old consumer's suspension, browse position flag, empty
        // time and blocked token do not carry over to it.
        registration = Registration();
        registration.callback = callback;
    }
    // m_mutex is free again by now, because call() takes it and the callback may itself make MQCB
    // or MQCTL calls. m_calls stays held and is recursive, so those calls pass on this thread.
    if (callback.options & MQCBDO_REGISTER_CALL)
        call(hobj, callback, MQCBCT_REGISTER_CALL, MQCC_OK, MQRC_NONE);
    wake();
    return MQRC_NONE;
}

MQLONG ConnectionDispatcher::deregister(MQHOBJ hobj)
{
    // Waits for a callback running on another thread, so once this returns to such a caller the
    // handle's consumer is no longer being called. MQCLOSE relies on that before the handle goes
    // away.
    std::lock_guard calls(m_calls);
    Callback callback;
    {
        std::lock_guard lock(m_mutex);
        auto found = m_registrations.find(hobj);
        if (found == m_registrations.end())
            return MQRC_NONE; // see AsyncConsumers
        // Copied before the erase, as the DEREGISTER_CALL below is made when the registration is
        // already gone.
        callback = found->second.callback;
        m_registrations.erase(found);
    }
    if (callback.options & MQCBDO_DEREGISTER_CALL)
        call(hobj, callback, MQCBCT_DEREGISTER_CALL, MQCC_OK, MQRC_NONE);
    wake(); // START_WAIT ends when no consumer is left
    return MQRC_NONE;
}

MQLONG ConnectionDispatcher::suspend(MQHOBJ hobj, bool suspended)
{
    {
        std::lock_guard lock(m_mutex);
        auto found = m_registrations.find(hobj);
        if (found == m_registrations.end())
            return MQRC_NONE; // see AsyncConsumers
        // Resuming also lifts the suspension that deliver() sets when a consumer's get fails.
        found->second.suspended = suspended;
    }
    wake();
    return MQRC_NONE;
}

MQLONG ConnectionDispatcher::start(MQPTR connectionArea)
{
    std::unique_lock lock(m_mutex);
    if (m_running)
        return MQRC_OPERATION_ERROR;
    if (!anyActive())
        return MQRC_NO_CALLBACKS_ACTIVE;
    // Assigning a new thread to a std::thread that is still joinable would terminate the process,
    // so the finished one is joined first.
    if (m_thread.joinable()) { // ended by itself: stopped from a callback, or the connection ended
        lock.unlock();
        m_thread.join();
        lock.lock();
    }
    m_connectionArea = connectionArea;
    m_running = true;
    m_startCallsDone = false;
    m_stopRequested = false;
    m_suspended = false;
    m_waitMode = false;
    // The captured pointer keeps the dispatcher alive for as long as the thread runs. m_mutex is
    // held until the wait below, so callbacks on the new thread already find m_deliveryThread set.
    m_thread = std::thread([self = shared_from_this()] { self->run(); });
    m_deliveryThread = m_thread.get_id();
    // Its start calls first: one of them may stop the connection again.
    m_changed.wait(lock, [&] { return m_startCallsDone || !m_running; });
    // Start calls are done or delivery is already over. If one of them called MQCTL STOP or
    // MQDISC, the caller learns that the connection did not stay started.
    return m_stopRequested || !m_running ? MQRC_CONNECTION_STOPPED : MQRC_NONE;
}

MQLONG ConnectionDispatcher::startWait(MQPTR connectionArea)
{
    {
        std::unique_lock lock(m_mutex);
        // Tested before m_running, which is also true inside a callback: a callback gets
        // MQRC_ENVIRONMENT_ERROR, another thread MQRC_OPERATION_ERROR.
        if (onDeliveryThread())
            return MQRC_ENVIRONMENT_ERROR;
        if (m_running)
            return MQRC_OPERATION_ERROR;
        if (!anyActive())
            return MQRC_NO_CALLBACKS_ACTIVE;
        m_connectionArea = connectionArea;
        m_running = true;
        m_startCallsDone = false;
        m_stopRequested = false;
        m_suspended = false;
        m_waitMode = true;
        m_deliveryThread = std::this_thread::get_id();
    }
    // The caller's thread becomes the delivery thread until run() returns. A requested stop gives
    // MQRC_NONE; a suspension, the last active consumer going or the connection's end gives its
    // own reason.
    return run();
}

void ConnectionDispatcher::awaitStopped(std::unique_lock<std::mutex>& lock)
{
    // The lock is held on entry and on return. After START_WAIT there may be no thread to join, so
    // the wait on m_running is what covers both modes.
    m_changed.wait(lock, [&] { return !m_running; });
    if (m_thread.joinable()) {
        lock.unlock();
        m_thread.join();
        lock.lock();
    }
}

// From a callback it takes effect once the callback returns; from another thread it returns
// once delivery has ended, the stop calls made.
MQLONG ConnectionDispatcher::stop()
{
    std::unique_lock lock(m_mutex);
    if (!m_running)
        return MQRC_NONE;
    // Set before wake(), so that the delivery thread finds it when it looks at its state again. On
    // the delivery thread itself the function returns at once, since waiting there would be
    // waiting for its own callback to finish.
    m_stopRequested = true;
    if (onDeliveryThread())
        return MQRC_NONE;
    lock.unlock();
    wake();
    lock.lock();
    awaitStopped(lock);
    return MQRC_NONE;
}

MQLONG ConnectionDispatcher::suspendDelivery(bool suspended)
{
    {
        std::lock_guard lock(m_mutex);
        // Takes effect at the next turn: deliver() tests the flag before its get, and a callback
        // already running is left to finish. start() and startWait() clear it.
        m_suspended = suspended;
    }
    wake();
    return MQRC_NONE;
}

void ConnectionDispatcher::disconnect()
{
    {
        std::unique_lock lock(m_mutex);
        if (m_running) {
            m_stopRequested = true;
            // From another thread the wait puts the STOP_CALLs before the DEREGISTER_CALLs. From a
            // callback the registrations go first, so the stop calls that run() makes later find
            // none of them.
            if (!onDeliveryThread()) {
                lock.unlock();
                wake();
                lock.lock();
                awaitStopped(lock);
            }
        }
    }
    // The handles are copied because deregister() takes m_mutex and erases from the map.
    std::vector<MQHOBJ> handles;
    {
        std::lock_guard lock(m_mutex);
        for (const auto& entry : m_registrations)
            handles.push_back(entry.first);
    }
    for (MQHOBJ hobj : handles)
        deregister(hobj);
}

MQLONG ConnectionDispatcher::run()
{
    auto keep = shared_from_this(); // while a callback's MQDISC drops the dispatcher
    QueueManager& queueManager = QueueManager::instance();
    callAll(MQCBCT_START_CALL, MQCBDO_START_CALL, MQCC_OK, MQRC_NONE);
    {
        std::lock_guard lock(m_mutex);
        m_startCallsDone = true;
    }
    m_changed.notify_all();

    MQLONG ended = MQRC_NONE;
    // Each round idles while there is nobody to serve, reads the change token, gives each consumer
    // one turn, and sleeps only if no consumer was called in it.
    while (ended == MQRC_NONE) {
        {
            std::unique_lock lock(m_mutex);
            // Suspended, or no consumer left to call: START's thread waits, START_WAIT returns.
            while (!m_stopRequested && (m_suspended || !anyActive()) && ended == MQRC_NONE) {
                if (m_waitMode)
                    ended = m_suspended ? MQRC_CONNECTION_SUSPENDED : MQRC_NO_CALLBACKS_ACTIVE;
                else
                    m_changed.wait(lock);
            }
            if (m_stopRequested || ended != MQRC_NONE)
                break;
        }
        // Read before the gets: a message put after a consumer found its queue empty then still
        // counts as a change since this token, and awaitChange() does not sleep through it.
        std::uint64_t token = 0;
        if (MQLONG reason = queueManager.changeToken(m_hconn, token)) {
            ended = reason;
            break;
        }
        std::vector<MQHOBJ> consumers;
        {
            std::lock_guard lock(m_mutex);
            // A snapshot, since callbacks may register and deregister while the turns go on;
            // deliver() looks each handle up again and skips one that has gone.
            for (const auto& [hobj, registration] : m_registrations)
                if (registration.callback.type == MQCBT_MESSAGE_CONSUMER)
                    consumers.push_back(hobj);
        }
        bool delivered = false;
        for (MQHOBJ hobj : consumers) {
            Outcome outcome = deliver(hobj, token, ended);
            if (outcome == Outcome::Ended)
                break;
            delivered = delivered || outcome == Outcome::Delivered;
        }
        if (ended != MQRC_NONE || delivered)
            continue;
        // Stays at the maximum, meaning no deadline, unless a consumer's wait interval is running.
        auto next = Clock::time_point::max();
        if (!reportEmpty(next)) // a callback called may have stopped the connection
            queueManager.awaitChange(m_hconn, token, next);
    }
    if (endsConnection(ended)) {
        // The failed call may name just a symptom: if it gave MQRC_CONNECTION_BROKEN but the
        // connection's state says MQRC_Q_MGR_STOPPING, the callbacks are told the latter.
        if (MQLONG state = queueManager.connectionState(m_hconn); endsConnection(state))
            ended = state; // a stop, or a connection broken otherwise
        connectionEnded(ended);
    }
    callAll(MQCBCT_STOP_CALL, MQCBDO_STOP_CALL, MQCC_OK, MQRC_NONE);
    {
        // Cleared only after the stop calls, so a thread in awaitStopped() returns once those are
        // finished too.
        std::lock_guard lock(m_mutex);
        m_running = false;
        m_stopRequested = false;
    }
    m_changed.notify_all();
    return ended;
}

ConnectionDispatcher::Outcome ConnectionDispatcher::deliver(MQHOBJ hobj, std::uint64_t token,
                                                            MQLONG& ended)
{
    // Held over both the get and the callback, so no other thread can deregister the consumer
    // between the removal of a message and the call that passes it on.
    std::lock_guard calls(m_calls);
    Callback callback;
    bool browsed = false;
    {
        std::lock_guard lock(m_mutex);
        auto found = m_registrations.find(hobj);
        if (m_stopRequested || m_suspended || found == m_registrations.end() ||
            found->second.suspended)
            return Outcome::Empty;
        // The message that did not fit is still there, and another get would only fail again. The
        // turn counts as empty, so the wait interval runs meanwhile.
        if (found->second.blockedAt == token) { // nothing new for it
            if (!found->second.emptySince)
                found->second.emptySince = Clock::now();
            return Outcome::Empty;
        }
        callback = found->second.callback;
        browsed = found->second.browsed;
    }
    const bool browse = isBrowse(callback.gmo.v1);
    const bool whole = callback.maxMsgLength == MQCBD_FULL_MSG_LENGTH;
    // For a whole-message consumer with a fresh buffer and a message of 10000 bytes, the first get
    // offers 4096 and fails as truncated with dataLength 10000; the second offers 10000 and
    // succeeds. Later gets start from the grown buffer.
    std::size_t length =
        whole ? std::max(m_buffer.size(), kFirstBufferLength) : callback.maxMsgLength;
    MQMD2 md;
    MQGMO4 gmo;
    MQLONG dataLength = 0;
    MQLONG reason = MQRC_NONE;
    for (;;) {
        // A get writes to both structures. Starting from the registered copies keeps a returned
        // MsgId, for one, from becoming a selection for the next get.
        md = callback.md;
        gmo = callback.gmo;
        gmo.v1.Options &= ~MQGMO_WAIT; // delivery waits for all consumers at once
        // Repeating BROWSE_FIRST would put the cursor back and deliver the first message over and
        // over.
        if (browse && browsed)
            gmo.v1.Options = (gmo.v1.Options & ~MQGMO_BROWSE_FIRST) | MQGMO_BROWSE_NEXT;
        // A whole message always fits in the end; a browse consumer's truncated message is
        // passed once, as its cursor moves on.
        if (whole)
            gmo.v1.Options &= ~MQGMO_ACCEPT_TRUNCATED_MSG;
        else if (browse)
            gmo.v1.Options |= MQGMO_ACCEPT_TRUNCATED_MSG;
        m_buffer.resize(std::max<std::size_t>(length, 1));
        try {
            reason = QueueManager::instance().get(m_hconn, hobj, &md.v1, &gmo.v1,
                                                  static_cast<MQLONG>(length), m_buffer.data(),
                                                  &dataLength);
        } catch (...) {
            reason = reasonForCurrentException();
        }
        // The last condition guarantees that each retry offers a longer buffer than the one
        // before, so the loop ends.
        if (reason != MQRC_TRUNCATED_MSG_FAILED || !whole ||
            static_cast<std::size_t>(dataLength) <= length)
            break;
        length = static_cast<std::size_t>(dataLength);
    }

    if (reason == MQRC_NO_MSG_AVAILABLE) {
        std::lock_guard lock(m_mutex);
        // Only the first empty get sets the time; later ones leave it, so the wait interval is
        // measured from when the queue was first found empty.
        if (auto found = m_registrations.find(hobj); found != m_registrations.end())
            if (!found->second.emptySince)
                found->second.emptySince = Clock::now();
        return Outcome::Empty;
    }
    if (endsConnection(reason)) {
        ended = reason;
        return Outcome::Ended;
    }
    if (!succeeded(reason)) {
        // Its get fails (get inhibited, handle closed): it is told, and suspended until resumed.
        {
            std::lock_guard lock(m_mutex);
            // Suspended before the call, so the callback sees MQCS_SUSPENDED and may resume
            // itself; done afterwards, this would undo its resume.
            if (auto found = m_registrations.find(hobj); found != m_registrations.end())
                found->second.suspended = true;
        }
        call(hobj, callback, MQCBCT_MSG_NOT_REMOVED, MQCC_FAILED, reason, &md, &gmo);
        return Outcome::Delivered;
    }
    {
        std::lock_guard lock(m_mutex);
        if (auto found = m_registrations.find(hobj); found != m_registrations.end()) {
            Registration& registration = found->second;
            registration.browsed = registration.browsed || browse;
            registration.emptySince.reset();
            registration.emptyReported = false;
            if (reason == MQRC_TRUNCATED_MSG_FAILED)
                registration.blockedAt = token;
        }
    }
    const MQLONG callType =
        browse || reason == MQRC_TRUNCATED_MSG_FAILED ? MQCBCT_MSG_NOT_REMOVED : MQCBCT_MSG_REMOVED;
    // DataLength is the message's full length and BufferLength what was passed of it: 10000 bytes
    // for a consumer with maxMsgLength 100 give 10000 and 100.
    call(hobj, callback, callType, completionCodeFor(reason), reason, &md, &gmo, m_buffer.data(),
         dataLength, std::min(dataLength, static_cast<MQLONG>(length)));
    return Outcome::Delivered;
}

bool ConnectionDispatcher::reportEmpty(Clock::time_point& next)
{
    std::lock_guard calls(m_calls);
    std::vector<std::pair<MQHOBJ, Callback>> due;
    {
        std::lock_guard lock(m_mutex);
        const auto now = Clock::now();
        for (auto& [hobj, registration] : m_registrations) {
            const std::optional<Clock::duration> interval =
                waitInterval(registration.callback.gmo.v1);
            if (registration.callback.type != MQCBT_MESSAGE_CONSUMER || registration.suspended ||
                !registration.emptySince || !interval)
                continue;
            if (*interval == Clock::duration::zero() && registration.emptyReported)
                continue; // no MQGMO_WAIT: once until it has had a message
            // With a WaitInterval of 5000 and a queue empty since second 10, the call is due at
            // 15: a look at 12 lowers next to 15, and the call at 15 restarts the interval, making
            // 20 the next.
            const auto dueAt = *registration.emptySince + *interval;
            if (dueAt > now) {
                next = std::min(next, dueAt);
                continue;
            }
            due.emplace_back(hobj, registration.callback);
            registration.emptySince = now;
            registration.emptyReported = true;
            if (*interval != Clock::duration::zero())
                next = std::min(next, now + *interval);
        }
    }
    for (auto& [hobj, callback] : due) {
        MQMD2 md = callback.md;
        MQGMO4 gmo = callback.gmo;
        call(hobj, callback, MQCBCT_MSG_NOT_REMOVED, MQCC_FAILED, MQRC_NO_MSG_AVAILABLE, &md, &gmo);
    }
    return !due.empty();
}

void ConnectionDispatcher::callAll(MQLONG callType, MQLONG wantedOption, MQLONG compCode,
                                   MQLONG reason)
{
    std::lock_guard calls(m_calls);
    // Collected first and called after m_mutex is released, because a callback may change
    // m_registrations while the calls are made.
    std::vector<std::pair<MQHOBJ, Callback>> wanted;
    {
        std::lock_guard lock(m_mutex);
        for (const auto& [hobj, registration] : m_registrations)
            if (registration.callback.options & wantedOption)
                wanted.emplace_back(hobj, registration.callback);
    }
    for (auto& [hobj, callback] : wanted)
        call(hobj, callback, callType, compCode, reason);
}

void ConnectionDispatcher::connectionEnded(MQLONG reason)
{
    std::lock_guard calls(m_calls);
    std::vector<std::pair<MQHOBJ, Callback>> told;
    {
        std::lock_guard lock(m_mutex);
        // MQHO_NONE is the event handler's key. With a handler, a consumer that did not ask for
        // events is told nothing here; without one it gets the reason in a MSG_NOT_REMOVED call.
        const bool handler = m_registrations.count(MQHO_NONE) != 0;
        for (const auto& [hobj, registration] : m_registrations)
            if (hobj == MQHO_NONE || !handler ||
                (registration.callback.options & MQCBDO_EVENT_CALL))
                told.emplace_back(hobj, registration.callback);
    }
    for (auto& [hobj, callback] : told) {
        const bool event = hobj == MQHO_NONE || (callback.options & MQCBDO_EVENT_CALL);
        call(hobj, callback, event ? MQCBCT_EVENT_CALL : MQCBCT_MSG_NOT_REMOVED, MQCC_FAILED,
             reason);
    }
}

void ConnectionDispatcher::call(MQHOBJ hobj, const Callback& callback, MQLONG callType,
                                MQLONG compCode, MQLONG reason, MQMD2* md, MQGMO4* gmo,
                                void* buffer, MQLONG dataLength, MQLONG bufferLength)
{
    MQCBC context = {};
    std::memcpy(context.StrucId, "CBC ", 4);
    context.Version = MQCBC_VERSION_2;
    context.CallType = callType;
    context.Hobj = hobj;
    context.CallbackArea = callback.area;
    context.CompCode = compCode;
    context.Reason = reason;
    context.DataLength = dataLength;
    context.BufferLength = bufferLength;
    context.Flags = MQCBCF_NONE;
    context.ReconnectDelay = MQRD_NO_RECONNECT;
    {
        std::lock_guard lock(m_mutex);
        context.ConnectionArea = m_connectionArea;
        const bool ending =
            callType == MQCBCT_STOP_CALL || callType == MQCBCT_EVENT_CALL || endsConnection(reason);
        context.State =
            ending ? MQCS_STOPPED
            : m_suspended || (m_registrations.count(hobj) && m_registrations.at(hobj).suspended)
                ? MQCS_SUSPENDED
                : MQCS_NONE;
    }
    // Without a message the callback still gets a valid, non-null buffer address, with both
    // lengths 0.
    char empty = 0;
    callback.function(m_hconn, md, gmo, buffer ? buffer : &empty, &context);
    // What the callback leaves in the areas is what it gets next time.
    std::lock_guard lock(m_mutex);
    m_connectionArea = context.ConnectionArea;
    // The callback may have deregistered or replaced itself, so its registration is looked up
    // again. The area is stored only if function and area are still those called with, which keeps
    // a new registration's area from being overwritten.
    if (auto found = m_registrations.find(hobj);
        found != m_registrations.end() && found->second.callback.function == callback.function &&
        found->second.callback.area == callback.area)
        found->second.callback.area = context.CallbackArea;
}

} // namespace qmgr
