// SPDX-License-Identifier: Apache-2.0
#include "qmgr/QueueAdmin.h"

#include "qmgr/OpenHandleLocks.h"
#include "qmgr/QueueManager.h"
#include "qmgr/Store.h"
#include "qmgr/StoreCatalog.h"
#include "qmgr/StoreMessages.h"
#include "qmgr/StorePath.h"
#include "qmgr/StoreQueues.h"
#include "qmgr/Transaction.h"

#include <algorithm>

namespace qmgr {

using namespace mq;

namespace {

// MQ object names: 1 to 48 of A-Z a-z 0-9 . / _ %.
bool validName(const std::string& name)
{
    // The ranges are written out because isalnum depends on the locale. A blank is not in them, so
    // a name must come without its padding: "APP.IN" passes, "APP.IN " does not.
    auto allowed = [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
               c == '.' || c == '/' || c == '_' || c == '%';
    };
    // The test for an empty name is needed because all_of is true for an empty range.
    return !name.empty() && name.size() <= MQ_Q_NAME_LENGTH &&
           std::all_of(name.begin(), name.end(), allowed);
}

// Returns the reason for the first attribute that is out of range, in the order below, so a caller
// with several wrong values learns of one at a time. It looks at the values alone; defineQueue and
// alterQueue call it before they go to the store, so a refused set changes nothing there.
MQLONG checkAttributes(const QueueAttributes& attributes)
{
    if (attributes.defPriority < 0 || attributes.defPriority > MQPRI_MAX)
        return MQRC_PRIORITY_ERROR;
    if (attributes.defPersistence != MQPER_NOT_PERSISTENT &&
        attributes.defPersistence != MQPER_PERSISTENT)
        return MQRC_PERSISTENCE_ERROR;
    // Limits are inclusive: a maxQDepth of 0 or 999999999 passes, -1 or 1000000000 gives
    // MQRC_OPTIONS_ERROR. These attributes share that one reason, so they are tested together.
    bool valid =
        attributes.maxQDepth >= 0 && attributes.maxQDepth <= QueueAttributes::kLargestMaxQDepth &&
        attributes.maxMsgLength >= 0 &&
        attributes.maxMsgLength <= QueueAttributes::kLargestMaxMsgLength &&
        (attributes.inhibitPut == MQQA_PUT_ALLOWED ||
         attributes.inhibitPut == MQQA_PUT_INHIBITED) &&
        (attributes.inhibitGet == MQQA_GET_ALLOWED || attributes.inhibitGet == MQQA_GET_INHIBITED);
    if (!valid)
        return MQRC_OPTIONS_ERROR;
    if (attributes.triggerControl != MQTC_OFF && attributes.triggerControl != MQTC_ON)
        return MQRC_TRIGGER_CONTROL_ERROR;
    // A range test is enough because the MQTT_ values run without a gap from MQTT_NONE to
    // MQTT_DEPTH.
    if (attributes.triggerType < MQTT_NONE || attributes.triggerType > MQTT_DEPTH)
        return MQRC_TRIGGER_TYPE_ERROR;
    if (attributes.triggerDepth < 1)
        return MQRC_TRIGGER_DEPTH_ERROR;
    if (attributes.triggerMsgPriority < 0 || attributes.triggerMsgPriority > MQPRI_MAX)
        return MQRC_TRIGGER_MSG_PRIORITY_ERR;
    if (attributes.triggerData.size() > MQ_TRIGGER_DATA_LENGTH || attributes.backoutThreshold < 0 ||
        attributes.backoutThreshold > QueueAttributes::kLargestBackoutThreshold)
        return MQRC_OPTIONS_ERROR;
    // Empty means that there is no backout queue. For a name, only the spelling is checked, not
    // whether such a queue is defined.
    if (!attributes.backoutRequeueQName.empty() && !validName(attributes.backoutRequeueQName))
        return MQRC_OBJECT_NAME_ERROR;
    return MQRC_NONE;
}

} // namespace

// The path is settled once, here, and used by every later call. Nothing is opened yet: a store
// that cannot be opened shows in the reason of the first call that needs it.
QueueAdmin::QueueAdmin(std::string storePath)
    : m_storePath(storePath.empty() ? resolveStorePath() : std::move(storePath))
{
}

MQLONG QueueAdmin::defineQueue(const std::string& name, const QueueAttributes& attributes)
{
    if (!validName(name))
        return MQRC_OBJECT_NAME_ERROR;
    if (MQLONG reason = checkAttributes(attributes))
        return reason;
    // administer supplies the store for the path, and the lambda's reason becomes the result. A
    // name already in use is left for define to judge.
    return QueueManager::instance().administer(
        m_storePath, [&](Store& store) { return store.queues().define(name, attributes); });
}

MQLONG QueueAdmin::alterQueue(const std::string& name, const QueueAttributes& attributes)
{
    // The name's spelling is not checked: a malformed one cannot have been defined by defineQueue.
    // The attributes are a full set, so to change one value start from those that queueInfo
    // returned; a fresh QueueAttributes brings its defaults along.
    if (MQLONG reason = checkAttributes(attributes))
        return reason;
    return QueueManager::instance().administer(
        m_storePath, [&](Store& store) { return store.queues().alter(name, attributes); });
}

// What reads or removes a queue's messages uses the queue: the units of work whose owners are
// gone are backed out first, as an MQI call does.
MQLONG QueueAdmin::deleteQueue(const std::string& name, bool purge)
{
    return QueueManager::instance().administer(m_storePath, [&](Store& store) {
        // Must come before remove, which refuses while units of work hold messages of the queue:
        // those of a dead process would otherwise stand in the way.
        store.messages().recoverAbandoned();
        return store.queues().remove(name, purge);
    });
}

MQLONG QueueAdmin::queueInfo(const std::string& name, QueueInfo& info)
{
    return QueueManager::instance().administer(m_storePath, [&](Store& store) {
        store.messages().recoverAbandoned();
        // One read transaction covers the lookup and the count of held messages, so both describe
        // the same state of the store. info is assigned last and stays as it was when the queue is
        // not found.
        return inReadTransaction(store.connection(), [&](Transaction&) {
            std::int64_t id = 0;
            std::optional<QueueInfo> found = store.queues().find(name, &id);
            if (!found)
                return MQRC_UNKNOWN_OBJECT_NAME;
            store.queues().countHeld(id, *found);
            info = *found;
            return MQRC_NONE;
        });
    });
}

MQLONG QueueAdmin::queueStatus(const std::string& name, QueueInfo& info)
{
    MQLONG reason = queueInfo(name, info);
    if (reason != MQRC_NONE)
        return reason;
    // The handle counts come from locks in the lock file, not from the store's tables, and are
    // taken after the read transaction above has ended, so they can be slightly newer than the
    // depth. The id is looked up again because QueueInfo does not carry it.
    return QueueManager::instance().administer(m_storePath, [&](Store& store) {
        std::optional<std::int64_t> id = store.catalog().queueId(name);
        if (!id)
            return MQRC_UNKNOWN_OBJECT_NAME; // deleted meanwhile
        OpenHandleLocks::Counts counts = OpenHandleLocks::count(store.lockFile(), *id);
        info.openInputCount = counts.input;
        info.openOutputCount = counts.output;
        return MQRC_NONE;
    });
}

MQLONG QueueAdmin::listQueues(std::vector<QueueInfo>& queues)
{
    return QueueManager::instance().administer(m_storePath, [&](Store& store) {
        store.messages().recoverAbandoned();
        return inReadTransaction(store.connection(), [&](Transaction&) {
            // Replaces the vector's contents, so entries from an earlier call do not remain.
            queues = store.queues().all();
            return MQRC_NONE;
        });
    });
}

MQLONG QueueAdmin::clearQueue(const std::string& name, std::int64_t& removed)
{
    // Set first, so that a refused call leaves 0 and not the caller's old number.
    removed = 0;
    return QueueManager::instance().administer(m_storePath, [&](Store& store) {
        store.messages().recoverAbandoned();
        return store.queues().clear(name, removed);
    });
}

// Each a change of the queue manager's state, counted for every process (StoreCatalog::Change).
template <class Change> MQLONG changeQueueManager(const std::string& storePath, Change change)
{
    return QueueManager::instance().administer(storePath, [&](Store& store) {
        // Declared outside the transaction's lambda, so it is made before the transaction begins
        // and destroyed after it has ended. Moving it inside would change that order.
        StoreCatalog::Change counted(store.catalog());
        return inWriteTransaction(store.connection(), Transaction::Kind::Write,
                                  [&](Transaction&) -> MQLONG {
                                      // change returns nothing, so it can report a failure only by
                                      // throwing; otherwise the result is MQRC_NONE.
                                      change(store);
                                      return MQRC_NONE;
                                  });
    });
}

// Units of work of live owners too: their owners' next calls find their connections broken.
MQLONG QueueAdmin::stopQueueManager()
{
    // The flag and the back-out share one write transaction, so neither takes effect without the
    // other.
    return changeQueueManager(m_storePath, [](Store& store) {
        store.catalog().setStopped(true);
        store.messages().backOutAll();
    });
}

MQLONG QueueAdmin::startQueueManager()
{
    // Clears the flag only: units of work backed out by the stop do not come back.
    return changeQueueManager(m_storePath, [](Store& store) { store.catalog().setStopped(false); });
}

MQLONG QueueAdmin::queueManagerInfo(QueueManagerInfo& info)
{
    return QueueManager::instance().administer(m_storePath, [&](Store& store) {
        StoreCatalog::Status status = store.catalog().status();
        info.stopped = status.stopped;
        info.maxUncommittedMsgs = status.maxUncommittedMsgs;
        info.deadLetterQName = status.deadLetterQName;
        info.identifier = status.identifier;
        return MQRC_NONE;
    });
}

MQLONG QueueAdmin::setMaxUncommittedMsgs(MQLONG limit)
{
    // 0 is refused because it would leave no room for even one message in a unit of work.
    if (limit < 1 || limit > kLargestMaxUncommittedMsgs)
        return MQRC_OPTIONS_ERROR;
    return changeQueueManager(m_storePath,
                              [&](Store& store) { store.catalog().setMaxUncommittedMsgs(limit); });
}

MQLONG QueueAdmin::setDeadLetterQName(const std::string& name)
{
    // An empty name is let through because it removes the setting; any other must be a well-formed
    // queue name, whether or not that queue exists.
    if (!name.empty() && !validName(name))
        return MQRC_OBJECT_NAME_ERROR;
    return changeQueueManager(m_storePath,
                              [&](Store& store) { store.catalog().setDeadLetterQName(name); });
}

} // namespace qmgr
