// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "mq/MqiDefinitions.h"
#include "qmgr/QueueAdmin.h"
#include "qmgr/Statement.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

namespace qmgr {

class StoreCatalog;
class StoreConnection;
class StoreMessages;

// The queue definitions of a store, with their SQL: what QueueAdmin does to them, and the
// queues read with their attributes and depth. A change of definitions is counted in the
// catalog, so that every process reads its catalog again.
class StoreQueues {
public:
    StoreQueues(StoreConnection& connection, StoreCatalog& catalog, StoreMessages& messages);

    // The queue of that name with its id, if it is defined; without the counts of messages held
    // by units of work, which countHeld adds.
    std::optional<QueueInfo> find(std::string_view name, std::int64_t* id = nullptr);
    void countHeld(std::int64_t id, QueueInfo& info);
    // Every queue, by name, with its counts of held messages.
    std::vector<QueueInfo> all();

    mq::MQLONG define(std::string_view name, const QueueAttributes& attributes);
    mq::MQLONG alter(std::string_view name, const QueueAttributes& attributes);
    // Reads the queue's attributes, lets change alter them (or refuse, with its reason) and
    // writes them, in one transaction: MQSET's change of some attributes keeps the others.
    mq::MQLONG update(std::string_view name,
                      const std::function<mq::MQLONG(QueueAttributes&)>& change);
    // MQRC_Q_NOT_EMPTY while the queue holds messages, unless purge is set, and while units of
    // work hold messages of it.
    mq::MQLONG remove(std::string_view name, bool purge);
    // Removes every message; the number removed goes to `removed`. MQRC_OBJECT_IN_USE while
    // units of work hold messages of the queue.
    mq::MQLONG clear(std::string_view name, std::int64_t& removed);

private:
    StoreConnection& m_connection;
    StoreCatalog& m_catalog;
    StoreMessages& m_messages;
    Statement m_queueByName;
    Statement m_allQueues;
    Statement m_defineQueue;
    Statement m_alterQueue;
    Statement m_deleteQueue;
    Statement m_resetDepth;
    Statement m_heldCounts;
};

} // namespace qmgr
