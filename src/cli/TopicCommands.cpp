// SPDX-License-Identifier: Apache-2.0
#include "cli/TopicCommands.h"

#include "cli/CommandLine.h"
#include "cli/QueueConnection.h"
#include "mq/MqiDefinitions.h"
#include "qmgr/QueueManager.h"
#include "qmgr/Store.h"
#include "qmgr/StoreCatalog.h"
#include "qmgr/StoreConnection.h"
#include "qmgr/StorePath.h"
#include "qmgr/StoreTopics.h"
#include "qmgr/Subscriptions.h"
#include "qmgr/TopicString.h"
#include "qmgr/Transaction.h"

#include <cstdio>
#include <functional>
#include <vector>

using namespace mq;

namespace cli {

namespace {

void writeLine(const std::string& text)
{
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fputc('\n', stdout);
}

// Runs an action on the store that MQCONN would use.
void administer(const std::function<MQLONG(qmgr::Store&)>& action)
{
    // Any reason but MQRC_NONE leaves here as Refused, so the list commands print nothing unless
    // their action succeeded.
    require(qmgr::QueueManager::instance().administer(qmgr::resolveStorePath(), action));
}

qmgr::Subscriptions subscriptionsOf(qmgr::Store& store)
{
    // Reads the epoch from the store's catalog, so it has to be called inside an administer
    // action, where the store is at hand. The callback passed ignores its argument and returns 0.
    return qmgr::Subscriptions(store, store.catalog().status().epoch,
                               [](std::int64_t) { return std::int64_t{0}; });
}

const std::string& topicName(const CommandLine& line)
{
    const std::string& name = line.arguments()[0];
    // Checked before the store is touched, so a bad name ends as a usage error (exit code 2) and
    // not as the queue manager's refusal (exit code 1).
    if (name.empty() || name.size() > MQ_TOPIC_NAME_LENGTH)
        throw UsageError{line.command(), "a topic object's name has 1 to " +
                                             std::to_string(MQ_TOPIC_NAME_LENGTH) + " characters"};
    return name;
}

const char* yesNo(bool value)
{
    return value ? "yes" : "no";
}

} // namespace

bool isTopicCommand(const std::string& command)
{
    // Keep this list and the branches of runTopicCommand in step: a command named here without a
    // branch there would do nothing and still exit with 0.
    return command == "define-topic" || command == "delete-topic" || command == "list-topics" ||
           command == "list-subs" || command == "delete-sub";
}

void runTopicCommand(const CommandLine& line)
{
    const std::string& command = line.command();
    if (command == "define-topic") {
        const std::string& name = topicName(line);
        const std::string& topic = line.arguments()[1];
        // The topic string is also checked ahead of administer. A topic object names one topic to
        // publish to, so "news/sport" passes while "news/#" is refused.
        if (topic.size() > static_cast<std::size_t>(MQ_TOPIC_STR_LENGTH) ||
            !qmgr::isPublishableTopic(topic))
            throw UsageError{command, "a topic string is not empty, has at most " +
                                          std::to_string(MQ_TOPIC_STR_LENGTH) +
                                          " characters and no level # or +"};
        administer([&](qmgr::Store& store) {
            return qmgr::StoreTopics(store.connection()).defineTopic(name, topic);
        });
    } else if (command == "delete-topic") {
        const std::string& name = topicName(line);
        administer([&](qmgr::Store& store) {
            return qmgr::StoreTopics(store.connection()).deleteTopic(name);
        });
    } else if (command == "list-topics") {
        std::vector<qmgr::TopicInfo> topics;
        administer([&](qmgr::Store& store) {
            // The rows are gathered in one read transaction and printed only after administer has
            // returned, so slow output does not prolong the transaction.
            return qmgr::inReadTransaction(store.connection(), [&](qmgr::Transaction&) {
                topics = qmgr::StoreTopics(store.connection()).topics();
                return MQRC_NONE;
            });
        });
        for (const qmgr::TopicInfo& topic : topics)
            writeLine(topic.name + " topic-string " + topic.topicString);
    } else if (command == "list-subs") {
        std::vector<qmgr::SubscriptionInfo> subscriptions;
        administer([&](qmgr::Store& store) {
            // Runs before the read transaction begins, because it removes entries and the listing
            // should no longer show them. Listing subscriptions can therefore change the store.
            subscriptionsOf(store).removeAbandoned(); // those of ended processes are gone
            return qmgr::inReadTransaction(store.connection(), [&](qmgr::Transaction&) {
                subscriptions = qmgr::StoreTopics(store.connection()).subscriptions();
                return MQRC_NONE;
            });
        });
        // A subscription without a name gets "-", so that each line still begins with one word: "-
        // topic-string a/b queue Q1 durable no managed yes wildcards topic".
        for (const qmgr::SubscriptionInfo& s : subscriptions)
            writeLine((s.name.empty() ? "-" : s.name) + " topic-string " + s.topicString +
                      " queue " + s.queueName + " durable " + yesNo(s.durable()) + " managed " +
                      yesNo(s.managed()) + " wildcards " +
                      ((s.options & MQSO_WILDCARD_CHAR) ? "char" : "topic"));
    } else if (command == "delete-sub") {
        const std::string& name = line.arguments()[0];
        // The reason from removeNamed passes through administer, so a refusal reaches main as
        // Refused and is printed with the command.
        administer([&](qmgr::Store& store) { return subscriptionsOf(store).removeNamed(name); });
    }
}

} // namespace cli
