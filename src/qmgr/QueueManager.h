// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "mq/MqiDefinitions.h"
#include "qmgr/ByteLock.h"
#include "qmgr/MessageHandles.h"
#include "qmgr/OpenHandleLocks.h"
#include "qmgr/StoreMessages.h"
#include "qmgr/UnitOfWork.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace qmgr {

struct InquiredObject;
class QueueSettings;
class Store;
class Subscriptions;

// The embedded queue manager of this process: its connections and open objects, and one Store
// per store file, kept open for the life of the process so that connecting again costs almost
// nothing. One mutex guards all of it; a waiting MQGET releases it while it waits.
//
// Its name is "TWINFEED". A thread's MQCONN makes a connection, usable from any thread; while the
// connection it made to the same store is open and unbroken, the thread's next MQCONN returns that
// handle again with MQCC_WARNING and MQRC_ALREADY_CONNECTED (so one MQDISC ends it). Handles do
// not cross fork(): in the process it makes, every inherited handle is unknown (MQRC_HCONN_ERROR,
// MQRC_HOBJ_ERROR), the parent's store connections, locks and files are left to the parent, and a
// new MQCONN opens the store anew. Structures of every version that StructureVersions.h reads; the
// relay uses version 1. The queue manager object (MQOT_Q_MGR) opens for MQINQ; a queue also for
// MQSET.
//
// Units of work: each connection has one (UnitOfWork), which gets and puts with MQGMO_SYNCPOINT,
// MQGMO_SYNCPOINT_IF_PERSISTENT (for a persistent message) or MQPMO_SYNCPOINT join; MQCMIT,
// MQBACK and MQDISC (which commits) end it. Its messages are unavailable to every other
// connection until the commit, and it holds no lock of the store between calls. A process that
// ends without MQDISC, or is killed, leaves its units of work to be backed out by the next
// process that uses a queue of the store.
//
// Context: an input handle opened with MQOO_SAVE_ALL_CONTEXT keeps the context of the last
// message it got; the put options pass it, set the caller's, or give none. Any connection may.
//
// Publish/subscribe (Subscriptions): a topic opens for output, and a put to it is a publication,
// copied to the queue of every matching subscription, in the publisher's unit of work with
// MQPMO_SYNCPOINT; MQSUB gives a subscription handle, which MQSUBRQ and MQCLOSE take.
// Message handles: each connection has its own (MessageHandles), whose properties a put gives its
// message and a get receives; a put that passes context passes the properties of the message too.
//
// Each method returns the reason code of the call and may throw; EmbeddedMqi turns exceptions
// into reason codes.
class QueueManager {
public:
    static constexpr char kName[] = "TWINFEED";
    // The queue manager's CCSID, given to messages put with MQCCSI_Q_MGR: ISO 8859-1, in which
    // every byte is a character, as the single-byte text the messages carry.
    static constexpr mq::MQLONG kCodedCharSetId = 819;

    static QueueManager& instance();

    mq::MQLONG connect(const mq::MQCHAR* qMgrName, mq::MQHCONN* hconn);
    mq::MQLONG open(mq::MQHCONN hconn, mq::MQOD* od, mq::MQLONG options, mq::MQHOBJ* hobj);
    mq::MQLONG get(mq::MQHCONN hconn, mq::MQHOBJ hobj, mq::MQMD* md, mq::MQGMO* gmo,
                   mq::MQLONG bufferLength, void* buffer, mq::MQLONG* dataLength);
    mq::MQLONG put(mq::MQHCONN hconn, mq::MQHOBJ hobj, mq::MQMD* md, mq::MQPMO* pmo,
                   mq::MQLONG bufferLength, const void* buffer);
    mq::MQLONG close(mq::MQHCONN hconn, mq::MQHOBJ* hobj, mq::MQLONG options);
    // MQINQ's object: a handle opened with MQOO_INQUIRE.
    mq::MQLONG inquire(mq::MQHCONN hconn, mq::MQHOBJ hobj, InquiredObject& inquired);
    // MQSET on a handle opened with MQOO_SET: the settings into its queue, for every process.
    mq::MQLONG set(mq::MQHCONN hconn, mq::MQHOBJ hobj, const QueueSettings& settings);
    mq::MQLONG disconnect(mq::MQHCONN* hconn);
    // MQBEGIN (options may be nullptr), MQCMIT and MQBACK.
    mq::MQLONG begin(mq::MQHCONN hconn, const mq::MQBO* options);
    mq::MQLONG commit(mq::MQHCONN hconn);
    mq::MQLONG backOut(mq::MQHCONN hconn);
    // MQSUB, and MQSUBRQ (sro may be nullptr).
    mq::MQLONG subscribe(mq::MQHCONN hconn, mq::MQSD* sd, mq::MQHOBJ* hobj, mq::MQHOBJ* hsub);
    mq::MQLONG requestPublications(mq::MQHCONN hconn, mq::MQHOBJ hsub, mq::MQLONG action,
                                   mq::MQSRO* sro);

    // For asynchronous consumers (AsyncConsumers). The open options of a queue's handle, with the
    // options they imply.
    mq::MQLONG openOptions(mq::MQHCONN hconn, mq::MQHOBJ hobj, mq::MQLONG& options);
    // MQRC_NONE while the connection's queue manager runs, MQRC_Q_MGR_STOPPING once it was
    // stopped, MQRC_CONNECTION_BROKEN when it was started anew or the store was dropped.
    mq::MQLONG connectionState(mq::MQHCONN hconn);
    // A token that changes with each write to the connection's store, by any process, and with
    // wakeConsumers; awaitChange sleeps until it is no longer seen, or until the deadline (a
    // second at most, so that a dropped store is noticed), and may return early.
    mq::MQLONG changeToken(mq::MQHCONN hconn, std::uint64_t& token);
    mq::MQLONG awaitChange(mq::MQHCONN hconn, std::uint64_t seen,
                           std::chrono::steady_clock::time_point deadline);
    void wakeConsumers(mq::MQHCONN hconn);
    // A message-handle call (MQCRTMH, MQDLTMH, MQSETMP, MQINQMP, MQDLTMP) on the connection's
    // handles.
    mq::MQLONG messageHandles(mq::MQHCONN hconn,
                              const std::function<mq::MQLONG(MessageHandles&)>& call);

    // Runs an administrative action on the store at path (opened when needed) and wakes waiting
    // gets so that they see its effect. MQRC_Q_MGR_NOT_AVAILABLE when the store cannot be opened.
    mq::MQLONG administer(const std::string& path, const std::function<mq::MQLONG(Store&)>& action);

    // Why the store could not be opened by the last MQCONN or administrative action that tried
    // (read-only, no space, folder missing, not a store, damaged); empty when it could. The MQI
    // has only MQRC_Q_MGR_NOT_AVAILABLE for all of them.
    std::string storeProblem();
    // By default the queue manager writes a new problem to standard error itself, once: its
    // callers (the relay's engine among them) know nothing of it. A caller that reports the
    // problem with the reason code turns that off.
    void reportStoreProblems(bool toStandardError);

    ~QueueManager();
    QueueManager(const QueueManager&) = delete;
    QueueManager& operator=(const QueueManager&) = delete;

private:
    struct Connection {
        Store* store = nullptr; // nullptr: broken, as its store was dropped
        std::int64_t epoch = 0;
        UnitOfWork work;
        MessageHandles messageHandles;
    };
    struct Object {
        mq::MQHCONN hconn = 0;
        std::int64_t queueId = 0;                   // 0: the queue manager object
        mq::MQCHAR name[mq::MQ_Q_NAME_LENGTH] = {}; // blank-padded
        mq::MQLONG options = 0;                     // with the options they imply
        Cursor cursor;
        ByteLock inputLock;        // of a subscription handle: its subscription's (Subscriptions)
        OpenHandleLocks openLocks; // counted by MQINQ and twinfeed-qm status
        // With MQOO_SAVE_ALL_CONTEXT: the descriptor of the last message got, until a browse.
        std::optional<mq::MQMD> savedContext;
        std::string topicString;         // of a topic opened for output: where its puts publish
        std::int64_t subscriptionId = 0; // of a subscription handle
        std::string savedProperties;     // that message's, encoded
    };

    // What a store problem is about: opening the store, or writing to it once open.
    enum class ProblemKind { Opening, Writing };

    QueueManager();
    // The mutex, locked; in a process made by fork(), what it inherited is left first.
    std::unique_lock<std::mutex> locked();
    // Around fork() (pthread_atfork): no call is inside the store while the process forks.
    void prepareFork();
    void forkEndedInParent();
    void forkEndedInChild();
    // Forgets the handles and stores inherited from the parent process, leaving the parent's
    // locks and files as they are.
    void leaveInherited();
    // Runs a call on the store that may write to it, noting a failure for a lasting cause (as
    // a store problem) and a write that succeeds after one.
    template <class Call> mq::MQLONG writing(Store& store, Call call);
    // The store at path, opened anew when it is not open or its file was replaced or deleted.
    Store* storeFor(const std::string& path);
    // Stops using a store whose file was replaced or deleted.
    void dropStore(Store& store);
    // The handles' connection and object, or MQRC_HCONN_ERROR / MQRC_HOBJ_ERROR.
    // MQRC_CONNECTION_BROKEN, with the connection found, when its store was dropped.
    mq::MQLONG find(mq::MQHCONN hconn, Connection*& connection);
    mq::MQLONG find(mq::MQHCONN hconn, mq::MQHOBJ hobj, Connection*& connection, Object*& object);
    // Waits, with the mutex released, for a put of this process or a commit of another one, then
    // finds the handles again, as they may have gone meanwhile. MQRC_NONE to look again;
    // MQRC_NO_MSG_AVAILABLE once the deadline has passed; find's reason when the handles are gone.
    mq::MQLONG waitForChange(std::unique_lock<std::mutex>& lock,
                             std::chrono::steady_clock::time_point deadline, mq::MQHCONN hconn,
                             mq::MQHOBJ hobj, Connection*& connection, Object*& object);
    template <class Handles> static mq::MQLONG newHandle(const Handles& handles, mq::MQLONG& next);
    // The context that a put with these options gives its message: the saved context of the
    // MQPMO's Context handle for the pass options (into passed, with its message's properties),
    // or the reason it cannot.
    mq::MQLONG checkContext(mq::MQHCONN hconn, const Object& object, const mq::MQPMO& pmo,
                            const mq::MQMD*& passed, const std::string*& passedProperties);
    // MQPUT in the connection's unit of work, which holds the message.
    mq::MQLONG putInUnitOfWork(Connection& connection, std::int64_t queueId, PutRequest& request);
    // The puts that this process's units of work hold for a queue of the store.
    std::int64_t heldPutsTo(const Store& store, std::int64_t queueId) const;
    // Ends the connection's unit of work: commits it (MQRC_BACKED_OUT when it is backed out
    // instead), or backs it out. Throws, leaving it open, when the store fails.
    enum class Outcome { Commit, BackOut };
    mq::MQLONG endUnitOfWork(Connection& connection, Outcome outcome);
    // Publish/subscribe: the subscriptions of the connection's store, a topic's MQOPEN, a put to
    // it (after the checks of every put; stored: the descriptor as the put gives it), a handle
    // for input from a managed subscription's queue, and the end of a subscription handle.
    Subscriptions subscriptionsOf(Connection& connection);
    mq::MQLONG openTopic(Connection& connection, mq::MQHCONN hconn, mq::MQOD* od,
                         mq::MQLONG options, mq::MQHOBJ* hobj);
    mq::MQLONG publish(Connection& connection, const Object& topic, mq::MQMD stored, mq::MQMD& md,
                       mq::MQPMO& pmo, std::string_view data, std::string_view properties);
    mq::MQLONG openManagedQueue(mq::MQHCONN hconn, Connection& connection, const std::string& name,
                                mq::MQHOBJ* hobj);
    mq::MQLONG endSubscription(Connection& connection, const Object& subscription,
                               mq::MQLONG options);
    void changed();
    void noteStoreProblem(const std::string& path, std::string problem,
                          ProblemKind kind = ProblemKind::Opening);

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::uint64_t m_changeCount = 0;
    std::map<std::string, std::unique_ptr<Store>> m_stores;
    // Dropped while a consumer waits on its lock file with the mutex released: kept until none
    // does.
    std::vector<std::unique_ptr<Store>> m_retiredStores;
    int m_awaiting = 0;
    std::set<std::string> m_openedStores; // every store path this process opened
    std::string m_storeProblem;
    std::string m_storeProblemPath;
    ProblemKind m_storeProblemKind = ProblemKind::Opening;
    bool m_reportStoreProblems = true;
    bool m_forked = false; // in a process made by fork(), with what the parent had
    std::unordered_map<mq::MQHCONN, Connection> m_connections;
    std::unordered_map<mq::MQHOBJ, Object> m_objects;
    // The connection each thread made by MQCONN, by the thread's token (see threadToken()).
    std::unordered_map<std::uint64_t, mq::MQHCONN> m_threadConnections;
    mq::MQLONG m_nextHconn = 1;
    mq::MQLONG m_nextHobj = 1;
};

} // namespace qmgr
