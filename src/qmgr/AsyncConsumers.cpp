// SPDX-License-Identifier: Apache-2.0
#include "qmgr/AsyncConsumers.h"

#include "platform/ProcessFork.h"
#include "qmgr/ConnectionDispatcher.h"
#include "qmgr/QueueManager.h"
#include "qmgr/StructureVersions.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace qmgr {

using namespace mq;

namespace {

// Checks an application's calls that register callbacks and control their delivery, and passes
// them to one ConnectionDispatcher for each connection handle. Results are MQRC reason codes, and
// a call refused by the checks here reaches no dispatcher. A dispatcher is made at the
// connection's first registration that passes them, and leaves the map in disconnecting(). m_mutex
// guards the map alone: dispatchers are called without it, through a shared_ptr that keeps them
// alive meanwhile.
constexpr MQLONG kCallbackOptions = MQCBDO_START_CALL | MQCBDO_STOP_CALL | MQCBDO_REGISTER_CALL |
                                    MQCBDO_DEREGISTER_CALL | MQCBDO_FAIL_IF_QUIESCING |
                                    MQCBDO_EVENT_CALL | MQCBDO_MC_EVENT_CALL;
constexpr MQLONG kControlOptions = MQCTLO_THREAD_AFFINITY | MQCTLO_FAIL_IF_QUIESCING;
// Any one of these lets a handle take messages off its queue, as a consumer that does not browse
// needs.
constexpr MQLONG kInputOptions = MQOO_INPUT_AS_Q_DEF | MQOO_INPUT_SHARED | MQOO_INPUT_EXCLUSIVE;

// A CallbackName counts when its first byte is neither a NUL nor a blank: bindings clear the
// field with NULs, C programs with blanks.
bool named(const MQCBD& cbd)
{
    return cbd.CallbackName[0] != '\0' && cbd.CallbackName[0] != ' ';
}

// The caller's structure, as much of it as its Version has.
template <class Full>
Full copied(const void* given, MQLONG version, std::initializer_list<std::size_t> lengths,
            const Full& initial)
{
    Full full = initial;
    // Version 1 picks the first length; a version above the list picks the last, so 5 with four
    // lengths gives index 4 - 1 = 3. The version must be at least 1.
    const std::size_t length =
        *(lengths.begin() + (std::min<std::size_t>(version, lengths.size()) - 1));
    // Reading the full size could run past the end of a caller's older, shorter structure. The
    // fields it lacks keep their values from initial.
    std::memcpy(&full, given, length);
    return full;
}

} // namespace

AsyncConsumers& AsyncConsumers::instance()
{
    static AsyncConsumers consumers;
    return consumers;
}

// Made after the queue manager, so destroyed before it: delivery ends while it is still there.
// A process made by fork() has none of the parent's delivery threads, and its inherited handles
// are unknown: it forgets the parent's dispatchers without ending them (their threads are not
// there to join).
AsyncConsumers::AsyncConsumers()
{
    QueueManager::instance();
    // The mutex is held across the fork, so that the child does not inherit a map that another
    // thread was just changing. Parent and child each unlock their own copy.
    platform::setForkHandlers(
        [] { instance().m_mutex.lock(); }, [] { instance().m_mutex.unlock(); },
        [] {
            AsyncConsumers& consumers = instance();
            // The map moves to the heap because destroying it here could destroy dispatchers whose
            // threads the child does not have.
            if (!consumers.m_dispatchers.empty())
                consumers.m_inherited = new Dispatchers(std::move(consumers.m_dispatchers));
            // A moved-from map may hold anything; this makes it surely empty.
            consumers.m_dispatchers.clear();
            consumers.m_mutex.unlock();
        });
}

AsyncConsumers::~AsyncConsumers()
{
    for (auto& entry : m_dispatchers)
        entry.second->stop();
}

std::shared_ptr<ConnectionDispatcher> AsyncConsumers::find(MQHCONN hconn)
{
    std::lock_guard lock(m_mutex);
    auto found = m_dispatchers.find(hconn);
    // Hands out a share of the ownership, so the dispatcher outlives a disconnect by another
    // thread during the call.
    return found == m_dispatchers.end() ? nullptr : found->second;
}

MQLONG AsyncConsumers::callback(MQHCONN hconn, MQLONG operation, const MQCBD* cbd, MQHOBJ hobj,
                                const MQMD* md, const MQGMO* gmo)
{
    MQLONG state = QueueManager::instance().connectionState(hconn);
    if (state == MQRC_Q_MGR_STOPPING)
        state = MQRC_CONNECTION_BROKEN; // as every other call gives it
    if (state != MQRC_NONE)
        return state;
    if (operation == MQOP_REGISTER)
        return registerCallback(hconn, cbd, hobj, md, gmo);
    if (operation != MQOP_DEREGISTER && operation != MQOP_SUSPEND && operation != MQOP_RESUME)
        return MQRC_OPERATION_ERROR;
    // The event handler is MQHO_NONE's callback. A handle with none registered has nothing to
    // deregister, suspend or resume, and succeeds: bindings make such calls on MQCLOSE.
    std::shared_ptr<ConnectionDispatcher> dispatcher = find(hconn);
    if (!dispatcher)
        return MQRC_NONE;
    if (operation == MQOP_DEREGISTER)
        return dispatcher->deregister(hobj);
    return dispatcher->suspend(hobj, operation == MQOP_SUSPEND);
}

MQLONG AsyncConsumers::registerCallback(MQHCONN hconn, const MQCBD* cbd, MQHOBJ hobj,
                                        const MQMD* md, const MQGMO* gmo)
{
    // The null test has to come first. StrucId is four characters without a closing NUL, hence
    // memcmp.
    if (!cbd || std::memcmp(cbd->StrucId, MQCBD_DEFAULT.StrucId, 4) != 0 ||
        cbd->Version < MQCBD_VERSION_1)
        return MQRC_CBD_ERROR;
    if (cbd->CallbackType != MQCBT_MESSAGE_CONSUMER && cbd->CallbackType != MQCBT_EVENT_HANDLER)
        return MQRC_CALLBACK_TYPE_ERROR;
    if (cbd->Options & ~kCallbackOptions)
        return MQRC_CBD_OPTIONS_ERROR;
    if (named(*cbd) && !cbd->CallbackFunction) {
        std::fprintf(stderr, "libtwinfeed_mqi: MQCB names its callback (CallbackName) without "
                             "its address: the embedded queue manager TWINFEED loads no "
                             "callback from a library, refused with MQRC_CALLBACK_LINK_ERROR "
                             "(2487)\n");
        return MQRC_CALLBACK_LINK_ERROR;
    }
    // A name with no address has been refused above, so this catches the other two cases: both
    // given, or neither.
    if (named(*cbd) || !cbd->CallbackFunction)
        return MQRC_CALLBACK_ROUTINE_ERROR;

    ConnectionDispatcher::Callback callback;
    callback.type = cbd->CallbackType;
    callback.options = cbd->Options;
    callback.function = reinterpret_cast<MQCB_FUNCTION*>(cbd->CallbackFunction);
    callback.area = cbd->CallbackArea;
    // An event handler belongs to the connection and takes no object handle; a message consumer
    // needs an open one.
    if (cbd->CallbackType == MQCBT_EVENT_HANDLER) {
        if (hobj != MQHO_NONE)
            return MQRC_HOBJ_ERROR;
    } else {
        if (hobj == MQHO_NONE)
            return MQRC_CALLBACK_TYPE_ERROR;
        MQLONG openOptions = 0;
        if (MQLONG reason = QueueManager::instance().openOptions(hconn, hobj, openOptions))
            return reason;
        // MQCBD_FULL_MSG_LENGTH is -1, so 0 passes and -2 is refused.
        if (cbd->MaxMsgLength < MQCBD_FULL_MSG_LENGTH)
            return MQRC_MAX_MSG_LENGTH_ERROR;
        callback.maxMsgLength = cbd->MaxMsgLength;
        GetSelection selection;
        // md and gmo are dereferenced below only after this has given no reason against them.
        if (MQLONG reason = selection.read(md, gmo, QueueManager::kCodedCharSetId))
            return reason;
        // The interval counts only together with MQGMO_WAIT; without it a negative one is let
        // through.
        if ((gmo->Options & MQGMO_WAIT) && gmo->WaitInterval < 0 &&
            gmo->WaitInterval != MQWI_UNLIMITED)
            return MQRC_WAIT_INTERVAL_ERROR;
        const bool browse = gmo->Options & (MQGMO_BROWSE_FIRST | MQGMO_BROWSE_NEXT);
        if (browse && !(openOptions & MQOO_BROWSE))
            return MQRC_NOT_OPEN_FOR_BROWSE;
        if (!browse && !(openOptions & kInputOptions))
            return MQRC_NOT_OPEN_FOR_INPUT;
        // Delivery happens after this call has returned, when the caller may have changed or
        // dropped its structures, so the callback carries copies.
        callback.md = copied(md, md->Version, {MQMD_LENGTH_1, MQMD_LENGTH_2}, MQMD2_DEFAULT);
        callback.gmo = copied(gmo, gmo->Version,
                              {MQGMO_LENGTH_1, MQGMO_LENGTH_2, MQGMO_LENGTH_3, MQGMO_LENGTH_4},
                              MQGMO4_DEFAULT);
    }
    std::shared_ptr<ConnectionDispatcher> dispatcher;
    {
        std::lock_guard lock(m_mutex);
        // A new handle gets an empty entry, which is filled under the same lock: two threads that
        // register at once share one dispatcher.
        std::shared_ptr<ConnectionDispatcher>& made = m_dispatchers[hconn];
        if (!made)
            made = std::make_shared<ConnectionDispatcher>(hconn);
        dispatcher = made;
    }
    return dispatcher->registerCallback(hobj, callback);
}

MQLONG AsyncConsumers::control(MQHCONN hconn, MQLONG operation, const MQCTLO* ctlo)
{
    const bool starting = operation == MQOP_START || operation == MQOP_START_WAIT;
    if (operation != MQOP_START && operation != MQOP_START_WAIT && operation != MQOP_STOP &&
        operation != MQOP_SUSPEND && operation != MQOP_RESUME)
        return MQRC_OPERATION_ERROR;
    // Starting needs the structure, as the connection area is read from it. The other operations
    // may leave it out, but one that is given must be valid.
    if ((starting || ctlo) &&
        (!ctlo || std::memcmp(ctlo->StrucId, MQCTLO_DEFAULT.StrucId, 4) != 0 ||
         ctlo->Version < MQCTLO_VERSION_1))
        return MQRC_CTLO_ERROR;
    if (ctlo && (ctlo->Options & ~kControlOptions))
        return MQRC_OPTIONS_ERROR;
    std::shared_ptr<ConnectionDispatcher> dispatcher = find(hconn);
    // Stopping, suspending or resuming an existing dispatcher does not ask for the connection's
    // state, so delivery can be stopped even when the connection is broken or the queue manager is
    // stopping.
    if (starting || !dispatcher) {
        MQLONG state = QueueManager::instance().connectionState(hconn);
        if (state != MQRC_NONE)
            return state == MQRC_Q_MGR_STOPPING ? MQRC_CONNECTION_BROKEN : state;
    }
    if (!dispatcher) {
        // Nothing registered: nothing to stop, suspend or resume (bindings make such calls on
        // MQCLOSE), nothing to start.
        return starting ? MQRC_NO_CALLBACKS_ACTIVE : MQRC_NONE;
    }
    switch (operation) {
    // ctlo cannot be null in the two start cases: the check above has refused that. The default
    // case is left with suspend and resume alone.
    case MQOP_START: return dispatcher->start(ctlo->ConnectionArea);
    case MQOP_START_WAIT: return dispatcher->startWait(ctlo->ConnectionArea);
    case MQOP_STOP: return dispatcher->stop();
    default: return dispatcher->suspendDelivery(operation == MQOP_SUSPEND);
    }
}

void AsyncConsumers::closing(MQHCONN hconn, MQHOBJ hobj)
{
    // Only this handle's callback goes; the dispatcher stays for the connection's others.
    if (std::shared_ptr<ConnectionDispatcher> dispatcher = find(hconn))
        dispatcher->deregister(hobj);
}

void AsyncConsumers::disconnecting(MQHCONN hconn)
{
    std::shared_ptr<ConnectionDispatcher> dispatcher;
    {
        std::lock_guard lock(m_mutex);
        auto found = m_dispatchers.find(hconn);
        if (found == m_dispatchers.end())
            return;
        // Once the entry is out of the map, find() hands the dispatcher to no further call.
        // disconnect() then runs without the lock, so that ending one connection's delivery does
        // not hold up calls on the others.
        dispatcher = std::move(found->second);
        m_dispatchers.erase(found);
    }
    dispatcher->disconnect();
}

} // namespace qmgr
