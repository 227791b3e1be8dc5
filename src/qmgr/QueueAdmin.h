// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "mq/MqiDefinitions.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qmgr {

struct QueueAttributes {
    // The largest MaxQDepth and MaxMsgLength a queue can be given.
    static constexpr mq::MQLONG kLargestMaxQDepth = 999999999;
    static constexpr mq::MQLONG kLargestMaxMsgLength = 104857600; // 100 MB
    static constexpr mq::MQLONG kLargestBackoutThreshold = 999999999;

    mq::MQLONG maxQDepth = 5000;
    mq::MQLONG maxMsgLength = 4194304;
    mq::MQLONG inhibitPut = mq::MQQA_PUT_ALLOWED;
    mq::MQLONG inhibitGet = mq::MQQA_GET_ALLOWED;
    mq::MQLONG defPriority = 0;
    mq::MQLONG defPersistence = mq::MQPER_NOT_PERSISTENT;
    // Stored and answered, and settable by MQSET; no trigger monitor acts on them.
    mq::MQLONG triggerControl = mq::MQTC_OFF;
    mq::MQLONG triggerType = mq::MQTT_FIRST;
    mq::MQLONG triggerDepth = 1;
    mq::MQLONG triggerMsgPriority = 0;
    std::string triggerData; // at most MQ_TRIGGER_DATA_LENGTH, without the blank padding
    // BackoutThreshold (0: none) and BackoutRequeueQName, for the applications that use them.
    mq::MQLONG backoutThreshold = 0;
    std::string backoutRequeueQName;
};

struct QueueInfo {
    std::string name; // without the blank padding
    QueueAttributes attributes;
    // The MQI's current depth: the available messages and those put in units of work and not
    // yet committed (once their unit of work has written them to the store).
    std::int64_t depth = 0;
    // Held by units of work: put and not yet committed (counted in depth), got and not yet
    // committed (not counted).
    std::int64_t uncommittedPuts = 0;
    std::int64_t uncommittedGets = 0;
    // The local time the queue was defined: "yyyy-mm-dd" and "hh.mm.ss".
    std::string creationDate;
    std::string creationTime;
    // The handles of every process open on the queue for input and for output; counted only by
    // QueueAdmin::queueStatus and by MQINQ when asked for them.
    std::int64_t openInputCount = 0;
    std::int64_t openOutputCount = 0;
};

// The queue manager's own attributes.
struct QueueManagerInfo {
    bool stopped = false;
    mq::MQLONG maxUncommittedMsgs = 0;
    std::string deadLetterQName; // empty unless set
    std::string identifier;      // made once for the store
};

// Administration of the embedded queue manager: what an operator does with twinfeed-qm, and what
// tests use to set the scene. Each call returns MQRC_NONE or the reason it was refused
// (MQRC_UNKNOWN_OBJECT_NAME for a queue that is not defined, MQRC_Q_MGR_NOT_AVAILABLE when the
// store cannot be opened, ...).
class QueueAdmin {
public:
    // An empty path means the store that MQCONN would use.
    explicit QueueAdmin(std::string storePath = {});

    const std::string& storePath() const { return m_storePath; }

    mq::MQLONG defineQueue(const std::string& name, const QueueAttributes& attributes = {});
    mq::MQLONG alterQueue(const std::string& name, const QueueAttributes& attributes);
    // Refused with MQRC_Q_NOT_EMPTY while the queue holds messages, unless purge is set, and
    // while units of work hold messages of it.
    mq::MQLONG deleteQueue(const std::string& name, bool purge);
    mq::MQLONG queueInfo(const std::string& name, QueueInfo& info);
    // As queueInfo, with the counts of open handles.
    mq::MQLONG queueStatus(const std::string& name, QueueInfo& info);
    mq::MQLONG listQueues(std::vector<QueueInfo>& queues);
    // Removes every message; the number removed goes to `removed`. Refused with
    // MQRC_OBJECT_IN_USE while units of work hold messages of the queue.
    mq::MQLONG clearQueue(const std::string& name, std::int64_t& removed);
    // While stopped, MQCONN fails with MQRC_Q_MGR_NOT_AVAILABLE and calls on existing connections
    // with MQRC_CONNECTION_BROKEN. Stopping backs out every unit of work.
    mq::MQLONG stopQueueManager();
    mq::MQLONG startQueueManager();
    mq::MQLONG queueManagerInfo(QueueManagerInfo& info);
    // MaxUncommittedMsgs, from 1 to 999999999: the most messages one unit of work holds.
    mq::MQLONG setMaxUncommittedMsgs(mq::MQLONG limit);
    static constexpr mq::MQLONG kLargestMaxUncommittedMsgs = 999999999;
    // The name MQINQ answers for MQCA_DEAD_LETTER_Q_NAME; empty for none. Only the name is kept:
    // nothing puts to it.
    mq::MQLONG setDeadLetterQName(const std::string& name);

private:
    std::string m_storePath;
};

} // namespace qmgr
