#include "qmgr/QueueAdmin.h"

#include "qmgr/QueueManager.h"
#include "qmgr/Store.h"
#include "qmgr/StoreCatalog.h"
#include "qmgr/StorePath.h"
#include "qmgr/StoreQueues.h"

#include <algorithm>

namespace qmgr {

using namespace mq;

namespace {

// MQ object names: 1 to 48 of A-Z a-z 0-9 . / _ %.
bool validName(const std::string& name)
{
    auto allowed = [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
               c == '.' || c == '/' || c == '_' || c == '%';
    };
    return !name.empty() && name.size() <= MQ_Q_NAME_LENGTH &&
           std::all_of(name.begin(), name.end(), allowed);
}

MQLONG checkAttributes(const QueueAttributes& attributes)
{
    if (attributes.defPriority < 0 || attributes.defPriority > MQPRI_MAX)
        return MQRC_PRIORITY_ERROR;
    if (attributes.defPersistence != MQPER_NOT_PERSISTENT &&
        attributes.defPersistence != MQPER_PERSISTENT)
        return MQRC_PERSISTENCE_ERROR;
    bool valid =
        attributes.maxQDepth >= 0 && attributes.maxQDepth <= QueueAttributes::kLargestMaxQDepth &&
        attributes.maxMsgLength >= 0 &&
        attributes.maxMsgLength <= QueueAttributes::kLargestMaxMsgLength &&
        (attributes.inhibitPut == MQQA_PUT_ALLOWED ||
         attributes.inhibitPut == MQQA_PUT_INHIBITED) &&
        (attributes.inhibitGet == MQQA_GET_ALLOWED || attributes.inhibitGet == MQQA_GET_INHIBITED);
    return valid ? MQRC_NONE : MQRC_OPTIONS_ERROR;
}

} // namespace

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
    return QueueManager::instance().administer(
        m_storePath, [&](Store& store) { return store.queues().define(name, attributes); });
}

MQLONG QueueAdmin::alterQueue(const std::string& name, const QueueAttributes& attributes)
{
    if (MQLONG reason = checkAttributes(attributes))
        return reason;
    return QueueManager::instance().administer(
        m_storePath, [&](Store& store) { return store.queues().alter(name, attributes); });
}

MQLONG QueueAdmin::deleteQueue(const std::string& name, bool purge)
{
    return QueueManager::instance().administer(
        m_storePath, [&](Store& store) { return store.queues().remove(name, purge); });
}

MQLONG QueueAdmin::queueInfo(const std::string& name, QueueInfo& info)
{
    return QueueManager::instance().administer(m_storePath, [&](Store& store) {
        std::optional<QueueInfo> found = store.queues().find(name);
        if (!found)
            return MQRC_UNKNOWN_OBJECT_NAME;
        info = *found;
        return MQRC_NONE;
    });
}

MQLONG QueueAdmin::listQueues(std::vector<QueueInfo>& queues)
{
    return QueueManager::instance().administer(m_storePath, [&](Store& store) {
        queues = store.queues().all();
        return MQRC_NONE;
    });
}

MQLONG QueueAdmin::clearQueue(const std::string& name, std::int64_t& removed)
{
    removed = 0;
    return QueueManager::instance().administer(
        m_storePath, [&](Store& store) { return store.queues().clear(name, removed); });
}

MQLONG QueueAdmin::stopQueueManager()
{
    return QueueManager::instance().administer(m_storePath, [](Store& store) {
        store.catalog().setStopped(true);
        return MQRC_NONE;
    });
}

MQLONG QueueAdmin::startQueueManager()
{
    return QueueManager::instance().administer(m_storePath, [](Store& store) {
        store.catalog().setStopped(false);
        return MQRC_NONE;
    });
}

} // namespace qmgr
