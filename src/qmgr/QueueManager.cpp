// SPDX-License-Identifier: Apache-2.0
#include "qmgr/QueueManager.h"

#include "platform/LocalTime.h"
#include "platform/ProcessFork.h"
#include "qmgr/LockFile.h"
#include "qmgr/ProcessContext.h"
#include "qmgr/QueueInquiry.h"
#include "qmgr/QueueSettings.h"
#include "qmgr/Reasons.h"
#include "qmgr/Store.h"
#include "qmgr/StoreCatalog.h"
#include "qmgr/StoreConnection.h"
#include "qmgr/StoreError.h"
#include "qmgr/StorePath.h"
#include "qmgr/StoreQueues.h"
#include "qmgr/StructureVersions.h"
#include "qmgr/SubscriptionRequest.h"
#include "qmgr/Subscriptions.h"
#include "qmgr/Transaction.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <new>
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
    // Blanks are dropped from the end alone, so "AB  " gives "AB" and " AB" keeps its blank. For
    // an empty or all-blank field find_last_not_of() returns npos, tested first because npos + 1
    // would wrap to 0.
    std::size_t end = name.find_last_not_of(' ');
    return end == std::string_view::npos ? std::string_view() : name.substr(0, end + 1);
}

// For fields inside the MQI structures: the array type gives the length, so the scan for a NUL
// cannot run into the next field.
template <std::size_t N> std::string_view nameIn(const MQCHAR (&field)[N])
{
    return nameIn(field, N);
}

// A blank name, or one that begins with a NUL, comes out of nameIn() empty and means the local
// queue manager, as its own name does.
bool isLocalQueueManager(std::string_view name)
{
    return name.empty() || name == QueueManager::kName;
}

// Three ways of asking for the same access; checkOpenOptions() lets through one of them at most,
// so elsewhere a test against the whole mask means "open for input".
constexpr MQLONG kInputOptions = MQOO_INPUT_AS_Q_DEF | MQOO_INPUT_SHARED | MQOO_INPUT_EXCLUSIVE;
// The context options of a handle for output.
constexpr MQLONG kOutputContextOptions = MQOO_PASS_IDENTITY_CONTEXT | MQOO_PASS_ALL_CONTEXT |
                                         MQOO_SET_IDENTITY_CONTEXT | MQOO_SET_ALL_CONTEXT;
// The open options that are known here. A bit outside this mask is refused with
// MQRC_OPTIONS_ERROR, so an option added to the code must be added here too.
constexpr MQLONG kOpenOptions = kInputOptions | MQOO_BROWSE | MQOO_OUTPUT | MQOO_INQUIRE |
                                MQOO_SET | MQOO_SAVE_ALL_CONTEXT | kOutputContextOptions |
                                MQOO_FAIL_IF_QUIESCING | MQOO_BIND_ON_OPEN | MQOO_BIND_NOT_FIXED;
// Either option may bring a get into the unit of work. With the second it depends on the message,
// so get() learns from the result whether it did.
constexpr MQLONG kSyncpointGetOptions = MQGMO_SYNCPOINT | MQGMO_SYNCPOINT_IF_PERSISTENT;
// The get options accepted; a bit outside the mask fails the call in checkGetOptions() before the
// store is searched.
constexpr MQLONG kGetOptions =
    MQGMO_WAIT | MQGMO_NO_SYNCPOINT | kSyncpointGetOptions | MQGMO_BROWSE_FIRST |
    MQGMO_BROWSE_NEXT | MQGMO_ACCEPT_TRUNCATED_MSG | MQGMO_FAIL_IF_QUIESCING | MQGMO_CONVERT |
    MQGMO_PROPERTIES_IN_HANDLE | MQGMO_NO_PROPERTIES | MQGMO_PROPERTIES_COMPATIBILITY;
// The choices of where a message's context comes from. They exclude one another, which
// descriptorToStore() relies on when it tests them one after the other.
constexpr MQLONG kPutContextOptions = MQPMO_DEFAULT_CONTEXT | MQPMO_NO_CONTEXT |
                                      MQPMO_PASS_IDENTITY_CONTEXT | MQPMO_PASS_ALL_CONTEXT |
                                      MQPMO_SET_IDENTITY_CONTEXT | MQPMO_SET_ALL_CONTEXT;
// The put options accepted for a queue. For a topic, put() first masks out kPublishOptions, so
// those are refused on a queue handle by this same mask.
constexpr MQLONG kPutOptions = MQPMO_SYNCPOINT | MQPMO_NO_SYNCPOINT | kPutContextOptions |
                               MQPMO_NEW_MSG_ID | MQPMO_NEW_CORREL_ID | MQPMO_FAIL_IF_QUIESCING;
// The options of a put to a topic only.
constexpr MQLONG kPublishOptions =
    MQPMO_RETAIN | MQPMO_WARN_IF_NO_SUBS_MATCHED | MQPMO_SCOPE_QMGR | MQPMO_SUPPRESS_REPLYTO;

// True when more than one bit is set: bits & (bits - 1) clears the lowest set bit. For 6 that
// leaves 6 & 5 = 4, so true; for 4 it leaves 4 & 3 = 0, and 0 stays 0, so false.
bool several(MQLONG bits)
{
    return (bits & (bits - 1)) != 0;
}

// Checks the options for a queue or a topic before anything is looked up or locked.
MQLONG checkOpenOptions(MQLONG options)
{
    int inputs = ((options & MQOO_INPUT_AS_Q_DEF) != 0) + ((options & MQOO_INPUT_SHARED) != 0) +
                 ((options & MQOO_INPUT_EXCLUSIVE) != 0);
    // Options such as MQOO_FAIL_IF_QUIESCING or the bind options ask for no access by themselves;
    // an open with nothing else is refused.
    bool access = inputs > 0 || (options & (MQOO_BROWSE | MQOO_OUTPUT | MQOO_INQUIRE | MQOO_SET));
    if ((options & ~kOpenOptions) || inputs > 1 || !access)
        return MQRC_OPTIONS_ERROR;
    // Context is saved by gets and given by puts.
    if (((options & MQOO_SAVE_ALL_CONTEXT) && inputs == 0) ||
        ((options & kOutputContextOptions) && !(options & MQOO_OUTPUT)))
        return MQRC_OPTIONS_ERROR;
    return MQRC_NONE;
}

// An open option with those it implies: passing all context, or setting identity context,
// allows passing identity context; setting all context allows all the others.
MQLONG withImpliedOptions(MQLONG options)
{
    // The order matters: this step adds the two options that the next one tests, so
    // MQOO_SET_ALL_CONTEXT ends with all four context options set. The other way round it would
    // miss MQOO_PASS_IDENTITY_CONTEXT.
    if (options & MQOO_SET_ALL_CONTEXT)
        options |= MQOO_SET_IDENTITY_CONTEXT | MQOO_PASS_ALL_CONTEXT;
    if (options & (MQOO_PASS_ALL_CONTEXT | MQOO_SET_IDENTITY_CONTEXT))
        options |= MQOO_PASS_IDENTITY_CONTEXT;
    return options;
}

// The queue manager object is opened for MQINQ only.
MQLONG checkQueueManagerOpenOptions(MQLONG options)
{
    // Unknown bits are tested before known ones that do not fit the object, because the two have
    // different reasons. MQOO_INQUIRE with a bind option passes; a bind option alone reaches the
    // last line and gives MQRC_OPTIONS_ERROR.
    if (options & ~kOpenOptions)
        return MQRC_OPTIONS_ERROR;
    if (options & (kInputOptions | MQOO_BROWSE | MQOO_OUTPUT | MQOO_SET | MQOO_SAVE_ALL_CONTEXT |
                   kOutputContextOptions))
        return MQRC_OPTION_NOT_VALID_FOR_TYPE;
    return (options & MQOO_INQUIRE) ? MQRC_NONE : MQRC_OPTIONS_ERROR;
}

MQLONG checkGetOptions(const MQGMO& gmo)
{
    // Refuses unknown bits, both browse directions at once, more than one syncpoint option, and a
    // browse under syncpoint. A browse with MQGMO_NO_SYNCPOINT is allowed, as that asks for no
    // unit of work.
    MQLONG options = gmo.Options;
    const bool browse = options & (MQGMO_BROWSE_FIRST | MQGMO_BROWSE_NEXT);
    if ((options & ~kGetOptions) ||
        ((options & MQGMO_BROWSE_FIRST) && (options & MQGMO_BROWSE_NEXT)) ||
        several(options & (kSyncpointGetOptions | MQGMO_NO_SYNCPOINT)) ||
        (browse && (options & kSyncpointGetOptions)))
        return MQRC_OPTIONS_ERROR;
    // The interval counts only with MQGMO_WAIT; without it a negative value is ignored. With it,
    // MQWI_UNLIMITED is the one negative value accepted.
    if ((options & MQGMO_WAIT) && gmo.WaitInterval < 0 && gmo.WaitInterval != MQWI_UNLIMITED)
        return MQRC_WAIT_INTERVAL_ERROR;
    return MQRC_NONE;
}

// At most one syncpoint option and one context option.
MQLONG checkPutOptions(MQLONG options)
{
    // The publish options are not in kPutOptions, so the caller has to take them out first when
    // the handle is a topic's.
    if ((options & ~kPutOptions) ||
        ((options & MQPMO_SYNCPOINT) && (options & MQPMO_NO_SYNCPOINT)) ||
        several(options & kPutContextOptions))
        return MQRC_OPTIONS_ERROR;
    return MQRC_NONE;
}

// A character field as a queue manager returns it: a NUL ends its significant part, and the rest
// is blanks.
template <std::size_t N> void blankPad(MQCHAR (&field)[N])
{
    // Whatever follows the first NUL is overwritten too, so leftovers in the caller's buffer are
    // not stored with the message. A field without a NUL stays as it is.
    std::fill(std::find(field, field + N, '\0'), field + N, ' ');
}

// The identity context (UserIdentifier, AccountingToken, ApplIdentityData) and the origin
// context (PutApplType, PutApplName, PutDate, PutTime, ApplOriginData) of a descriptor.
void copyIdentityContext(const MQMD& from, MQMD& to)
{
    // Whole fields are copied, without padding: the source is a descriptor that a get saved. The
    // token is binary and may hold zero bytes, so no string function would do.
    std::memcpy(to.UserIdentifier, from.UserIdentifier, sizeof to.UserIdentifier);
    std::memcpy(to.AccountingToken, from.AccountingToken, sizeof to.AccountingToken);
    std::memcpy(to.ApplIdentityData, from.ApplIdentityData, sizeof to.ApplIdentityData);
}

// Kept apart from the identity context because a put may pass the identity alone and have the
// origin made anew.
void copyOriginContext(const MQMD& from, MQMD& to)
{
    to.PutApplType = from.PutApplType;
    std::memcpy(to.PutApplName, from.PutApplName, sizeof to.PutApplName);
    std::memcpy(to.PutDate, from.PutDate, sizeof to.PutDate);
    std::memcpy(to.PutTime, from.PutTime, sizeof to.PutTime);
    std::memcpy(to.ApplOriginData, from.ApplOriginData, sizeof to.ApplOriginData);
}

// The descriptor as stored: the caller's, with its character fields blank-padded and the context
// that the put options give (passed: the context handle's saved descriptor). The ids are bytes and
// stay as given.
MQMD descriptorToStore(const MQMD& md, MQLONG options, const MQMD* passed)
{
    // Works on a copy, so the caller's descriptor stays untouched if the put is refused later;
    // returnPutFields() writes back what is due after success.
    MQMD stored = md;
    blankPad(stored.Format);
    blankPad(stored.ReplyToQ);
    blankPad(stored.ReplyToQMgr);
    // The symbolic value is replaced by the real number, so the stored message says by itself
    // which character set it is in.
    if (stored.CodedCharSetId == MQCCSI_Q_MGR)
        stored.CodedCharSetId = QueueManager::kCodedCharSetId;
    // The caller may reuse a descriptor filled by an earlier get; the count in it belongs to that
    // other message.
    stored.BackoutCount = 0;

    // The whole context is blank or zero and nothing below applies. checkPutOptions() has made
    // sure that no other context option came with this one.
    if (options & MQPMO_NO_CONTEXT) {
        std::memset(stored.UserIdentifier, ' ', sizeof stored.UserIdentifier);
        std::memset(stored.AccountingToken, 0, sizeof stored.AccountingToken);
        std::memset(stored.ApplIdentityData, ' ', sizeof stored.ApplIdentityData);
        stored.PutApplType = MQAT_NO_CONTEXT;
        std::memset(stored.PutApplName, ' ', sizeof stored.PutApplName);
        std::memset(stored.PutDate, ' ', sizeof stored.PutDate);
        std::memset(stored.PutTime, ' ', sizeof stored.PutTime);
        std::memset(stored.ApplOriginData, ' ', sizeof stored.ApplOriginData);
        return stored;
    }
    // The identity context has three sources: the caller when it sets identity or all context, the
    // saved descriptor when one is passed, otherwise this process. AccountingToken is not padded
    // here, as it is bytes and stays as given.
    if (options & (MQPMO_SET_IDENTITY_CONTEXT | MQPMO_SET_ALL_CONTEXT)) {
        blankPad(stored.UserIdentifier);
        blankPad(stored.ApplIdentityData);
    } else if (passed) {
        // passed is set for both pass options, since passing all context includes the identity.
        copyIdentityContext(*passed, stored);
    } else {
        // The default: the process's user, a zero token and blank identity data, whatever the
        // caller left in those fields.
        const ProcessContext& context = processContext();
        std::memcpy(stored.UserIdentifier, context.userIdentifier, sizeof stored.UserIdentifier);
        std::memset(stored.AccountingToken, 0, sizeof stored.AccountingToken);
        std::memset(stored.ApplIdentityData, ' ', sizeof stored.ApplIdentityData);
    }
    // The origin context is chosen separately. With MQPMO_SET_IDENTITY_CONTEXT or
    // MQPMO_PASS_IDENTITY_CONTEXT the identity comes from elsewhere, but the origin is still made
    // by the last branch, from this process and the time of the put.
    if (options & MQPMO_SET_ALL_CONTEXT) {
        blankPad(stored.PutApplName);
        blankPad(stored.PutDate);
        blankPad(stored.PutTime);
        blankPad(stored.ApplOriginData);
    } else if (passed && (options & MQPMO_PASS_ALL_CONTEXT)) {
        // The original application, date and time go on with the message, so a forwarded message
        // does not look as if it were first put here.
        copyOriginContext(*passed, stored);
    } else {
        stored.PutApplType = MQAT_DEFAULT;
        std::memcpy(stored.PutApplName, processContext().putApplName, sizeof stored.PutApplName);
        writePutDateTime(stored.PutDate, stored.PutTime);
        std::memset(stored.ApplOriginData, ' ', sizeof stored.ApplOriginData);
    }
    return stored;
}

// What MQPUT writes back to the caller's descriptor: the ids and the context. Priority,
// Persistence and CodedCharSetId keep the caller's values.
void returnPutFields(const MQMD& stored, MQMD& md)
{
    // The ids are copied back because the put may have made new ones, which the caller needs to
    // match replies.
    std::memcpy(md.MsgId, stored.MsgId, sizeof md.MsgId);
    std::memcpy(md.CorrelId, stored.CorrelId, sizeof md.CorrelId);
    // One copy covers the block from UserIdentifier to the end of ApplOriginData. It relies on the
    // context fields lying side by side in MQMD, with no field in between that must keep the
    // caller's value.
    std::memcpy(md.UserIdentifier, stored.UserIdentifier,
                offsetof(MQMD, ApplOriginData) + sizeof md.ApplOriginData -
                    offsetof(MQMD, UserIdentifier));
}

// A number of the calling thread's own, never given to another thread of the process: a thread
// id can be that of a thread that has ended (without MQDISC, say). Of a trivial type, so that
// no destructor of it is registered at the thread's end, which a dlopen()ed library must not.
std::uint64_t threadToken()
{
    // Shared by the threads, hence atomic: two threads that ask for their first number at the same
    // moment get different ones.
    static std::atomic<std::uint64_t> last{0};
    thread_local std::uint64_t token = 0;
    // 0 means "none yet", and as the count is raised before it is used, the first number given is
    // 1. After a fork the child's thread keeps its number, but leaveInherited() clears the map
    // that is keyed by it.
    if (token == 0)
        token = ++last;
    return token;
}

// The queue manager while it exists: the fork handlers stay registered after the static object
// is destroyed at the end of the process, when they must do nothing.
std::atomic<QueueManager*> g_live{nullptr};

// The local time to the second, in the form the relay's lines on standard error begin with.
std::string localTime()
{
    // The text is 19 characters and a NUL, as in 2001-02-03T04:05:06, so 32 bytes hold it.
    const std::tm local = platform::localTime(std::time(nullptr));
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local);
    return text;
}

} // namespace

QueueManager& QueueManager::instance()
{
    // Made on first use, and the language guarantees that threads arriving together make only one.
    // Its destruction at the end of the process is what clears g_live.
    static QueueManager queueManager;
    return queueManager;
}

QueueManager::QueueManager()
{
    // Set before the handlers are registered, so a fork right after the registration already finds
    // the object.
    g_live = this;
    // The handlers are given in the order before the fork, after it in the parent, after it in the
    // child. They capture nothing and go through g_live, since they may still run when the object
    // is gone.
    platform::setForkHandlers(
        [] {
            if (QueueManager* live = g_live)
                live->prepareFork();
        },
        [] {
            if (QueueManager* live = g_live)
                live->forkEndedInParent();
        },
        [] {
            if (QueueManager* live = g_live)
                live->forkEndedInChild();
        });
}

QueueManager::~QueueManager()
{
    // Cleared first, so that a fork handler that runs from now on does not reach an object being
    // destroyed.
    g_live = nullptr;
    // A child that made no call since the fork still has the parent's connections and locks; they
    // are abandoned before the members are destroyed.
    if (m_forked)
        leaveInherited();
}

// The way in for the public calls. Besides taking the mutex it finishes what forkEndedInChild()
// put off, so the first call in a forked child finds no connections: handles from before the fork
// give MQRC_HCONN_ERROR there. The mutex is not recursive, so a method that holds this lock must
// not call another that takes it.
std::unique_lock<std::mutex> QueueManager::locked()
{
    std::unique_lock lock(m_mutex);
    if (m_forked)
        leaveInherited();
    return lock;
}

// Every call holds the mutex while it uses a store, and each store's checkpoint thread is kept
// outside SQLite: the new process finds no lock of SQLite's or of this queue manager held by a
// thread it does not have.
void QueueManager::prepareFork()
{
    // Stays locked across the fork and is released by forkEndedInParent() or forkEndedInChild().
    // It is taken before the stores are prepared, so no call is in the middle of using one.
    m_mutex.lock();
    for (auto& entry : m_stores)
        entry.second->prepareFork();
}

void QueueManager::forkEndedInParent()
{
    // The reverse order of prepareFork(): the stores are released while the mutex still keeps
    // other threads away from them.
    for (auto& entry : m_stores)
        entry.second->forkEnded();
    m_mutex.unlock();
}

// The least that can be done here; the rest waits for the next call, or the end of the process.
// A get that waited in the parent has no thread here: the condition variable is made anew.
void QueueManager::forkEndedInChild()
{
    // Only noted here; locked() or the destructor acts on it. Setting it needs no lock, as this
    // thread is the copy of the one that locked the mutex before the fork.
    m_forked = true;
    // Built over the old one without running its destructor, which may wait for waiters that do
    // not exist in this process.
    new (&m_changed) std::condition_variable;
    m_mutex.unlock();
}

void QueueManager::leaveInherited()
{
    // Cleared first, so the clean-up runs once per fork.
    m_forked = false;
    // Abandoned before the objects are destroyed, because the locks and units of work belong to
    // the parent, which goes on using them. Ending them in the ordinary way would act on the
    // parent's behalf.
    for (auto& entry : m_objects) {
        entry.second.inputLock.abandon();
        entry.second.openLocks.abandon();
    }
    for (auto& entry : m_connections)
        entry.second.work.abandon();
    m_objects.clear();
    m_connections.clear();
    m_threadConnections.clear();
    // The stores go last, after the connections and objects that refer to them.
    for (auto& entry : m_stores)
        entry.second->leaveAfterFork();
    m_stores.clear();
    // Stores kept for threads waiting in awaitChange() are left as well; those threads are the
    // parent's.
    for (auto& retired : m_retiredStores)
        retired->leaveAfterFork();
    m_retiredStores.clear();
    m_awaiting = 0; // the parent's consumers
}

// Runs a call that may write to the store and keeps the noted store problem up to date: a failed
// write is noted, and a later successful one clears it. The result or exception of the call goes
// through unchanged, so callers still have to deal with StoreError.
template <class Call> MQLONG QueueManager::writing(Store& store, Call call)
{
    // Taken before the call to tell a real write from a call that was merely refused. If the count
    // is 7 before and after, nothing was written and a noted problem stays; at 8 the store has
    // taken a write and the problem is over.
    const std::uint64_t writes = store.connection().committedWrites();
    try {
        MQLONG reason = call();
        if (m_storeProblemKind == ProblemKind::Writing && !m_storeProblem.empty() &&
            store.connection().committedWrites() != writes)
            noteStoreProblem(store.file().path(), {}, ProblemKind::Writing);
        return reason;
    } catch (const StoreError& error) {
        // An empty answer means that this error is not one to note as a write problem; it is then
        // only passed on.
        if (std::string problem = store.writeProblem(error); !problem.empty())
            noteStoreProblem(store.file().path(), std::move(problem), ProblemKind::Writing);
        throw;
    }
}

Store* QueueManager::storeFor(const std::string& path)
{
    // A store that this process opened and that is gone is not made anew in its place, where the
    // process would go on with no queues and no messages as if nothing had happened, but refused
    // until a store is there again (twinfeed-qm define makes one, as any process's first use does).
    if (auto open = m_stores.find(path); open != m_stores.end() && open->second->file().replaced())
        dropStore(*open->second);
    // operator[] makes an empty entry when there is none. Each failure below must erase it again:
    // the loops over m_stores, the fork handlers' among them, use each entry without testing it
    // for null.
    std::unique_ptr<Store>& store = m_stores[path];
    if (!store) {
        std::error_code missing;
        // Applies only to paths this process has opened before. For a path that is new to it, a
        // missing file is no reason to refuse; opening decides.
        if (m_openedStores.count(path) && !std::filesystem::exists(path, missing)) {
            m_stores.erase(path);
            noteStoreProblem(path, "the store was deleted or replaced: " + path);
            return nullptr;
        }
        // A folder is created for the default path alone; any other path must lie in a folder that
        // exists, so a mistyped one fails instead of making new folders.
        try {
            store = std::make_unique<Store>(path, path == defaultStorePath()
                                                      ? StoreFile::Folder::Create
                                                      : StoreFile::Folder::MustExist);
            // Remembered only once the store is open, and not forgotten when the store is dropped:
            // that is how the test above knows a store that has gone.
            m_openedStores.insert(path);
        } catch (const std::exception& error) {
            // The exception ends here as a noted problem and a null result, which connect() and
            // administer() turn into MQRC_Q_MGR_NOT_AVAILABLE.
            m_stores.erase(path);
            noteStoreProblem(path, error.what());
            return nullptr;
        }
    }
    // Only a problem of opening ends by opening. A write problem stays until writing() sees a
    // committed write.
    if (!m_storeProblem.empty() && m_storeProblemKind == ProblemKind::Opening)
        noteStoreProblem(path, {});
    return store.get();
}

// Its connections break, as at a stop, and their objects go. Safe at any moment under the mutex:
// no call uses the store while the mutex is released but a waiting get, which finds its
// connection again after each wait and ends with MQRC_CONNECTION_BROKEN. The next MQCONN opens
// the store at the path anew.
void QueueManager::dropStore(Store& store)
{
    // A copy, because the path is still needed when the store is being taken out of the map and
    // perhaps destroyed.
    std::string path = store.file().path();
    noteStoreProblem(path, "the store file " + path +
                               " was replaced or deleted; its connections are broken");
    for (auto& entry : m_connections) {
        if (entry.second.store != &store)
            continue;
        const MQHCONN hconn = entry.first;
        // Destroys the objects while the store they were opened on still exists.
        std::erase_if(m_objects,
                      [hconn](const auto& object) { return object.second.hconn == hconn; });
        entry.second.work.end(); // lost with the file
        // The connection itself stays, without a store, so its handle gives MQRC_CONNECTION_BROKEN
        // rather than MQRC_HCONN_ERROR until the caller disconnects.
        entry.second.store = nullptr;
    }
    // A thread in awaitChange() is using the store's lock file without the mutex. The store is
    // then set aside, and the last such thread to return destroys it.
    if (m_awaiting > 0)
        m_retiredStores.push_back(std::move(m_stores[path]));
    m_stores.erase(path);
    // Wakes the waiting gets, which look up their connection again and find it broken.
    changed();
}

// A caller that connects again on every tick, or puts again, meets the same problem each time:
// it is written when it begins or changes, and when that store opens again, or takes a write
// again. Each line begins with the local time, as the relay's own lines on standard error do.
void QueueManager::noteStoreProblem(const std::string& path, std::string problem, ProblemKind kind)
{
    // Covers both the same problem met again and a success while no problem is noted; neither
    // writes a line.
    if (problem == m_storeProblem)
        return;
    // An empty problem stands for recovery. Its line is written only when the path is the one the
    // problem was noted for; success of another store clears the problem silently.
    if (m_reportStoreProblems && !problem.empty())
        std::fprintf(stderr, "%s %s queue manager: %s\n", localTime().c_str(), kName,
                     problem.c_str());
    else if (m_reportStoreProblems && path == m_storeProblemPath)
        std::fprintf(stderr, "%s %s queue manager: the store %s %s\n", localTime().c_str(), kName,
                     path.c_str(),
                     m_storeProblemKind == ProblemKind::Writing ? "takes writes again"
                                                                : "opens again");
    // Stored after the lines are written, since the recovery line needs the old path and kind. It
    // is stored with reporting switched off too, so storeProblem() can still answer.
    m_storeProblem = std::move(problem);
    m_storeProblemPath = path;
    m_storeProblemKind = kind;
}

std::string QueueManager::storeProblem()
{
    // The text is returned as a copy made under the mutex, so another thread may replace the noted
    // problem meanwhile.
    auto lock = locked();
    return m_storeProblem;
}

void QueueManager::reportStoreProblems(bool toStandardError)
{
    auto lock = locked();
    m_reportStoreProblems = toStandardError;
}

void QueueManager::changed()
{
    // The count lets a waiter tell a change from a timeout or a spurious wake-up. It is raised
    // under the mutex, so a change cannot slip between a waiter's look at the count and its wait.
    ++m_changeCount;
    m_changed.notify_all();
}

// Gives a number not in use and moves next past it, so the number of a closed handle does not come
// back at once. With next at 5 and handles 5 and 6 open it returns 7 and leaves next at 8.
template <class Handles> MQLONG QueueManager::newHandle(const Handles& handles, MQLONG& next)
{
    while (handles.count(next))
        next = next == INT32_MAX ? 1 : next + 1;
    MQLONG handle = next;
    // After INT32_MAX the count goes on at 1, so stepping leads neither to 0 nor to the negative
    // values that stand for no handle.
    next = next == INT32_MAX ? 1 : next + 1;
    return handle;
}

// Looks up a connection and checks that its store file is still the one opened. connection is set
// even when the answer is MQRC_CONNECTION_BROKEN; commit(), backOut() and disconnect() rely on
// that. With MQRC_HCONN_ERROR it is not set.
MQLONG QueueManager::find(MQHCONN hconn, Connection*& connection)
{
    auto found = m_connections.find(hconn);
    if (found == m_connections.end())
        return MQRC_HCONN_ERROR;
    connection = &found->second;
    // dropStore() sets connection->store to null but leaves the connection in the map, so the
    // pointer is still good for the test that follows.
    if (connection->store && connection->store->file().replaced())
        dropStore(*connection->store);
    return connection->store ? MQRC_NONE : MQRC_CONNECTION_BROKEN;
}

MQLONG QueueManager::find(MQHCONN hconn, MQHOBJ hobj, Connection*& connection, Object*& object)
{
    // The connection comes first: if its store has just been dropped, its objects are gone too,
    // and the caller should hear of the broken connection and not of a bad object handle.
    if (MQLONG reason = find(hconn, connection))
        return reason;
    auto found = m_objects.find(hobj);
    // A handle of another connection is refused like one that does not exist.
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

    // Found out before the mutex is taken, as it needs nothing of this object's state.
    std::string path = resolveStorePath();
    auto lock = locked();
    const std::uint64_t thread = threadToken();
    // A thread that connects again gets its existing handle, with the warning
    // MQRC_ALREADY_CONNECTED, but only if that connection is unbroken, uses the same store path,
    // and the queue manager has not been stopped since it was made.
    if (auto made = m_threadConnections.find(thread); made != m_threadConnections.end()) {
        Connection* connection = nullptr;
        if (find(made->second, connection) == MQRC_NONE &&
            connection->store->file().path() == path &&
            connection->store->catalog().checkRunning(connection->epoch) == MQRC_NONE) {
            *hconn = made->second;
            return MQRC_ALREADY_CONNECTED;
        }
        // Broken, or to another store: a connection of its own, the other one left as it is.
    }
    Store* store = storeFor(path);
    if (!store)
        return MQRC_Q_MGR_NOT_AVAILABLE;
    // One reading gives both the stopped flag and the epoch, so the epoch kept below belongs to
    // the state that was tested.
    StoreCatalog::Status status = store->catalog().status();
    if (status.stopped)
        return MQRC_Q_MGR_NOT_AVAILABLE;
    MQHCONN handle = newHandle(m_connections, m_nextHconn);
    Connection& made = m_connections[handle];
    made.store = store;
    // Later calls hand the epoch to checkRunning(), which can so tell a stop since this connect
    // even if the queue manager runs again.
    made.epoch = status.epoch;
    // Replaces an earlier entry of the thread. The older connection stays usable through its own
    // handle until it is disconnected.
    m_threadConnections[thread] = handle;
    *hconn = handle;
    return MQRC_NONE;
}

MQLONG QueueManager::open(MQHCONN hconn, MQOD* od, MQLONG options, MQHOBJ* hobj)
{
    auto lock = locked();
    Connection* connection = nullptr;
    if (MQLONG reason = find(hconn, connection))
        return reason;
    // Asked before the arguments are checked, so after a stop the caller gets the broken
    // connection as the reason whatever else is wrong with the call.
    if (MQLONG reason = connection->store->catalog().checkRunning(connection->epoch))
        return reason;
    if (!hobj)
        return MQRC_HOBJ_ERROR;
    // Must come before the first use of od, which is the caller's pointer.
    if (MQLONG reason = checkObjectDescriptor(od))
        return reason;
    // Topics have checks of their own, and neither a queue id nor queue locks.
    if (od->ObjectType == MQOT_TOPIC)
        return openTopic(*connection, hconn, od, options, hobj);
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
    // For a queue the condition also assigns the id; for the queue manager the id stays 0. get(),
    // put() and inquire() use that 0 to recognize an object that is not a queue.
    if (queueManager ? !isLocalQueueManager(name)
                     : !(queueId = connection->store->catalog().queueId(name)))
        return queueManager ? MQRC_UNKNOWN_OBJECT_Q_MGR : MQRC_UNKNOWN_OBJECT_NAME;

    // Built aside and moved into m_objects only when both locks are held, so a refused open leaves
    // no handle behind.
    Object object;
    object.hconn = hconn;
    object.queueId = *queueId;
    writePadded(object.name, name);
    object.options = withImpliedOptions(options);
    if (options & kInputOptions) {
        // Exclusive only on request; MQOO_INPUT_SHARED and MQOO_INPUT_AS_Q_DEF both take the
        // shared mode. The lock lies in the store's lock file, so opens by other processes count
        // as well.
        auto mode =
            (options & MQOO_INPUT_EXCLUSIVE) ? ByteLock::Mode::Exclusive : ByteLock::Mode::Shared;
        if (!object.inputLock.acquire(connection->store->lockFile(), *queueId, mode))
            return MQRC_OBJECT_IN_USE;
    }
    // Marks the handle as open, for the counts that inquire() takes from the same lock file. This
    // is done for the queue manager object too, with id 0.
    if (!object.openLocks.acquire(connection->store->lockFile(), *queueId, options))
        return MQRC_HANDLE_NOT_AVAILABLE;
    MQHOBJ handle = newHandle(m_objects, m_nextHobj);
    m_objects.emplace(handle, std::move(object));
    *hobj = handle;
    // The queue manager object has no queue name to return, so an empty one is passed.
    writeOpenOutputs(od, queueManager ? std::string_view() : name, kName,
                     queueManager ? MQOT_Q_MGR : MQOT_Q);
    return MQRC_NONE;
}

MQLONG QueueManager::get(MQHCONN hconn, MQHOBJ hobj, MQMD* md, MQGMO* gmo, MQLONG bufferLength,
                         void* buffer, MQLONG* dataLength)
{
    // The lock is held for the whole call except while waitForChange() waits. Connection and
    // object may go during such a wait, which is why it takes both pointers by reference and sets
    // them anew.
    auto lock = locked();
    Connection* connection = nullptr;
    Object* object = nullptr;
    if (MQLONG reason = find(hconn, hobj, connection, object))
        return reason;
    if (!object->queueId)
        return MQRC_HOBJ_ERROR; // the queue manager object
    GetSelection selection;
    // Comes before the lines that dereference gmo, as it is handed the caller's pointers as they
    // are.
    if (MQLONG reason = selection.read(md, gmo, kCodedCharSetId))
        return reason;
    bool givesHandle = false;
    if (MQLONG reason = connection->messageHandles.checkGet(*gmo, givesHandle))
        return reason;
    if (MQLONG reason = checkGetOptions(*gmo))
        return reason;
    bool browseFirst = gmo->Options & MQGMO_BROWSE_FIRST;
    bool browse = browseFirst || (gmo->Options & MQGMO_BROWSE_NEXT);
    if (browse && !(object->options & MQOO_BROWSE))
        return MQRC_NOT_OPEN_FOR_BROWSE;
    if (!browse && !(object->options & kInputOptions))
        return MQRC_NOT_OPEN_FOR_INPUT;
    // A null buffer is fine with length 0, by which a caller can ask for the length of a message
    // alone.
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
    // Outside the loop, because the request keeps a pointer to it through all the attempts.
    std::string properties;
    // The properties are read only if someone wants them: a message handle, or the saved context
    // that a later put may pass on.
    const bool savesContext = !browse && (object->options & MQOO_SAVE_ALL_CONTEXT);
    if (givesHandle || savesContext)
        request.properties = &properties;
    const bool syncpoint = gmo->Options & kSyncpointGetOptions;
    request.syncpointIfPersistent = gmo->Options & MQGMO_SYNCPOINT_IF_PERSISTENT;
    // Done once, before the loop: MQGMO_BROWSE_FIRST starts from the front, and while it waits the
    // cursor stays there until a message is found.
    if (browseFirst)
        object->cursor = Cursor();

    bool wait = gmo->Options & MQGMO_WAIT;
    // The largest time point stands for an unlimited wait. An interval of 0 makes the deadline
    // now: one attempt, then MQRC_NO_MSG_AVAILABLE.
    auto deadline = std::chrono::steady_clock::time_point::max();
    if (wait && gmo->WaitInterval != MQWI_UNLIMITED)
        deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(gmo->WaitInterval);

    GetResult result;
    for (;;) {
        // Taken from the connection in each round, since waitForChange() may have set the
        // connection pointer anew.
        Store& store = *connection->store;
        if (browse)
            request.after = object->cursor;
        // Found again after each wait, as the connection may be.
        request.unitOfWork = syncpoint ? &connection->work : nullptr;
        // Read again in each round, so a limit changed during a long wait applies to the message
        // finally got.
        request.maxUncommittedMsgs = store.catalog().status().maxUncommittedMsgs;
        MQLONG reason = MQRC_NO_MSG_AVAILABLE;
        // A selection that can match no message skips the search, but still asks whether the queue
        // manager runs; otherwise a waiting get would not notice a stop.
        if (!selection.matchesNothing())
            reason = writing(
                store, [&] { return store.messages().get(object->queueId, request, result); });
        else if (MQLONG broken = store.catalog().checkRunning(connection->epoch))
            reason = broken;
        // The connection's unit of work is lost as a whole, so it is backed out here, gets
        // included, before the caller is told.
        if (reason == MQRC_BACKED_OUT) { // its held puts could not be stored
            endUnitOfWork(*connection, Outcome::BackOut);
            return MQRC_BACKED_OUT;
        }
        // Any answer but "no message" ends the loop, and so does "no message" when the caller does
        // not wait.
        if (reason != MQRC_NO_MSG_AVAILABLE || !wait) {
            if (!succeeded(reason))
                return reason;
            // The store says whether the message was got under syncpoint; with
            // MQGMO_SYNCPOINT_IF_PERSISTENT the options alone do not tell.
            if (result.inUnitOfWork)
                connection->work.noteGot(result.persistent);
            // After MQRC_TRUNCATED_MSG_FAILED the cursor stays, so the next MQGMO_BROWSE_NEXT
            // finds the same message again, perhaps with a larger buffer.
            if (browse && reason != MQRC_TRUNCATED_MSG_FAILED)
                object->cursor = result.position;
            // A browse saves no context, and forgets what a get saved.
            if (browse)
                object->savedContext.reset();
            else if (savesContext && reason != MQRC_TRUNCATED_MSG_FAILED) {
                // Kept on the input handle for a later put that names this handle in its Context
                // field. A message left on the queue by a failed truncated get saves nothing, so
                // what was saved before remains.
                object->savedContext = result.md;
                object->savedProperties = properties;
            }
            if (givesHandle && reason != MQRC_TRUNCATED_MSG_FAILED)
                connection->messageHandles.got(*gmo, properties);
            *dataLength = result.dataLength;
            writePadded(gmo->ResolvedQName, nameIn(object->name));
            return selection.finish(result.md, result.dataLength, bufferLength, md, gmo, reason);
        }
        // Without an ending reason something has changed, and the search runs again; the change
        // may concern another queue, and then the get waits once more.
        if (MQLONG ended = waitForChange(lock, deadline, hconn, hobj, connection, object))
            return ended;
    }
}

MQLONG QueueManager::waitForChange(std::unique_lock<std::mutex>& lock,
                                   std::chrono::steady_clock::time_point deadline, MQHCONN hconn,
                                   MQHOBJ hobj, Connection*& connection, Object*& object)
{
    // Changes are watched in two ways: m_changeCount rises with those of this process, and
    // SQLite's data version with commits made through other connections to the file. The mutex has
    // been held since the search, so no change of this process falls in between.
    std::uint64_t changeCount = m_changeCount;
    std::int64_t version = connection->store->connection().dataVersion();
    do {
        // Tested before each wait, so a deadline already passed ends the get without sleeping.
        if (std::chrono::steady_clock::now() >= deadline)
            return MQRC_NO_MSG_AVAILABLE;
        // Short waits, since other processes do not signal m_changed. With 12 ms left the waits
        // are about 5, 5 and 2 ms.
        auto until = std::min(deadline, std::chrono::steady_clock::now() + kWaitPoll);
        m_changed.wait_until(lock, until);
        // The mutex was free during the wait: another thread may have closed the handle,
        // disconnected or dropped the store. Both pointers are looked up again before they are
        // used.
        if (MQLONG gone = find(hconn, hobj, connection, object))
            return gone;
    } while (changeCount == m_changeCount &&
             version == connection->store->connection().dataVersion());
    return MQRC_NONE;
}

MQLONG QueueManager::put(MQHCONN hconn, MQHOBJ hobj, MQMD* md, MQPMO* pmo, MQLONG bufferLength,
                         const void* buffer)
{
    auto lock = locked();
    Connection* connection = nullptr;
    Object* object = nullptr;
    if (MQLONG reason = find(hconn, hobj, connection, object))
        return reason;
    // A topic handle has a topic string and queue id 0; the queue manager object and a
    // subscription have neither a string nor an id, and are refused.
    const bool topic = !object->topicString.empty();
    if (!object->queueId && !topic)
        return MQRC_HOBJ_ERROR; // the queue manager object, or a subscription
    // The descriptor and the options structure are checked before the first use of md and pmo.
    if (MQLONG reason = checkPutDescriptor(md))
        return reason;
    if (MQLONG reason = checkPutMessageOptions(pmo))
        return reason;
    // The publish options are taken out only for a topic, so on a queue they count as unknown and
    // are refused.
    if (MQLONG reason = checkPutOptions(pmo->Options & ~(topic ? kPublishOptions : 0)))
        return reason;
    if (!(object->options & MQOO_OUTPUT))
        return MQRC_NOT_OPEN_FOR_OUTPUT;
    if (bufferLength < 0 || (bufferLength > 0 && !buffer))
        return MQRC_BUFFER_LENGTH_ERROR;
    // The range test works because the accepted values follow one another: 0, 1 and 2.
    if (md->Persistence < MQPER_NOT_PERSISTENT || md->Persistence > MQPER_PERSISTENCE_AS_Q_DEF)
        return MQRC_PERSISTENCE_ERROR;
    // Only the lower bound is tested here; the value at the bound asks for the queue's default.
    if (md->Priority < MQPRI_PRIORITY_AS_Q_DEF)
        return MQRC_PRIORITY_ERROR;
    // Point into the object of the context handle and stay good for this call, since the mutex is
    // held and no object is erased in between.
    const MQMD* passed = nullptr;
    const std::string* passedProperties = nullptr;
    if (MQLONG reason = checkContext(hconn, *object, *pmo, passed, passedProperties))
        return reason;
    std::string properties;
    if (MQLONG reason =
            connection->messageHandles.propertiesToPut(*pmo, passedProperties, properties))
        return reason;
    // A publication goes to the subscribers' queues and not to one queue, so it leaves here with
    // the same checks done and the descriptor already completed.
    if (topic)
        return publish(*connection, *object, descriptorToStore(*md, pmo->Options, passed), *md,
                       *pmo,
                       std::string_view(static_cast<const char*>(buffer),
                                        static_cast<std::size_t>(bufferLength)),
                       properties);

    PutRequest request;
    request.epoch = connection->epoch;
    request.md = descriptorToStore(*md, pmo->Options, passed);
    request.newMsgId = pmo->Options & MQPMO_NEW_MSG_ID;
    request.newCorrelId = pmo->Options & MQPMO_NEW_CORREL_ID;
    // The caller's buffer itself, not a copy. It has to last only for this call: a put kept for
    // later is copied by putInUnitOfWork().
    request.data = buffer;
    request.length = bufferLength;
    request.properties = properties;
    Store& store = *connection->store;
    // Puts held in memory are not in the store yet. Their number goes with the request, so the
    // store can take them into account for this queue.
    request.held = heldPutsTo(store, object->queueId);
    // Under syncpoint the message is checked and held until the commit; otherwise it is written at
    // once.
    MQLONG reason =
        (pmo->Options & MQPMO_SYNCPOINT)
            ? putInUnitOfWork(*connection, object->queueId, request)
            : writing(store, [&] { return store.messages().put(object->queueId, request); });
    if (!succeeded(reason))
        return reason;
    // Reached only after success, so a refused put leaves the caller's descriptor as it was.
    returnPutFields(request.md, *md);
    connection->messageHandles.put(*pmo, properties);
    std::memcpy(pmo->ResolvedQName, object->name, sizeof pmo->ResolvedQName);
    writePadded(pmo->ResolvedQMgrName, kName);
    pmo->KnownDestCount = 1;
    pmo->UnknownDestCount = 0;
    pmo->InvalidDestCount = 0;
    // Wakes gets that wait in this process; without it they would find the message only at their
    // next poll.
    changed();
    return reason;
}

MQLONG QueueManager::close(MQHCONN hconn, MQHOBJ* hobj, MQLONG options)
{
    auto lock = locked();
    Connection* connection = nullptr;
    Object* object = nullptr;
    // A null pointer is looked up as the unusable handle, which no object has. So a bad connection
    // is still reported first, and then MQRC_HOBJ_ERROR.
    if (MQLONG reason = find(hconn, hobj ? *hobj : MQHO_UNUSABLE_HOBJ, connection, object))
        return reason;
    if (MQLONG reason = connection->store->catalog().checkRunning(connection->epoch))
        return reason;
    if (object->subscriptionId) {
        // If the subscription cannot be closed, the handle stays open and the caller can try
        // again.
        if (MQLONG reason = endSubscription(*connection, *object, options))
            return reason;
    } else if (options & (MQCO_DELETE | MQCO_DELETE_PURGE)) {
        return MQRC_OPTION_NOT_VALID_FOR_TYPE; // only dynamic queues can be deleted on close
    } else if (options != MQCO_NONE) {
        return MQRC_OPTIONS_ERROR;
    }
    // Destroys the object, and with it the holders of its locks on the queue.
    m_objects.erase(*hobj);
    *hobj = MQHO_UNUSABLE_HOBJ;
    changed(); // a get waiting on this handle ends
    return MQRC_NONE;
}

MQLONG QueueManager::inquire(MQHCONN hconn, MQHOBJ hobj, InquiredObject& inquired)
{
    auto lock = locked();
    Connection* connection = nullptr;
    Object* object = nullptr;
    if (MQLONG reason = find(hconn, hobj, connection, object))
        return reason;
    Store& store = *connection->store;
    if (MQLONG reason = store.catalog().checkRunning(connection->epoch))
        return reason;
    if (!(object->options & MQOO_INQUIRE))
        return MQRC_NOT_OPEN_FOR_INQUIRE;
    // Id 0 stands for the queue manager, which has no entry among the queues.
    inquired.queueManager = object->queueId == 0;
    if (inquired.queueManager) {
        StoreCatalog::Status status = store.catalog().status();
        inquired.queueManagerInfo.maxUncommittedMsgs = status.maxUncommittedMsgs;
        inquired.queueManagerInfo.deadLetterQName = status.deadLetterQName;
        inquired.queueManagerInfo.identifier = status.identifier;
        return MQRC_NONE;
    }
    // Counted only on request and outside the read transaction, as the numbers come from the lock
    // file and not from the database.
    if (inquired.countOpenHandles) {
        OpenHandleLocks::Counts counts = OpenHandleLocks::count(store.lockFile(), object->queueId);
        inquired.queue.openInputCount = counts.input;
        inquired.queue.openOutputCount = counts.output;
    }
    // Runs before the read below, so the depth is read from the store as this leaves it.
    writing(store, [&] {
        store.messages().recoverAbandoned();
        return MQRC_NONE;
    });
    // One transaction gives the attributes and the depth from the same state of the store, even
    // while other processes write.
    return inReadTransaction(store.connection(), [&](Transaction&) -> MQLONG {
        std::optional<QueueInfo> queue = store.queues().find(nameIn(object->name));
        if (!queue)
            return MQRC_UNKNOWN_OBJECT_NAME; // deleted since the open
        // The counts were put into inquired.queue above, which the next assignment replaces as a
        // whole, so they are carried over first.
        queue->openInputCount = inquired.queue.openInputCount;
        queue->openOutputCount = inquired.queue.openOutputCount;
        inquired.queue = std::move(*queue);
        // The MQI's depth counts uncommitted puts: this process's held ones too.
        inquired.queue.depth += heldPutsTo(store, object->queueId);
        return MQRC_NONE;
    });
}

MQLONG QueueManager::set(MQHCONN hconn, MQHOBJ hobj, const QueueSettings& settings)
{
    auto lock = locked();
    Connection* connection = nullptr;
    Object* object = nullptr;
    if (MQLONG reason = find(hconn, hobj, connection, object))
        return reason;
    Store& store = *connection->store;
    if (MQLONG reason = store.catalog().checkRunning(connection->epoch))
        return reason;
    if (!(object->options & MQOO_SET))
        return MQRC_NOT_OPEN_FOR_SET;
    // The settings are checked before the store is touched, so a bad value changes nothing.
    if (MQLONG reason = settings.check())
        return reason;
    // The change is made by a function that update() applies to the queue's attributes; a reason
    // it returns is the result of the call.
    MQLONG reason = writing(store, [&] {
        return store.queues().update(nameIn(object->name), [&](QueueAttributes& attributes) {
            return settings.apply(attributes);
        });
    });
    changed(); // a get waiting on the queue sees an inhibited get
    return reason;
}

MQLONG QueueManager::disconnect(MQHCONN* hconn)
{
    auto lock = locked();
    if (!hconn)
        return MQRC_HCONN_ERROR;
    Connection* connection = nullptr;
    // Only an unknown handle ends the call here. A broken connection goes on, because it has to be
    // released as well.
    MQLONG reason = find(*hconn, connection);
    if (reason == MQRC_HCONN_ERROR)
        return reason;
    Store* store = connection->store; // nullptr when it was dropped
    // After a stop this gives a reason other than MQRC_NONE, so no commit is tried: the stop has
    // backed the work out.
    if (store)
        reason = store->catalog().checkRunning(connection->epoch);
    // Its unit of work is committed. One that cannot be is left to the next user of its queues,
    // who backs it out.
    if (reason == MQRC_NONE && connection->work.open()) {
        // An exception becomes the reason of the call and must not leave it, or the connection and
        // its handles would stay behind.
        try {
            reason = endUnitOfWork(*connection, Outcome::Commit);
        } catch (...) {
            reason = reasonForCurrentException();
        }
    }
    // Its non-durable subscriptions end; one that cannot be removed now is, once its lock is
    // released here, by the next process that publishes or subscribes.
    for (const auto& entry : m_objects)
        if (store && entry.second.hconn == *hconn && entry.second.subscriptionId) {
            // A failure is passed over, so that one subscription does not keep the others, or the
            // connection, from being released.
            try {
                endSubscription(*connection, entry.second, MQCO_NONE);
            } catch (...) {
            }
        }
    // A broken connection is released too (reported with MQRC_CONNECTION_BROKEN): its handle
    // is of no further use, and the caller can connect again once the queue manager is back.
    std::erase_if(m_objects, [&](const auto& entry) { return entry.second.hconn == *hconn; });
    // By value and not by the calling thread's key, as the connection may have been made by
    // another thread.
    std::erase_if(m_threadConnections, [&](const auto& entry) { return entry.second == *hconn; });
    // connection is invalid from here on; what follows uses the store pointer saved above.
    m_connections.erase(*hconn);
    *hconn = MQHC_UNUSABLE_HCONN;
    // Called only when no connection of this process uses the store any longer. The store itself
    // stays open in m_stores for a later connect.
    if (store && std::none_of(m_connections.begin(), m_connections.end(),
                              [&](const auto& entry) { return entry.second.store == store; }))
        store->idle();
    // Gets waiting on this connection's handles in other threads wake up and end with
    // MQRC_HCONN_ERROR.
    changed();
    return reason;
}

MQLONG QueueManager::checkContext(MQHCONN hconn, const Object& object, const MQPMO& pmo,
                                  const MQMD*& passed, const std::string*& passedProperties)
{
    const MQLONG options = pmo.Options;
    // Each put option needs its open option.
    const std::pair<MQLONG, std::pair<MQLONG, MQLONG>> needs[] = {
        {MQPMO_PASS_IDENTITY_CONTEXT, {MQOO_PASS_IDENTITY_CONTEXT, MQRC_NOT_OPEN_FOR_PASS_IDENT}},
        {MQPMO_PASS_ALL_CONTEXT, {MQOO_PASS_ALL_CONTEXT, MQRC_NOT_OPEN_FOR_PASS_ALL}},
        {MQPMO_SET_IDENTITY_CONTEXT, {MQOO_SET_IDENTITY_CONTEXT, MQRC_NOT_OPEN_FOR_SET_IDENT}},
        {MQPMO_SET_ALL_CONTEXT, {MQOO_SET_ALL_CONTEXT, MQRC_NOT_OPEN_FOR_SET_ALL}},
    };
    // The open options were widened by withImpliedOptions(), so one bit per row is enough: a
    // handle opened with MQOO_SET_ALL_CONTEXT may also put with MQPMO_PASS_IDENTITY_CONTEXT.
    for (const auto& [putOption, open] : needs)
        if ((options & putOption) && !(object.options & open.first))
            return open.second;
    // Only the pass options need a context handle; for the others both output pointers stay null.
    if (!(options & (MQPMO_PASS_IDENTITY_CONTEXT | MQPMO_PASS_ALL_CONTEXT)))
        return MQRC_NONE;
    // The context of an input handle of this connection that saves it.
    auto from = m_objects.find(pmo.Context);
    if (from == m_objects.end() || from->second.hconn != hconn ||
        !(from->second.options & MQOO_SAVE_ALL_CONTEXT))
        return MQRC_CONTEXT_HANDLE_ERROR;
    // Nothing was got through that handle yet, or a browse since then has cleared what a get had
    // saved.
    if (!from->second.savedContext)
        return MQRC_CONTEXT_NOT_AVAILABLE;
    // Pointers into the map's object, not copies: good only while the mutex is held and that
    // handle stays open.
    passed = &*from->second.savedContext;
    passedProperties = &from->second.savedProperties;
    return MQRC_NONE;
}

std::int64_t QueueManager::heldPutsTo(const Store& store, std::int64_t queueId) const
{
    // Counts over all connections of this process to the store, not just the caller's: with 2 puts
    // held by one and 3 by another the answer is 5. Those held by other processes cannot be seen
    // from here.
    std::int64_t held = 0;
    for (const auto& entry : m_connections)
        if (entry.second.store == &store)
            held += entry.second.work.heldPutsTo(queueId);
    return held;
}

MQLONG QueueManager::putInUnitOfWork(Connection& connection, std::int64_t queueId,
                                     PutRequest& request)
{
    Store& store = *connection.store;
    UnitOfWork& work = connection.work;
    // Refused when the limit is already reached, as this message would go beyond it: with a limit
    // of 3 the put is accepted at 2 messages and refused at 3.
    if (work.messages() >= store.catalog().status().maxUncommittedMsgs)
        return MQRC_SYNCPOINT_LIMIT_REACHED;
    // The put is checked now, though it is stored later, so the caller learns of a refusal from
    // this put and not from the commit.
    MQLONG reason = writing(store, [&] { return store.messages().checkPut(queueId, request); });
    if (!succeeded(reason))
        return reason;
    // Data and properties are copied, since the caller may reuse the buffer as soon as the put
    // returns.
    work.hold({queueId, request.md,
               std::string(static_cast<const char*>(request.data),
                           static_cast<std::size_t>(request.length)),
               std::string(request.properties)});
    // Up to this size, the limit included, the work stays in memory and the put writes no message
    // to the store.
    if (work.heldBytes() <= UnitOfWork::kHeldBytes)
        return reason;
    // Held no longer: into the store, uncommitted.
    MQLONG stored = MQRC_UNEXPECTED_ERROR;
    // If storing throws, only this last put is taken back and the exception goes on; the rest of
    // the unit of work stays open.
    try {
        stored =
            writing(store, [&] { return store.messages().storeHeldPuts(work, connection.epoch); });
    } catch (...) {
        work.unhold(); // the put did not happen
        throw;
    }
    // reason and not stored: the check may have given a warning that the caller should see.
    if (stored == MQRC_NONE)
        return reason;
    // The store refused the held puts, so the unit of work cannot be completed and is ended as a
    // whole. The caller gets MQRC_BACKED_OUT, or the broken connection if that was the cause.
    endUnitOfWork(connection, Outcome::BackOut);
    return stored == MQRC_CONNECTION_BROKEN ? stored : MQRC_BACKED_OUT;
}

// Ends the unit of work either way. Outcome::BackOut gives MQRC_NONE; a commit gives MQRC_NONE, or
// MQRC_BACKED_OUT whatever the reason for which it did not happen.
MQLONG QueueManager::endUnitOfWork(Connection& connection, Outcome outcome)
{
    Store& store = *connection.store;
    UnitOfWork& work = connection.work;
    MQLONG reason = MQRC_NONE;
    if (outcome == Outcome::Commit)
        reason = writing(store, [&] { return store.messages().commit(work, connection.epoch); });
    // Nothing of it was committed: its puts are removed, its gets given back. After a stop, the
    // stop backed it out.
    if (outcome == Outcome::BackOut || reason == MQRC_BACKED_OUT)
        writing(store, [&] {
            // After a failed commit this runs as well, while reason keeps MQRC_BACKED_OUT for the
            // caller.
            store.messages().backOut(work);
            return MQRC_NONE;
        });
    // Not reached when writing() throws: the unit of work then stays open on the connection.
    work.end();
    changed(); // waiting gets find what it made available
    return reason == MQRC_NONE ? MQRC_NONE : MQRC_BACKED_OUT;
}

MQLONG QueueManager::begin(MQHCONN hconn, const MQBO* options)
{
    auto lock = locked();
    Connection* connection = nullptr;
    if (MQLONG reason = find(hconn, connection))
        return reason;
    if (MQLONG reason = connection->store->catalog().checkRunning(connection->epoch))
        return reason;
    // A null pointer is accepted and means no options. Otherwise the identifier, the version and
    // the options are all checked, with one reason for them all.
    if (options && (std::memcmp(options->StrucId, MQBO_DEFAULT.StrucId, 4) != 0 ||
                    options->Version < MQBO_VERSION_1 || options->Version > MQBO_CURRENT_VERSION ||
                    options->Options != MQBO_NONE))
        return MQRC_BO_ERROR;
    // The same test as in commit(): work already under way must be ended before a new unit can
    // begin.
    if (connection->work.open())
        return MQRC_UOW_IN_PROGRESS;
    // A unit of work of this queue manager alone: no other resource manager takes part.
    connection->work.begin();
    // This is the answer on success, a warning, so callers must not take every reason but
    // MQRC_NONE for a failure.
    return MQRC_NO_EXTERNAL_PARTICIPANTS;
}

MQLONG QueueManager::commit(MQHCONN hconn)
{
    auto lock = locked();
    Connection* connection = nullptr;
    MQLONG reason = find(hconn, connection);
    if (reason == MQRC_NONE)
        reason = connection->store->catalog().checkRunning(connection->epoch);
    // connection is set here, because an unknown handle gives MQRC_HCONN_ERROR instead.
    if (reason == MQRC_CONNECTION_BROKEN) {
        // A stop backed its unit of work out: say so to whoever meant to commit it.
        const bool open = connection->work.open();
        // Ended, so that the loss is reported once: the next commit finds nothing open and gives
        // MQRC_CONNECTION_BROKEN.
        connection->work.end();
        return open ? MQRC_BACKED_OUT : reason;
    }
    if (reason)
        return reason;
    // With nothing open a commit succeeds without touching the store.
    return connection->work.open() ? endUnitOfWork(*connection, Outcome::Commit) : MQRC_NONE;
}

MQLONG QueueManager::messageHandles(MQHCONN hconn,
                                    const std::function<MQLONG(MessageHandles&)>& call)
{
    auto lock = locked();
    Connection* connection = nullptr;
    if (MQLONG reason = find(hconn, connection))
        return reason;
    // Runs under the mutex, so the function must not call back into a public method that locks.
    // The handles live in memory, which is why the running state is not asked: they still work
    // after a stop, but not once the store was dropped.
    return call(connection->messageHandles);
}

MQLONG QueueManager::backOut(MQHCONN hconn)
{
    auto lock = locked();
    Connection* connection = nullptr;
    MQLONG reason = find(hconn, connection);
    if (reason == MQRC_NONE)
        reason = connection->store->catalog().checkRunning(connection->epoch);
    // Unlike in commit(), the reason stays MQRC_CONNECTION_BROKEN: the caller wanted the work
    // backed out, and it is.
    if (reason == MQRC_CONNECTION_BROKEN)
        connection->work.end(); // backed out by the stop
    if (reason)
        return reason;
    return connection->work.open() ? endUnitOfWork(*connection, Outcome::BackOut) : MQRC_NONE;
}

MQLONG QueueManager::openOptions(MQHCONN hconn, MQHOBJ hobj, MQLONG& options)
{
    auto lock = locked();
    Connection* connection = nullptr;
    Object* object = nullptr;
    if (MQLONG reason = find(hconn, hobj, connection, object))
        return reason;
    if (!object->queueId)
        return MQRC_HOBJ_ERROR; // the queue manager object
    // The options include the implied ones added at the open, so they may hold more bits than the
    // caller gave.
    options = object->options;
    return MQRC_NONE;
}

MQLONG QueueManager::connectionState(MQHCONN hconn)
{
    auto lock = locked();
    Connection* connection = nullptr;
    if (MQLONG reason = find(hconn, connection))
        return reason;
    // Asked before the epoch, so a queue manager that is stopped now gives MQRC_Q_MGR_STOPPING.
    // One that was stopped and runs again is left to checkRunning().
    if (connection->store->catalog().status().stopped)
        return MQRC_Q_MGR_STOPPING;
    return connection->store->catalog().checkRunning(connection->epoch);
}

// The shared count of writes where the lock file maps it; elsewhere this process's changes and
// SQLite's data version, which the wait looks at again every few milliseconds.
MQLONG QueueManager::changeToken(MQHCONN hconn, std::uint64_t& token)
{
    auto lock = locked();
    Connection* connection = nullptr;
    if (MQLONG reason = find(hconn, connection))
        return reason;
    Store& store = *connection->store;
    std::optional<std::uint64_t> writes = store.lockFile().writes();
    // The token is good only for comparing with a later one. In the fallback either part changes
    // the sum: a change count of 12 and a data version of 3 give 15, and one more change of either
    // kind 16.
    token = writes ? *writes
                   : m_changeCount + static_cast<std::uint64_t>(store.connection().dataVersion());
    return MQRC_NONE;
}

// Waits until something may have changed and answers MQRC_NONE for a change and for a timeout
// alike. The caller has to look at its queues or take a new token, and call again.
MQLONG QueueManager::awaitChange(MQHCONN hconn, std::uint64_t seen,
                                 std::chrono::steady_clock::time_point deadline)
{
    auto lock = locked();
    Connection* connection = nullptr;
    if (MQLONG reason = find(hconn, connection))
        return reason;
    const auto now = std::chrono::steady_clock::now();
    // One second at most per call, even with a far deadline, so the caller comes back and find()
    // checks the connection and its store file regularly.
    const auto until = std::min(deadline, now + std::chrono::seconds(1));
    LockFile& file = connection->store->lockFile();
    // Without the shared count one short wait on m_changed is made, and the caller compares tokens
    // itself.
    if (!file.writes()) {
        m_changed.wait_until(lock, std::min(until, now + kWaitPoll));
        return MQRC_NONE;
    }
    if (until <= now)
        return MQRC_NONE;
    // Raised before the mutex is released. While it is above 0, dropStore() sets a store aside
    // instead of destroying it, and so file stays valid during the wait.
    ++m_awaiting;
    lock.unlock();
    // Rounded up: with 0.4 ms left a rounded-down wait would be 0 ms, and the caller would spin
    // until the deadline.
    file.waitForWrite(seen, std::chrono::ceil<std::chrono::milliseconds>(until - now));
    lock.lock();
    // The last thread to come back destroys the stores set aside meanwhile; an earlier one might
    // take away a file that another still waits on.
    if (--m_awaiting == 0)
        m_retiredStores.clear();
    return MQRC_NONE;
}

void QueueManager::wakeConsumers(MQHCONN hconn)
{
    auto lock = locked();
    Connection* connection = nullptr;
    // Two signals for the two ways of waiting: the lock file's count for waitForWrite(), and
    // changed() for those on the condition variable. The second is sent for a bad handle too.
    if (find(hconn, connection) == MQRC_NONE)
        connection->store->lockFile().noteWrite();
    changed();
}

MQLONG QueueManager::administer(const std::string& path,
                                const std::function<MQLONG(Store&)>& action)
{
    auto lock = locked();
    // Works on a path and not on a connection, so it opens the store if need be and does not ask
    // whether the queue manager is stopped.
    Store* store = storeFor(path);
    if (!store)
        return MQRC_Q_MGR_NOT_AVAILABLE;
    MQLONG reason = MQRC_NONE;
    // Every exception of the action is turned into a reason. The action runs under the mutex, so
    // it must work on the store it is given and not call a locking method.
    try {
        reason = writing(*store, [&] { return action(*store); });
    } catch (...) {
        reason = reasonForCurrentException();
    }
    changed();
    return reason;
}

Subscriptions QueueManager::subscriptionsOf(Connection& connection)
{
    Store* store = connection.store;
    // Made for one operation and not kept. The callback reads m_connections, so the object may be
    // used only while the mutex is held.
    return Subscriptions(*store, connection.epoch, [this, store](std::int64_t queueId) {
        return heldPutsTo(*store, queueId);
    });
}

MQLONG QueueManager::openTopic(Connection& connection, MQHCONN hconn, MQOD* od, MQLONG options,
                               MQHOBJ* hobj)
{
    // Called by open(), which holds the mutex and has checked the connection and od. General
    // mistakes are refused here first, with the same reasons as for a queue.
    if (MQLONG reason = checkOpenOptions(options))
        return reason;
    if (options & (kInputOptions | MQOO_BROWSE | MQOO_INQUIRE | MQOO_SAVE_ALL_CONTEXT))
        return MQRC_OPTION_NOT_VALID_FOR_TYPE; // a topic opens for publishing alone
    if (!isLocalQueueManager(nameIn(od->ObjectQMgrName)))
        return MQRC_UNKNOWN_OBJECT_Q_MGR;
    std::string topic;
    // The full topic string comes from the descriptor through the store; on refusal no object has
    // been made yet.
    if (MQLONG reason = writing(*connection.store, [&] {
            return subscriptionsOf(connection).topicToPublish(*od, topic);
        }))
        return reason;

    Object object;
    object.hconn = hconn;
    writePadded(object.name, nameIn(od->ObjectName));
    object.options = withImpliedOptions(options);
    // The string is what marks the object as a topic for put(). The queue id is left unset and no
    // queue lock is taken.
    object.topicString = topic;
    MQHOBJ handle = newHandle(m_objects, m_nextHobj);
    m_objects.emplace(handle, std::move(object));
    *hobj = handle;
    writeOpenOutputs(od, nameIn(od->ObjectName), kName, MQOT_TOPIC);
    Subscriptions::writeResolvedTopic(*od, topic);
    return MQRC_NONE;
}

MQLONG QueueManager::publish(Connection& connection, const Object& topic, MQMD stored, MQMD& md,
                             MQPMO& pmo, std::string_view data, std::string_view properties)
{
    // held counts the copies that this publication has put into the unit of work, so that a later
    // refusal knows whether there is something to undo.
    Store& store = *connection.store;
    int held = 0;
    // A copy refused after others were held would leave them to be committed alone.
    auto inUnitOfWork = [&](const Subscriptions::Copy& copy) {
        PutRequest request;
        request.epoch = connection.epoch;
        request.md = copy.md;
        // The request only points at the copy's data; putInUnitOfWork() makes its own copy of it
        // before it returns.
        request.data = copy.data.data();
        request.length = static_cast<MQLONG>(copy.data.size());
        request.properties = copy.properties;
        request.held = heldPutsTo(store, copy.queueId);
        MQLONG reason = putInUnitOfWork(connection, copy.queueId, request);
        if (succeeded(reason)) {
            ++held;
            return reason;
        }
        // Returned as it is when no copy was held, as nothing has to be undone, or when the unit
        // of work has already been ended or lost.
        if (held == 0 || reason == MQRC_BACKED_OUT || reason == MQRC_CONNECTION_BROKEN)
            return reason;
        // The whole unit of work goes, earlier work of the caller included. With three subscribers
        // and the second copy refused, held is 1, and the first copy must not be committed alone.
        endUnitOfWork(connection, Outcome::BackOut);
        return MQRC_BACKED_OUT;
    };
    MQLONG copies = 0;
    // inUnitOfWork is handed over with the put options for copies that belong to the unit of work;
    // copies receives their number for the caller's KnownDestCount.
    MQLONG reason = writing(store, [&] {
        return subscriptionsOf(connection)
            .publish(topic.topicString, stored, data, properties, pmo.Options, inUnitOfWork,
                     copies);
    });
    if (!succeeded(reason))
        return reason;
    returnPutFields(stored, md);
    // Blank, because a publication has no single queue to name.
    writePadded(pmo.ResolvedQName, {});
    writePadded(pmo.ResolvedQMgrName, kName);
    pmo.KnownDestCount = copies;
    pmo.UnknownDestCount = 0;
    pmo.InvalidDestCount = 0;
    changed();
    return reason;
}

MQLONG QueueManager::openManagedQueue(MQHCONN hconn, Connection& connection,
                                      const std::string& name, MQHOBJ* hobj)
{
    std::optional<std::int64_t> queueId = connection.store->catalog().queueId(name);
    if (!queueId)
        return MQRC_UNKNOWN_OBJECT_NAME;
    Object object;
    object.hconn = hconn;
    object.queueId = *queueId;
    writePadded(object.name, name);
    // Set here and not asked for by the caller: the handle can get, browse and inquire, but not
    // put, as MQOO_OUTPUT is missing.
    object.options = MQOO_INPUT_AS_Q_DEF | MQOO_BROWSE | MQOO_INQUIRE;
    // Shared, so that other handles can be opened for input on the same queue; one held
    // exclusively elsewhere makes this fail.
    if (!object.inputLock.acquire(connection.store->lockFile(), *queueId, ByteLock::Mode::Shared))
        return MQRC_OBJECT_IN_USE;
    MQHOBJ handle = newHandle(m_objects, m_nextHobj);
    m_objects.emplace(handle, std::move(object));
    *hobj = handle;
    return MQRC_NONE;
}

MQLONG QueueManager::endSubscription(Connection& connection, const Object& subscription,
                                     MQLONG options)
{
    // Keep and remove exclude each other. The equality test is enough, as other bits were refused
    // just before it. Neither of them, MQCO_NONE, is accepted.
    if ((options & ~(MQCO_KEEP_SUB | MQCO_REMOVE_SUB)) ||
        options == (MQCO_KEEP_SUB | MQCO_REMOVE_SUB))
        return MQRC_OPTIONS_ERROR;
    Store& store = *connection.store;
    return writing(store, [&] {
        // Ends the subscription in the store only; erasing the object and its lock is left to the
        // caller.
        subscriptionsOf(connection).close(subscription.subscriptionId, options);
        return MQRC_NONE;
    });
}

MQLONG QueueManager::subscribe(MQHCONN hconn, MQSD* sd, MQHOBJ* hobj, MQHOBJ* hsub)
{
    auto lock = locked();
    Connection* connection = nullptr;
    if (MQLONG reason = find(hconn, connection))
        return reason;
    Store& store = *connection->store;
    if (MQLONG reason = store.catalog().checkRunning(connection->epoch))
        return reason;
    if (!hobj || !hsub)
        return MQRC_HOBJ_ERROR;
    SubscriptionRequest request;
    if (MQLONG reason = request.read(sd))
        return reason;
    // The queue of the caller's handle, unless the queue manager manages one.
    std::string destination;
    // hobj is an input here: the queue to deliver to. With MQHO_NONE the destination stays empty,
    // and subscribe() has to deal with that.
    if (!request.managed() && *hobj != MQHO_NONE) {
        auto queue = m_objects.find(*hobj);
        // The handle must be this connection's and a queue's; a topic, a subscription and the
        // queue manager object have id 0.
        if (queue == m_objects.end() || queue->second.hconn != hconn || !queue->second.queueId)
            return MQRC_HOBJ_ERROR;
        destination = nameIn(queue->second.name);
    }
    Subscriptions::Opened opened;
    MQLONG reason = writing(store, [&] {
        return subscriptionsOf(*connection).subscribe(request, destination, opened);
    });
    if (!succeeded(reason))
        return reason;
    Object object;
    object.hconn = hconn;
    object.subscriptionId = opened.subscription.id;
    // The lock that came with the subscription now lives as long as its handle does; closing or
    // disconnecting gives it up.
    object.inputLock = std::move(opened.lock);
    MQHOBJ handle = newHandle(m_objects, m_nextHobj);
    // A reference into the map, which stays valid when openManagedQueue() adds another object.
    const Object& made = m_objects.emplace(handle, std::move(object)).first->second;
    if (request.managed()) {
        if (MQLONG refused =
                openManagedQueue(hconn, *connection, opened.subscription.queueName, hobj)) {
            // Undoes the subscribe: one made by this call is removed, one that existed before is
            // only closed. This must come before the erase, since made refers to the object erased
            // there.
            endSubscription(*connection, made, opened.created ? MQCO_REMOVE_SUB : MQCO_NONE);
            m_objects.erase(handle);
            return refused;
        }
    }
    *hsub = handle;
    // The outputs are written when nothing can be refused any more, so a failed call leaves the
    // caller's descriptor unfilled.
    SubscriptionRequest::writeOutputs(sd, opened.subscription);
    changed();
    return reason;
}

MQLONG QueueManager::requestPublications(MQHCONN hconn, MQHOBJ hsub, MQLONG action, MQSRO* sro)
{
    auto lock = locked();
    Connection* connection = nullptr;
    Object* object = nullptr;
    if (MQLONG reason = find(hconn, hsub, connection, object))
        return reason;
    if (MQLONG reason = connection->store->catalog().checkRunning(connection->epoch))
        return reason;
    // Only a subscription handle has this id; queue and topic handles are refused.
    if (!object->subscriptionId)
        return MQRC_HOBJ_ERROR;
    // A null sro is accepted: then there are no options to check and no count to return.
    if (sro && (std::memcmp(sro->StrucId, MQSRO_DEFAULT.StrucId, 4) != 0 ||
                sro->Version != MQSRO_VERSION_1))
        return MQRC_SRO_ERROR;
    if (sro && (sro->Options & ~MQSRO_FAIL_IF_QUIESCING))
        return MQRC_OPTIONS_ERROR;
    if (action != MQSR_ACTION_PUBLICATION)
        return MQRC_OPTIONS_ERROR;
    MQLONG sent = 0;
    MQLONG reason = writing(*connection->store, [&] {
        return subscriptionsOf(*connection).requestPublications(object->subscriptionId, sent);
    });
    // Written whatever the reason, so after a refusal it shows how many were counted up to then, 0
    // if none.
    if (sro)
        sro->NumPubs = sent;
    changed();
    return reason;
}

} // namespace qmgr
