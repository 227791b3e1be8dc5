#pragma once

#include "mq/MqiDefinitions.h"
#include "qmgr/Statement.h"

#include <cstdint>

namespace qmgr {

class StoreCatalog;
class StoreConnection;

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
};

struct GetResult {
    mq::MQMD md = mq::MQMD_DEFAULT;
    mq::MQLONG dataLength = 0;
    Cursor position; // the message returned
};

// The messages of a store, with their SQL: MQPUT's and MQGET's work on the queues' messages and
// depths, and the removal of a queue's messages. A put or get of a persistent message is a
// durable write (see Transaction).
class StoreMessages {
public:
    StoreMessages(StoreConnection& connection, StoreCatalog& catalog);

    // Each checks first that the queue manager still runs for the request's epoch, and returns
    // the call's reason code.
    mq::MQLONG put(std::int64_t queueId, PutRequest& request);
    mq::MQLONG get(std::int64_t queueId, const GetRequest& request, GetResult& result);

    // Inside a write transaction: removes every message of the queue, leaving its depth alone,
    // and returns how many there were. Their ids are never given again.
    std::int64_t removeAll(std::int64_t queueId);

private:
    StoreConnection& m_connection;
    StoreCatalog& m_catalog;
    Statement m_claimSlot;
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
    Statement m_keepLastMessageId;
    Statement m_releaseSlot;
    Statement m_keepHighestMessageId;
    Statement m_deleteMessages;
};

} // namespace qmgr
