// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "mq/MqiDefinitions.h"
#include "qmgr/Statement.h"
#include "qmgr/StoreProperties.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qmgr {

class StoreCatalog;
class StoreConnection;
class StoreUnitsOfWork;
class UnitOfWork;

// A place in a queue's delivery order: messages are ordered by rank (MQPRI_MAX minus the queued
// priority), then by arrival (id). The default value lies before the first message.
struct Cursor {
    std::int64_t rank = -1;
    std::int64_t id = 0;
};

struct PutRequest {
    std::int64_t epoch = 0;         // the connection's: a stop since then breaks the call
    mq::MQMD md = mq::MQMD_DEFAULT; // in: the descriptor to store; out: as stored
    bool newMsgId = false;
    bool newCorrelId = false;
    const void* data = nullptr;
    mq::MQLONG length = 0;
    std::string_view properties; // encoded MessageProperties; empty: none
    // Puts that units of work of this process hold for the queue, not yet in the store: counted
    // against its MaxQDepth.
    std::int64_t held = 0;
};

struct GetRequest {
    std::int64_t epoch = 0; // the connection's: a stop since then breaks the call
    bool browse = false;
    Cursor after;                         // the first matching message after this one is taken
    const mq::MQBYTE* msgId = nullptr;    // nullptr: any
    const mq::MQBYTE* correlId = nullptr; // nullptr: any
    bool acceptTruncated = false;
    mq::MQLONG bufferLength = 0;
    void* buffer = nullptr;
    // Receives the message's encoded properties (empty: none); nullptr: not wanted.
    std::string* properties = nullptr;
    // A get in this unit of work (nullptr: outside any); with syncpointIfPersistent, only when
    // the message is persistent. No more than maxUncommittedMsgs messages in it.
    UnitOfWork* unitOfWork = nullptr;
    bool syncpointIfPersistent = false;
    mq::MQLONG maxUncommittedMsgs = 0;
};

struct GetResult {
    mq::MQMD md = mq::MQMD_DEFAULT;
    mq::MQLONG dataLength = 0;
    Cursor position;           // the message returned
    bool persistent = false;   // the message is
    bool inUnitOfWork = false; // taken by the request's unit of work, not removed
};

// What the body of a call returns when it found units of work whose owners are gone: they are
// backed out (StoreMessages::recovering), and it runs again.
inline constexpr mq::MQLONG kNeedsRecovery = -2;

// The messages of a store, with their SQL: MQPUT's and MQGET's work on the queues' messages and
// depths, the units of work's commit and backout, and the removal of a queue's messages. A put
// or get of a persistent message outside a unit of work, and the commit of a unit of work that
// holds one, are durable writes (see Transaction).
//
// A queue's depth (queues.depth) follows the MQI's rule: it counts the messages put in a unit
// of work and not yet committed, and leaves out those got in one and not yet committed. Every
// call that uses a queue first backs out the units of work whose owners are gone.
class StoreMessages {
public:
    StoreMessages(StoreConnection& connection, StoreCatalog& catalog, StoreUnitsOfWork& units);

    // Each checks first that the queue manager still runs for the request's epoch, and returns
    // the call's reason code.
    mq::MQLONG put(std::int64_t queueId, PutRequest& request);
    // MQPUT in a unit of work, that holds it: the put checked against the queue and its
    // descriptor completed, MsgId and CorrelId made as asked; nothing written.
    mq::MQLONG checkPut(std::int64_t queueId, PutRequest& request);
    mq::MQLONG get(std::int64_t queueId, const GetRequest& request, GetResult& result);

    // The unit of work's held puts into the store, uncommitted, in a write transaction of their
    // own; MQRC_BACKED_OUT when one of their queues is full or gone since the put.
    mq::MQLONG storeHeldPuts(UnitOfWork& work, std::int64_t epoch);
    // MQCMIT: every message of the unit of work at once: its held puts stored and made available
    // with those in the store, its gets removed. MQRC_BACKED_OUT when its held puts cannot be
    // stored (a queue full or gone since the put), MQRC_CONNECTION_BROKEN after a stop, the
    // unit of work left as it was; it must then be backed out.
    mq::MQLONG commit(UnitOfWork& work, std::int64_t epoch);
    // MQBACK: its puts removed, its gets made available again in their place, BackoutCount one
    // higher. The unit of work is not ended (see UnitOfWork::end).
    void backOut(UnitOfWork& work);
    // Inside a write transaction: backs out every unit of work (the queue manager stops).
    void backOutAll();

    // Backs out the units of work whose owners are gone, as every call that uses a queue does
    // first.
    void recoverAbandoned();

    // Inside a write transaction: removes every available message of the queue, leaving its
    // depth alone, and returns how many there were. Their ids are never given again.
    std::int64_t removeAll(std::int64_t queueId);

private:
    enum class Held { Puts, Gets };
    // What a put is checked against: everything outside a unit of work; the depth alone for the
    // held put of one, which was checked when it was made.
    enum class Checks { All, DepthOnly };

    // Whether the message's MsgId is kept as given or encoded in its id (generateId).
    enum class MsgIdKept { Given, InId };

    // Inside a write transaction: stores the request's message on the queue as message `id`
    // (nextMessageId(), or one above an id given in the same transaction), its depth one
    // higher, held by the unit of work of that id unless it is 0; its MsgId and CorrelId made
    // from its id in the store where the request asks. Returns the put's reason.
    mq::MQLONG insert(std::int64_t queueId, PutRequest& request, std::int64_t id,
                      std::int64_t unitOfWork, Checks checks);
    // Inside a write transaction: the put's place in the queue's depth, checked; its descriptor's
    // priority and persistence resolved from the queue's.
    mq::MQLONG claim(std::int64_t queueId, PutRequest& request, Checks checks);
    std::int64_t nextMessageId();
    void insertRow(std::int64_t id, std::int64_t queueId, const PutRequest& request,
                   MsgIdKept msgId, std::int64_t unitOfWork);
    // How insertHeld writes a unit of work's held puts: for those not yet in held_puts, their
    // ids and places in the depth there, uncommitted, their data left held (a get in the unit of
    // work); every held put as a message, uncommitted (past the bound of held data); every held
    // put as a message, committed (MQCMIT).
    enum class Stored { Rows, Data, Committed };
    // Inside a write transaction: the unit of work's held puts stored as asked, the ids that it
    // gave in held_puts in m_insertedHeld. MQRC_BACKED_OUT when they cannot be.
    mq::MQLONG insertHeld(const UnitOfWork& work, Stored stored);
    // Inside a write transaction: removes the messages that the unit of work put or got.
    void remove(std::int64_t unitOfWork, Held held);
    void backOut(std::int64_t unitOfWork);
    // Runs call (returning a reason) again after backing out the units of work whose owners
    // are gone, as long as it returns kNeedsRecovery: its body returns that when
    // StoreUnitsOfWork::foundAbandoned() finds some.
    template <class Call> mq::MQLONG recovering(Call call)
    {
        for (;;) {
            mq::MQLONG reason = call();
            if (reason != kNeedsRecovery)
                return reason;
            backOutAbandoned();
        }
    }
    void backOutAbandoned();
    // Runs a write (returning a reason) that may enter the unit of work in the store (none:
    // nullptr): on failure its entry is forgotten.
    template <class Write> mq::MQLONG entering(UnitOfWork* work, Write write);
    // A MsgId for a put in a unit of work, made before the message has its id in the store.
    void makeHeldId(mq::MQBYTE (&id)[mq::MQ_MSG_ID_LENGTH]);

    StoreConnection& m_connection;
    StoreCatalog& m_catalog;
    StoreUnitsOfWork& m_units;
    StoreProperties m_properties;
    Statement m_claimSlot;
    Statement m_queueForPut;
    Statement m_nextMessageId;
    Statement m_insertMessage;
    Statement m_inhibitGet;
    Statement m_firstMessage;
    Statement m_nextMessage;
    Statement m_firstMessageByGivenMsgId;
    Statement m_nextMessageByGivenMsgId;
    Statement m_messageByMadeMsgId;
    Statement m_takeWriteLock;
    Statement m_deleteMessage;
    Statement m_takeMessage;
    Statement m_keepLastMessageId;
    Statement m_releaseSlot;
    Statement m_highestHeld;
    Statement m_deleteHeld;
    Statement m_makeAvailable;
    Statement m_holdPut;
    Statement m_highestHeldPut;
    Statement m_deleteHeldPuts;
    Statement m_backOutDepths;
    Statement m_restoreTaken;
    Statement m_keepHighestMessageId;
    Statement m_deleteMessages;
    std::uint64_t m_nextHeldId = 0;
    std::vector<std::int64_t> m_insertedHeld;
};

} // namespace qmgr
