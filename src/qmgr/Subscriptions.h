// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "mq/MqiDefinitions.h"
#include "qmgr/ByteLock.h"
#include "qmgr/LockFile.h"
#include "qmgr/StoreTopics.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace qmgr {

class Store;
class SubscriptionRequest;

// Publish/subscribe on a store: the subscriptions MQSUB makes, resumes and alters, the copies a
// publication makes for them, and the retained publications.
//
// Subscriptions live in the store, so that a publisher in any process reaches the subscribers of
// every other. Each open subscription handle holds its subscription's byte of the LockFile
// (lockByte), exclusive: a second handle to it is refused (MQRC_SUBSCRIPTION_IN_USE), and a
// non-durable subscription whose byte can be taken has lost its handle with a process that ended
// without closing it, killed say; removeAbandoned removes those, as every MQSUB and publication
// does first. A managed subscription's queue is made with it and removed with it.
class Subscriptions {
public:
    // The byte of the lock file that a subscription's handle holds: beyond the units of work's.
    static constexpr std::int64_t lockByte(std::int64_t id)
    {
        return LockFile::subscriptionByte(id);
    }

    // How many puts to a queue the units of work of this process hold, not yet in the store.
    using HeldPuts = std::function<std::int64_t(std::int64_t queueId)>;

    // One copy of a publication: its queue, its descriptor as it is to be put, its data.
    struct Copy {
        std::int64_t queueId = 0;
        mq::MQMD md = mq::MQMD_DEFAULT;
        std::string_view data;
        std::string properties; // encoded: the publisher's, and MQTopicString
    };

    // An open subscription: what MQSUB made or found, and the lock its handle holds.
    struct Opened {
        SubscriptionInfo subscription;
        ByteLock lock;
        bool created = false;
    };

    // epoch: the connection's (a stop since then breaks the calls).
    Subscriptions(Store& store, std::int64_t epoch, HeldPuts heldPuts);

    // The full topic string of an MQOPEN or MQSUB: the topic object's string (MQRC_UNKNOWN_OBJECT_
    // NAME when there is no such object) joined with the object string. MQRC_UNKNOWN_OBJECT_NAME
    // too when both are empty; MQRC_TOPIC_STRING_ERROR when the result is too long.
    mq::MQLONG resolveTopic(std::string_view objectName, std::string_view objectString,
                            std::string& topic);

    // MQSUB: creates, resumes or alters the subscription as the request asks. destination: the
    // queue the caller's handle names, empty when it gave none. A new subscription gets the
    // retained publications of its topics unless it asked for new publications only.
    mq::MQLONG subscribe(const SubscriptionRequest& request, std::string_view destination,
                         Opened& opened);
    // The end of a subscription handle (its lock released by the caller afterwards): a non-durable
    // subscription, and a durable one closed with MQCO_REMOVE_SUB, is removed.
    void close(std::int64_t id, mq::MQLONG options);
    // Removes the non-durable subscriptions whose handles are gone with their processes.
    void removeAbandoned();
    // An operator's removal of the subscription of that name: MQRC_NO_SUBSCRIPTION, or
    // MQRC_SUBSCRIPTION_IN_USE while a handle holds it.
    mq::MQLONG removeNamed(std::string_view name);

    // MQOPEN of a topic for output: the topic string that its puts publish to, from the topic
    // object named and (MQOD version 4) the ObjectString. MQRC_TOPIC_STRING_ERROR for one with a
    // wildcard level.
    mq::MQLONG topicToPublish(const mq::MQOD& od, std::string& topic);
    // The resolved topic string of an MQOPEN into ResObjectString (MQOD version 4).
    static void writeResolvedTopic(mq::MQOD& od, std::string_view topic);

    // A put in the publisher's unit of work: MQPUT's reason.
    using UnitOfWorkPut = std::function<mq::MQLONG(const Copy&)>;
    // MQPUT to a topic, its descriptor as the put stores it in stored (its MsgId then that of the
    // first copy): the copies, put through putInUnitOfWork with MQPMO_SYNCPOINT, each checked
    // before any is held; else all at once, and kept as the retained publication with
    // MQPMO_RETAIN. copies says how many. With MQPMO_WARN_IF_NO_SUBS_MATCHED and none,
    // MQRC_NO_SUBS_MATCHED.
    mq::MQLONG publish(const std::string& topic, mq::MQMD& stored, std::string_view data,
                       std::string_view properties, mq::MQLONG options,
                       const UnitOfWorkPut& putInUnitOfWork, mq::MQLONG& copies);

    // The copies that a publication to the topic, with the descriptor its put stored, makes: one
    // for each matching subscription (not those that take publications on request only).
    // MQRC_PUBLICATION_FAILURE when a subscription's queue is gone.
    mq::MQLONG copiesOf(const std::string& topic, const mq::MQMD& md, std::string_view data,
                        std::string_view properties, std::vector<Copy>& copies);
    // Puts the copies outside any unit of work, all in one transaction or none:
    // MQRC_PUBLICATION_FAILURE when a queue refuses one.
    mq::MQLONG putCopies(std::vector<Copy>& copies);
    // Checks the put of each copy as a put in a unit of work does; a failure as putCopies says.
    mq::MQLONG checkCopies(std::vector<Copy>& copies);

    // Keeps the publication as its topic string's retained one.
    void retain(const RetainedPublication& publication);
    // Sends the retained publications of the subscription's topics to it; sent says how many.
    // MQRC_NO_RETAINED_MSG when there are none.
    mq::MQLONG sendRetained(const SubscriptionInfo& subscription, mq::MQLONG& sent);
    // MQSUBRQ: sendRetained for the subscription of that id.
    mq::MQLONG requestPublications(std::int64_t id, mq::MQLONG& sent);

private:
    // A subscription's copy of a publication: its CorrelId, the priority and identity context it
    // asks for, a new MsgId.
    static mq::MQMD copyDescriptor(const mq::MQMD& published, const SubscriptionInfo& subscription);
    // A copy's properties (encoded): the publisher's, and the topic string as MQTopicString, as
    // subscribers that take properties find it.
    static std::string publicationProperties(std::string_view publisher, const std::string& topic);
    static mq::MQLONG failure(mq::MQLONG reason);
    // Every subscription but those removeAbandoned removes, which it removes.
    std::vector<SubscriptionInfo> liveSubscriptions();
    // Inside subscribe's write transaction.
    mq::MQLONG subscribeInStore(const SubscriptionRequest& request, bool topicGiven,
                                const std::string& topic, std::string_view destination,
                                const std::string& managedQueue, Opened& opened);
    void remove(const SubscriptionInfo& subscription);
    // A new managed queue for the subscription; its name into queueName.
    mq::MQLONG defineManagedQueue(bool durable, std::string& queueName);

    Store& m_store;
    std::int64_t m_epoch = 0;
    HeldPuts m_heldPuts;
};

} // namespace qmgr
