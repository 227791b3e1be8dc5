#include "qmgr/QueueManager.h"

#include "platform/LocalTime.h"
#include "qmgr/ProcessContext.h"
#include "qmgr/QueueInquiry.h"
#include "qmgr/Reasons.h"
#include "qmgr/Store.h"
#include "qmgr/StoreCatalog.h"
#include "qmgr/StoreConnection.h"
#include "qmgr/StorePath.h"
#include "qmgr/StoreQueues.h"
#include "qmgr/StructureVersions.h"
#include "qmgr/Transaction.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <set>
#include <string_view>

namespace qmgr {

using namespace mq;

namespace {

// How often a waiting get looks for messages put by other processes.
constexpr auto kWaitPoll = std::chrono::milliseconds(5);

// The significant part of a name field: a NUL ends it, trailing blanks do not count, a leading
// blank does.
std::string_view nameIn(const MQCHAR* field, std::size_t length)
{
    // Read byte by byte up to the NUL: a caller's field may be shorter than the full length.
    std::string_view name(field, std::find(field, field + length, '\0') - field);
    std::size_t end = name.find_last_not_of(' ');
    return end == std::string_view::npos ? std::string_view() : name.substr(0, end + 1);
}

template <std::size_t N> std::string_view nameIn(const MQCHAR (&field)[N])
{
    return nameIn(field, N);
}

bool isLocalQueueManager(std::string_view name)
{
    return name.empty() || name == QueueManager::kName;
}

constexpr MQLONG kInputOptions = MQOO_INPUT_AS_Q_DEF | MQOO_INPUT_SHARED | MQOO_INPUT_EXCLUSIVE;
constexpr MQLONG kOpenOptions = kInputOptions | MQOO_BROWSE | MQOO_OUTPUT | MQOO_INQUIRE |
                                MQOO_FAIL_IF_QUIESCING | MQOO_BIND_ON_OPEN | MQOO_BIND_NOT_FIXED;
constexpr MQLONG kGetOptions = MQGMO_WAIT | MQGMO_NO_SYNCPOINT | MQGMO_BROWSE_FIRST |
                               MQGMO_BROWSE_NEXT | MQGMO_ACCEPT_TRUNCATED_MSG |
                               MQGMO_FAIL_IF_QUIESCING | MQGMO_CONVERT;
constexpr MQLONG kPutOptions = MQPMO_NO_SYNCPOINT | MQPMO_DEFAULT_CONTEXT | MQPMO_NEW_MSG_ID |
                               MQPMO_NEW_CORREL_ID | MQPMO_FAIL_IF_QUIESCING;

MQLONG checkOpenOptions(MQLONG options)
{
    int inputs = ((options & MQOO_INPUT_AS_Q_DEF) != 0) + ((options & MQOO_INPUT_SHARED) != 0) +
                 ((options & MQOO_INPUT_EXCLUSIVE) != 0);
    bool access = inputs > 0 || (options & (MQOO_BROWSE | MQOO_OUTPUT | MQOO_INQUIRE));
    if ((options & ~kOpenOptions) || inputs > 1 || !access)
        return MQRC_OPTIONS_ERROR;
    return MQRC_NONE;
}

// The queue manager object is opened for MQINQ only.
MQLONG checkQueueManagerOpenOptions(MQLONG options)
{
    if (options & ~kOpenOptions)
        return MQRC_OPTIONS_ERROR;
    if (options & (kInputOptions | MQOO_BROWSE | MQOO_OUTPUT))
        return MQRC_OPTION_NOT_VALID_FOR_TYPE;
    return (options & MQOO_INQUIRE) ? MQRC_NONE : MQRC_OPTIONS_ERROR;
}

// Units of work are not supported: every get and put takes effect at once.
MQLONG checkSyncpoint(MQLONG options, MQLONG syncpoint, MQLONG noSyncpoint)
{
    if ((options & syncpoint) && (options & noSyncpoint))
        return MQRC_OPTIONS_ERROR;
    return (options & syncpoint) ? MQRC_SYNCPOINT_NOT_AVAILABLE : MQRC_NONE;
}

MQLONG checkGetOptions(const MQGMO& gmo)
{
    MQLONG options = gmo.Options;
    if (MQLONG reason = checkSyncpoint(options, MQGMO_SYNCPOINT | MQGMO_SYNCPOINT_IF_PERSISTENT,
                                       MQGMO_NO_SYNCPOINT))
        return reason;
    if ((options & ~kGetOptions) ||
        ((options & MQGMO_BROWSE_FIRST) && (options & MQGMO_BROWSE_NEXT)))
        return MQRC_OPTIONS_ERROR;
    if ((options & MQGMO_WAIT) && gmo.WaitInterval < 0 && gmo.WaitInterval != MQWI_UNLIMITED)
        return MQRC_WAIT_INTERVAL_ERROR;
    return MQRC_NONE;
}

MQLONG checkPutOptions(MQLONG options)
{
    if (MQLONG reason = checkSyncpoint(options, MQPMO_SYNCPOINT, MQPMO_NO_SYNCPOINT))
        return reason;
    return (options & ~kPutOptions) ? MQRC_OPTIONS_ERROR : MQRC_NONE;
}

// A character field as a queue manager returns it: a NUL ends its significant part, and the rest
// is blanks.
template <std::size_t N> void blankPad(MQCHAR (&field)[N])
{
    std::fill(std::find(field, field + N, '\0'), field + N, ' ');
}

// The descriptor as stored: the caller's, with its character fields blank-padded and the context
// this queue manager fills in. The ids are bytes and stay as given.
MQMD descriptorToStore(const MQMD& md)
{
    MQMD stored = md;
    blankPad(stored.Format);
    blankPad(stored.ReplyToQ);
    blankPad(stored.ReplyToQMgr);
    const ProcessContext& context = processContext();
    std::memcpy(stored.UserIdentifier, context.userIdentifier, sizeof stored.UserIdentifier);
    std::memset(stored.AccountingToken, 0, sizeof stored.AccountingToken);
    std::memset(stored.ApplIdentityData, ' ', sizeof stored.ApplIdentityData);
    stored.PutApplType = MQAT_DEFAULT;
    std::memcpy(stored.PutApplName, context.putApplName, sizeof stored.PutApplName);
    writePutDateTime(stored.PutDate, stored.PutTime);
    std::memset(stored.ApplOriginData, ' ', sizeof stored.ApplOriginData);
    if (stored.CodedCharSetId == MQCCSI_Q_MGR)
        stored.CodedCharSetId = QueueManager::kCodedCharSetId;
    stored.BackoutCount = 0;
    return stored;
}

// What MQPUT writes back to the caller's descriptor: the ids and the context. Priority,
// Persistence and CodedCharSetId keep the caller's values.
void returnPutFields(const MQMD& stored, MQMD& md)
{
    std::memcpy(md.MsgId, stored.MsgId, sizeof md.MsgId);
    std::memcpy(md.CorrelId, stored.CorrelId, sizeof md.CorrelId);
    std::memcpy(md.UserIdentifier, stored.UserIdentifier,
                offsetof(MQMD, ApplOriginData) + sizeof md.ApplOriginData -
                    offsetof(MQMD, UserIdentifier));
}

// The local time to the second, in the form the relay's lines on standard error begin with.
std::string localTime()
{
    const std::tm local = platform::localTime(std::time(nullptr));
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local);
    return text;
}

} // namespace

QueueManager& QueueManager::instance()
{
    static QueueManager queueManager;
    return queueManager;
}

Store* QueueManager::storeFor(const std::string& path)
{
    // The stores that this process opened (under the mutex, as all of this): one that is gone is
    // not made anew in its place, where the process would go on with no queues and no messages
    // as if nothing had happened, but refused until a store is there again (twinfeed-qm define
    // makes one, as any process's first use does).
    static std::set<std::string> opened;
    if (auto open = m_stores.find(path); open != m_stores.end() && open->second->file().replaced())
        dropStore(*open->second);
    std::unique_ptr<Store>& store = m_stores[path];
    if (!store) {
        std::error_code missing;
        if (opened.count(path) && !std::filesystem::exists(path, missing)) {
            m_stores.erase(path);
            noteStoreProblem(path, "the store was deleted or replaced: " + path);
            return nullptr;
        }
        try {
            store = std::make_unique<Store>(path, path == defaultStorePath()
                                                      ? StoreFile::Folder::Create
                                                      : StoreFile::Folder::MustExist);
            opened.insert(path);
        } catch (const std::exception& error) {
            m_stores.erase(path);
            noteStoreProblem(path, error.what());
            return nullptr;
        }
    }
    if (!m_storeProblem.empty())
        noteStoreProblem(path, {});
    return store.get();
}

// Its connections break, as at a stop, and their objects go. Safe at any moment under the mutex:
// no call uses the store while the mutex is released but a waiting get, which finds its
// connection again after each wait and ends with MQRC_CONNECTION_BROKEN. The next MQCONN opens
// the store at the path anew.
void QueueManager::dropStore(Store& store)
{
    std::string path = store.file().path();
    noteStoreProblem(path, "the store file " + path +
                               " was replaced or deleted; its connections are broken");
    for (auto& entry : m_connections) {
        if (entry.second.store != &store)
            continue;
        const MQHCONN hconn = entry.first;
        std::erase_if(m_objects,
                      [hconn](const auto& object) { return object.second.hconn == hconn; });
        entry.second.store = nullptr;
    }
    m_stores.erase(path);
    changed();
}

// A caller that connects again on every tick meets the same problem each time: it is written
// when it begins or changes, and when that store opens again. Each line begins with the local
// time, as the relay's own lines on standard error do.
void QueueManager::noteStoreProblem(const std::string& path, std::string problem)
{
    if (problem == m_storeProblem)
        return;
    if (m_reportStoreProblems && !problem.empty())
        std::fprintf(stderr, "%s %s queue manager: %s\n", localTime().c_str(), kName,
                     problem.c_str());
    else if (m_reportStoreProblems && path == m_storeProblemPath)
        std::fprintf(stderr, "%s %s queue manager: the store %s opens again\n", localTime().c_str(),
                     kName, path.c_str());
    m_storeProblem = std::move(problem);
    m_storeProblemPath = path;
}

std::string QueueManager::storeProblem()
{
    std::lock_guard lock(m_mutex);
    return m_storeProblem;
}

void QueueManager::reportStoreProblems(bool toStandardError)
{
    std::lock_guard lock(m_mutex);
    m_reportStoreProblems = toStandardError;
}

void QueueManager::changed()
{
    ++m_changeCount;
    m_changed.notify_all();
}

template <class Handles> MQLONG QueueManager::newHandle(const Handles& handles, MQLONG& next)
{
    while (handles.count(next))
        next = next == INT32_MAX ? 1 : next + 1;
    MQLONG handle = next;
    next = next == INT32_MAX ? 1 : next + 1;
    return handle;
}

MQLONG QueueManager::find(MQHCONN hconn, Connection*& connection)
{
    auto found = m_connections.find(hconn);
    if (found == m_connections.end())
        return MQRC_HCONN_ERROR;
    connection = &found->second;
    if (connection->store && connection->store->file().replaced())
        dropStore(*connection->store);
    return connection->store ? MQRC_NONE : MQRC_CONNECTION_BROKEN;
}

MQLONG QueueManager::find(MQHCONN hconn, MQHOBJ hobj, Connection*& connection, Object*& object)
{
    if (MQLONG reason = find(hconn, connection))
        return reason;
    auto found = m_objects.find(hobj);
    if (found == m_objects.end() || found->second.hconn != hconn)
        return MQRC_HOBJ_ERROR;
    object = &found->second;
    return MQRC_NONE;
}

MQLONG QueueManager::connect(const MQCHAR* qMgrName, MQHCONN* hconn)
{
    if (!hconn)
        return MQRC_HCONN_ERROR;
    *hconn = 0;
    if (!qMgrName)
        return MQRC_Q_MGR_NAME_ERROR;
    if (!isLocalQueueManager(nameIn(qMgrName, MQ_Q_MGR_NAME_LENGTH)))
        return MQRC_Q_MGR_NAME_ERROR;

    std::string path = resolveStorePath();
    std::lock_guard lock(m_mutex);
    Store* store = storeFor(path);
    if (!store)
        return MQRC_Q_MGR_NOT_AVAILABLE;
    StoreCatalog::Status status = store->catalog().status();
    if (status.stopped)
        return MQRC_Q_MGR_NOT_AVAILABLE;
    MQHCONN handle = newHandle(m_connections, m_nextHconn);
    m_connections[handle] = {store, status.epoch};
    *hconn = handle;
    return MQRC_NONE;
}

MQLONG QueueManager::open(MQHCONN hconn, MQOD* od, MQLONG options, MQHOBJ* hobj)
{
    std::lock_guard lock(m_mutex);
    Connection* connection = nullptr;
    if (MQLONG reason = find(hconn, connection))
        return reason;
    if (MQLONG reason = connection->store->catalog().checkRunning(connection->epoch))
        return reason;
    if (!hobj)
        return MQRC_HOBJ_ERROR;
    if (MQLONG reason = checkObjectDescriptor(od))
        return reason;
    if (od->ObjectType != MQOT_Q && od->ObjectType != MQOT_Q_MGR)
        return MQRC_OBJECT_TYPE_ERROR;
    bool queueManager = od->ObjectType == MQOT_Q_MGR;
    if (MQLONG reason =
            queueManager ? checkQueueManagerOpenOptions(options) : checkOpenOptions(options))
        return reason;
    if (!isLocalQueueManager(nameIn(od->ObjectQMgrName)))
        return MQRC_UNKNOWN_OBJECT_Q_MGR;

    std::string_view name = nameIn(od->ObjectName);
    std::optional<std::int64_t> queueId = 0; // 0: the queue manager object
    if (queueManager ? !isLocalQueueManager(name)
                     : !(queueId = connection->store->catalog().queueId(name)))
        return queueManager ? MQRC_UNKNOWN_OBJECT_Q_MGR : MQRC_UNKNOWN_OBJECT_NAME;

    Object object;
    object.hconn = hconn;
    object.queueId = *queueId;
    writePadded(object.name, name);
    object.options = options;
    if (options & kInputOptions) {
        auto mode =
            (options & MQOO_INPUT_EXCLUSIVE) ? InputLock::Mode::Exclusive : InputLock::Mode::Shared;
        if (!object.inputLock.acquire(connection->store->lockFile(), *queueId, mode))
            return MQRC_OBJECT_IN_USE;
    }
    MQHOBJ handle = newHandle(m_objects, m_nextHobj);
    m_objects.emplace(handle, std::move(object));
    *hobj = handle;
    writeOpenOutputs(od, queueManager ? std::string_view() : name, kName,
                     queueManager ? MQOT_Q_MGR : MQOT_Q);
    return MQRC_NONE;
}

MQLONG QueueManager::get(MQHCONN hconn, MQHOBJ hobj, MQMD* md, MQGMO* gmo, MQLONG bufferLength,
                         void* buffer, MQLONG* dataLength)
{
    std::unique_lock lock(m_mutex);
    Connection* connection = nullptr;
    Object* object = nullptr;
    if (MQLONG reason = find(hconn, hobj, connection, object))
        return reason;
    if (!object->queueId)
        return MQRC_HOBJ_ERROR; // the queue manager object
    GetSelection selection;
    if (MQLONG reason = selection.read(md, gmo, kCodedCharSetId))
        return reason;
    if (MQLONG reason = checkGetOptions(*gmo))
        return reason;
    bool browseFirst = gmo->Options & MQGMO_BROWSE_FIRST;
    bool browse = browseFirst || (gmo->Options & MQGMO_BROWSE_NEXT);
    if (browse && !(object->options & MQOO_BROWSE))
        return MQRC_NOT_OPEN_FOR_BROWSE;
    if (!browse && !(object->options & kInputOptions))
        return MQRC_NOT_OPEN_FOR_INPUT;
    if (bufferLength < 0 || (bufferLength > 0 && !buffer))
        return MQRC_BUFFER_LENGTH_ERROR;
    if (!dataLength)
        return MQRC_DATA_LENGTH_ERROR;

    GetRequest request;
    request.epoch = connection->epoch;
    request.browse = browse;
    request.msgId = selection.msgId();
    request.correlId = selection.correlId();
    request.acceptTruncated = gmo->Options & MQGMO_ACCEPT_TRUNCATED_MSG;
    request.bufferLength = bufferLength;
    request.buffer = buffer;
    if (browseFirst)
        object->cursor = Cursor();

    bool wait = gmo->Options & MQGMO_WAIT;
    auto deadline = std::chrono::steady_clock::time_point::max();
    if (wait && gmo->WaitInterval != MQWI_UNLIMITED)
        deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(gmo->WaitInterval);

    GetResult result;
    for (;;) {
        if (browse)
            request.after = object->cursor;
        MQLONG reason = MQRC_NO_MSG_AVAILABLE;
        if (!selection.matchesNothing())
            reason = connection->store->messages().get(object->queueId, request, result);
        else if (MQLONG broken = connection->store->catalog().checkRunning(connection->epoch))
            reason = broken;
        if (reason != MQRC_NO_MSG_AVAILABLE || !wait) {
            if (!succeeded(reason))
                return reason;
            if (browse && reason != MQRC_TRUNCATED_MSG_FAILED)
                object->cursor = result.position;
            *dataLength = result.dataLength;
            writePadded(gmo->ResolvedQName, nameIn(object->name));
            return selection.finish(result.md, result.dataLength, bufferLength, md, gmo, reason);
        }
        if (MQLONG ended = waitForChange(lock, deadline, hconn, hobj, connection, object))
            return ended;
    }
}

MQLONG QueueManager::waitForChange(std::unique_lock<std::mutex>& lock,
                                   std::chrono::steady_clock::time_point deadline, MQHCONN hconn,
                                   MQHOBJ hobj, Connection*& connection, Object*& object)
{
    std::uint64_t changeCount = m_changeCount;
    std::int64_t version = connection->store->connection().dataVersion();
    do {
        if (std::chrono::steady_clock::now() >= deadline)
            return MQRC_NO_MSG_AVAILABLE;
        auto until = std::min(deadline, std::chrono::steady_clock::now() + kWaitPoll);
        m_changed.wait_until(lock, until);
        if (MQLONG gone = find(hconn, hobj, connection, object))
            return gone;
    } while (changeCount == m_changeCount &&
             version == connection->store->connection().dataVersion());
    return MQRC_NONE;
}

MQLONG QueueManager::put(MQHCONN hconn, MQHOBJ hobj, MQMD* md, MQPMO* pmo, MQLONG bufferLength,
                         const void* buffer)
{
    std::lock_guard lock(m_mutex);
    Connection* connection = nullptr;
    Object* object = nullptr;
    if (MQLONG reason = find(hconn, hobj, connection, object))
        return reason;
    if (!object->queueId)
        return MQRC_HOBJ_ERROR; // the queue manager object
    if (MQLONG reason = checkPutDescriptor(md))
        return reason;
    if (MQLONG reason = checkPutMessageOptions(pmo))
        return reason;
    if (MQLONG reason = checkPutOptions(pmo->Options))
        return reason;
    if (!(object->options & MQOO_OUTPUT))
        return MQRC_NOT_OPEN_FOR_OUTPUT;
    if (bufferLength < 0 || (bufferLength > 0 && !buffer))
        return MQRC_BUFFER_LENGTH_ERROR;
    if (md->Persistence < MQPER_NOT_PERSISTENT || md->Persistence > MQPER_PERSISTENCE_AS_Q_DEF)
        return MQRC_PERSISTENCE_ERROR;
    if (md->Priority < MQPRI_PRIORITY_AS_Q_DEF)
        return MQRC_PRIORITY_ERROR;

    PutRequest request;
    request.epoch = connection->epoch;
    request.md = descriptorToStore(*md);
    request.newMsgId = pmo->Options & MQPMO_NEW_MSG_ID;
    request.newCorrelId = pmo->Options & MQPMO_NEW_CORREL_ID;
    request.data = buffer;
    request.length = bufferLength;
    MQLONG reason = connection->store->messages().put(object->queueId, request);
    if (!succeeded(reason))
        return reason;
    returnPutFields(request.md, *md);
    std::memcpy(pmo->ResolvedQName, object->name, sizeof pmo->ResolvedQName);
    writePadded(pmo->ResolvedQMgrName, kName);
    pmo->KnownDestCount = 1;
    pmo->UnknownDestCount = 0;
    pmo->InvalidDestCount = 0;
    changed();
    return reason;
}

MQLONG QueueManager::close(MQHCONN hconn, MQHOBJ* hobj, MQLONG options)
{
    std::lock_guard lock(m_mutex);
    Connection* connection = nullptr;
    Object* object = nullptr;
    if (MQLONG reason = find(hconn, hobj ? *hobj : MQHO_UNUSABLE_HOBJ, connection, object))
        return reason;
    if (MQLONG reason = connection->store->catalog().checkRunning(connection->epoch))
        return reason;
    if (options & (MQCO_DELETE | MQCO_DELETE_PURGE))
        return MQRC_OPTION_NOT_VALID_FOR_TYPE; // only dynamic queues can be deleted on close
    if (options != MQCO_NONE)
        return MQRC_OPTIONS_ERROR;
    m_objects.erase(*hobj);
    *hobj = MQHO_UNUSABLE_HOBJ;
    changed(); // a get waiting on this handle ends
    return MQRC_NONE;
}

MQLONG QueueManager::inquire(MQHCONN hconn, MQHOBJ hobj, InquiredObject& inquired)
{
    std::lock_guard lock(m_mutex);
    Connection* connection = nullptr;
    Object* object = nullptr;
    if (MQLONG reason = find(hconn, hobj, connection, object))
        return reason;
    Store& store = *connection->store;
    return inReadTransaction(store.connection(), [&](Transaction&) -> MQLONG {
        if (MQLONG reason = store.catalog().checkRunning(connection->epoch))
            return reason;
        if (!(object->options & MQOO_INQUIRE))
            return MQRC_NOT_OPEN_FOR_INQUIRE;
        inquired.queueManager = object->queueId == 0;
        if (inquired.queueManager)
            return MQRC_NONE;
        std::optional<QueueInfo> queue = store.queues().find(nameIn(object->name));
        if (!queue)
            return MQRC_UNKNOWN_OBJECT_NAME; // deleted since the open
        inquired.queue = std::move(*queue);
        return MQRC_NONE;
    });
}

MQLONG QueueManager::disconnect(MQHCONN* hconn)
{
    std::lock_guard lock(m_mutex);
    if (!hconn)
        return MQRC_HCONN_ERROR;
    Connection* connection = nullptr;
    MQLONG reason = find(*hconn, connection);
    if (reason == MQRC_HCONN_ERROR)
        return reason;
    Store* store = connection->store; // nullptr when it was dropped
    if (store)
        reason = store->catalog().checkRunning(connection->epoch);
    // A broken connection is released too (reported with MQRC_CONNECTION_BROKEN): its handle
    // is of no further use, and the caller can connect again once the queue manager is back.
    std::erase_if(m_objects, [&](const auto& entry) { return entry.second.hconn == *hconn; });
    m_connections.erase(*hconn);
    *hconn = MQHC_UNUSABLE_HCONN;
    if (store && std::none_of(m_connections.begin(), m_connections.end(),
                              [&](const auto& entry) { return entry.second.store == store; }))
        store->idle();
    changed();
    return reason;
}

MQLONG QueueManager::administer(const std::string& path,
                                const std::function<MQLONG(Store&)>& action)
{
    std::lock_guard lock(m_mutex);
    Store* store = storeFor(path);
    if (!store)
        return MQRC_Q_MGR_NOT_AVAILABLE;
    MQLONG reason = MQRC_NONE;
    try {
        reason = action(*store);
    } catch (...) {
        reason = reasonForCurrentException();
    }
    changed();
    return reason;
}

} // namespace qmgr
