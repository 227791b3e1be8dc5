// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "mq/MqiDefinitions.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qmgr {

class StoreConnection;

struct TopicInfo {
    std::string name; // the topic object's
    std::string topicString;
};

// A subscription as the store keeps it.
struct SubscriptionInfo {
    std::int64_t id = 0;
    std::string name; // SubName; empty: none (a non-durable subscription only)
    std::string topicString;
    // The MQSO_ options it keeps: MQSO_DURABLE, MQSO_MANAGED, MQSO_WILDCARD_CHAR,
    // MQSO_SET_CORREL_ID, MQSO_SET_IDENTITY_CONTEXT, MQSO_PUBLICATIONS_ON_REQUEST.
    mq::MQLONG options = 0;
    std::string queueName; // where its publications go
    std::string correlId = std::string(mq::MQ_CORREL_ID_LENGTH, '\0');
    mq::MQLONG pubPriority = mq::MQPRI_PRIORITY_AS_PUBLISHED;
    std::string accountingToken = std::string(mq::MQ_ACCOUNTING_TOKEN_LENGTH, '\0');
    std::string applIdentityData = std::string(mq::MQ_APPL_IDENTITY_DATA_LENGTH, ' ');
    std::string userData;

    bool durable() const { return options & mq::MQSO_DURABLE; }
    bool managed() const { return options & mq::MQSO_MANAGED; }
};

// The last publication kept for a topic string (MQPMO_RETAIN).
struct RetainedPublication {
    std::string topicString;
    mq::MQMD md = mq::MQMD_DEFAULT; // as the publisher's put stored it
    std::string data;
};

// The topic objects, subscriptions and retained publications of a store, with their SQL. Each
// call runs in the transaction open on the connection, or as a statement of its own.
class StoreTopics {
public:
    // The tables, made with every new store and added to stores of the second format.
    static const char* const kTables;

    explicit StoreTopics(StoreConnection& connection);

    // MQRC_OBJECT_ALREADY_EXISTS, MQRC_UNKNOWN_OBJECT_NAME.
    mq::MQLONG defineTopic(std::string_view name, std::string_view topicString);
    mq::MQLONG deleteTopic(std::string_view name);
    std::optional<std::string> topicString(std::string_view name);
    std::vector<TopicInfo> topics();

    // Gives the subscription its id. MQRC_SUB_ALREADY_EXISTS when its name is taken.
    mq::MQLONG insert(SubscriptionInfo& subscription);
    void update(const SubscriptionInfo& subscription);
    void remove(std::int64_t id);
    std::optional<SubscriptionInfo> subscription(std::int64_t id);
    std::optional<SubscriptionInfo> subscriptionNamed(std::string_view name);
    // Every subscription, by id.
    std::vector<SubscriptionInfo> subscriptions();

    // Keeps the publication as the topic string's retained one, in place of the one before.
    void retain(const RetainedPublication& publication);
    std::vector<RetainedPublication> retained();

private:
    StoreConnection& m_connection;
};

} // namespace qmgr
