// SPDX-License-Identifier: Apache-2.0
#include "qmgr/Subscriptions.h"

#include "platform/ProcessIdentity.h"
#include "qmgr/MessageProperties.h"
#include "qmgr/QueueAdmin.h"
#include "qmgr/Store.h"
#include "qmgr/StoreCatalog.h"
#include "qmgr/StoreConnection.h"
#include "qmgr/StoreMessages.h"
#include "qmgr/StoreQueues.h"
#include "qmgr/SubscriptionRequest.h"
#include "qmgr/TopicString.h"
#include "qmgr/Transaction.h"
#include "qmgr/UnitOfWork.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <iterator>

namespace qmgr {

using namespace mq;

namespace {

// MQSO_WILDCARD_TOPIC is not among the options kept in the store, so the absence of
// MQSO_WILDCARD_CHAR is what means the topic scheme.
WildcardScheme schemeOf(const SubscriptionInfo& subscription)
{
    return (subscription.options & MQSO_WILDCARD_CHAR) ? WildcardScheme::Character
                                                       : WildcardScheme::Topic;
}

// A CorrelId of the queue manager's for a subscription: unique in the store, as ids are never
// given twice.
std::string madeCorrelId(std::int64_t id)
{
    std::string correlId = "TWINFEEDSUB";
    correlId.resize(MQ_CORREL_ID_LENGTH, '\0');
    // The id goes into the last 8 bytes, highest byte first: id 258 (0x0102) puts 1 in the last
    // byte but one and 2 in the last. The text at the front and the NULs between are the same for
    // each id.
    for (int i = 0; i < 8; ++i)
        correlId[MQ_CORREL_ID_LENGTH - 1 - i] = static_cast<char>((id >> (8 * i)) & 0xff);
    return correlId;
}

} // namespace

Subscriptions::Subscriptions(Store& store, std::int64_t epoch, HeldPuts heldPuts)
    : m_store(store), m_epoch(epoch), m_heldPuts(std::move(heldPuts))
{
}

// The topic is the string of the named topic object, if a name is given, joined with objectString.
// It opens a read transaction of its own to look the object up, which is why subscribe calls it
// before its write transaction.
MQLONG Subscriptions::resolveTopic(std::string_view objectName, std::string_view objectString,
                                   std::string& topic)
{
    std::string objectTopic;
    if (!objectName.empty()) {
        MQLONG reason = inReadTransaction(m_store.connection(), [&](Transaction&) -> MQLONG {
            std::optional<std::string> found =
                StoreTopics(m_store.connection()).topicString(objectName);
            if (!found)
                return MQRC_UNKNOWN_OBJECT_NAME;
            objectTopic = std::move(*found);
            return MQRC_NONE;
        });
        if (reason)
            return reason;
    }
    // Without an object name the first part is empty. When both parts are empty there is no topic
    // at all, which is answered like an unknown object.
    topic = joinTopicStrings(objectTopic, objectString);
    if (topic.empty())
        return MQRC_UNKNOWN_OBJECT_NAME;
    return topic.size() > static_cast<std::size_t>(MQ_TOPIC_STR_LENGTH) ? MQRC_TOPIC_STRING_ERROR
                                                                        : MQRC_NONE;
}

MQLONG Subscriptions::topicToPublish(const MQOD& od, std::string& topic)
{
    std::optional<std::string> objectString = std::string();
    // An MQOD before version 4 ends ahead of ObjectString, so the cast and the read must stay
    // behind this check. The string is then taken as empty and the object name alone gives the
    // topic.
    if (od.Version >= MQOD_VERSION_4) {
        const MQOD4& od4 = reinterpret_cast<const MQOD4&>(od);
        objectString = readVariableString(od4.ObjectString, &od, MQ_TOPIC_STR_LENGTH);
    }
    if (!objectString)
        return MQRC_OBJECT_STRING_ERROR;
    std::string_view objectName(
        od.ObjectName, std::find(od.ObjectName, std::end(od.ObjectName), '\0') - od.ObjectName);
    // For a blank name find_last_not_of gives npos, and npos + 1 wraps to 0, so the name becomes
    // empty.
    objectName = objectName.substr(0, objectName.find_last_not_of(' ') + 1);
    if (MQLONG reason = resolveTopic(objectName, *objectString, topic))
        return reason;
    // Only a publication has to pass this test; subscribe uses resolveTopic without it, since a
    // subscription's topic string may hold wildcards.
    return isPublishableTopic(topic) ? MQRC_NONE : MQRC_TOPIC_STRING_ERROR;
}

void Subscriptions::writeResolvedTopic(MQOD& od, std::string_view topic)
{
    if (od.Version >= MQOD_VERSION_4)
        writeVariableString(reinterpret_cast<MQOD4&>(od).ResObjectString, &od, topic);
}

// Makes one copy of the message for each matching subscription. Under syncpoint the copies go one
// by one to the caller's unit of work through putInUnitOfWork; otherwise putCopies commits them
// together at once. copies is set only on success.
MQLONG Subscriptions::publish(const std::string& topic, MQMD& stored, std::string_view data,
                              std::string_view properties, MQLONG options,
                              const UnitOfWorkPut& putInUnitOfWork, MQLONG& copies)
{
    const bool syncpoint = options & MQPMO_SYNCPOINT;
    // A retained publication is kept at the put: it would outlive a backout of the unit of work.
    if (syncpoint && (options & MQPMO_RETAIN))
        return MQRC_OPTIONS_ERROR;
    // Done before the copies are made, so that each of them, and a retained publication too,
    // carries the blanked fields.
    if (options & MQPMO_SUPPRESS_REPLYTO) {
        std::memset(stored.ReplyToQ, ' ', sizeof stored.ReplyToQ);
        std::memset(stored.ReplyToQMgr, ' ', sizeof stored.ReplyToQMgr);
    }
    std::vector<Copy> made;
    MQLONG reason = copiesOf(topic, stored, data, properties, made);
    if (succeeded(reason) && syncpoint) {
        // All copies are checked before the first is handed over, so a refusal found here leaves
        // none of them in the caller's unit of work.
        reason = checkCopies(made);
        for (std::size_t i = 0; i < made.size() && succeeded(reason); ++i)
            reason = putInUnitOfWork(made[i]);
    } else if (succeeded(reason)) {
        reason = putCopies(made);
        // Retained only after the copies were put, so a publication that failed does not stay
        // behind for later subscribers. stored still has the publisher's MsgId here; it is
        // replaced below.
        if (succeeded(reason) && (options & MQPMO_RETAIN))
            retain({topic, stored, std::string(data)});
    }
    if (!succeeded(reason))
        return reason;
    // The copies have ids of their own, and the caller is told that of the first. Without a
    // matching subscription the MsgId in stored is left alone.
    if (!made.empty())
        std::memcpy(stored.MsgId, made.front().md.MsgId, sizeof stored.MsgId);
    copies = static_cast<MQLONG>(made.size());
    // No matching subscription is a success unless the caller asked for the warning.
    return made.empty() && (options & MQPMO_WARN_IF_NO_SUBS_MATCHED) ? MQRC_NO_SUBS_MATCHED
                                                                     : reason;
}

MQLONG Subscriptions::defineManagedQueue(bool durable, std::string& queueName)
{
    // Named as the MQI's model queues name theirs, with a number of this process and moment.
    static std::uint64_t counter = 0;
    for (;;) {
        // The counter tells apart two calls within one tick of the clock, and the process id,
        // shifted to bit 40 and up, tells apart processes that start at the same moment. A clash
        // is still possible, so the loop tries again with a new number while the name is taken.
        std::uint64_t number = (static_cast<std::uint64_t>(
                                    std::chrono::system_clock::now().time_since_epoch().count()) ^
                                (static_cast<std::uint64_t>(platform::processId()) << 40)) +
                               ++counter;
        char name[64];
        // The longer form has 24 characters before the number and 16 hexadecimal digits in it, 40
        // in all, which fits both the buffer and the 48 characters of an MQ queue name.
        std::snprintf(name, sizeof name, "SYSTEM.MANAGED.%s.%016llX",
                      durable ? "DURABLE" : "NDURABLE", static_cast<unsigned long long>(number));
        MQLONG reason = m_store.queues().define(name, QueueAttributes());
        // Any other reason ends the loop, failures included, and queueName is set then too: the
        // caller must look at the reason before it uses the name.
        if (reason != MQRC_OBJECT_ALREADY_EXISTS) {
            queueName = name;
            return reason;
        }
    }
}

MQLONG Subscriptions::subscribe(const SubscriptionRequest& request, std::string_view destination,
                                Opened& opened)
{
    // Done first so that a non-durable subscription left by a process that is gone does not keep
    // its name from this request.
    removeAbandoned();
    std::string topic;
    // A resume or alter may leave the topic out, as the name finds the subscription. A create
    // alone may not: resolveTopic then gets two empty strings and returns
    // MQRC_UNKNOWN_OBJECT_NAME. For create together with resume the decision waits for
    // subscribeInStore.
    const bool topicGiven = !request.objectName().empty() || !request.objectString().empty();
    if (topicGiven || !request.resumes())
        if (MQLONG reason = resolveTopic(request.objectName(), request.objectString(), topic))
            return reason;
    // A new managed subscription's queue is there before the subscription, whose publications
    // it takes from the moment another process can see it: made in a change of the catalog of
    // its own, which a write transaction cannot hold, and removed again when no subscription
    // was made.
    std::string managedQueue;
    if (request.managed() && request.creates())
        if (MQLONG reason = defineManagedQueue(request.options() & MQSO_DURABLE, managedQueue))
            return reason;
    MQLONG reason = MQRC_UNEXPECTED_ERROR;
    try {
        reason =
            inWriteTransaction(m_store.connection(), Transaction::Kind::Write, [&](Transaction&) {
                return subscribeInStore(request, topicGiven, topic, destination, managedQueue,
                                        opened);
            });
    } catch (...) {
        // The lock may have been taken inside the transaction that has just failed; kept, it would
        // make the subscription look in use.
        opened.lock.release();
        if (!managedQueue.empty())
            m_store.queues().remove(managedQueue, true);
        throw;
    }
    if (reason != MQRC_NONE)
        opened.lock.release();
    // The queue is also not needed when create and resume were given together and the name was
    // found: the existing subscription has its own queue, created stays false, and the new one
    // goes.
    if (!managedQueue.empty() && !(reason == MQRC_NONE && opened.created))
        m_store.queues().remove(managedQueue, true);
    if (reason != MQRC_NONE)
        return reason;
    // Runs after the commit, since putCopies needs a transaction of its own. When it fails the
    // reason goes back to the caller, but the subscription stays in the store and its lock stays
    // held.
    if (opened.created &&
        !(request.options() & (MQSO_NEW_PUBLICATIONS_ONLY | MQSO_PUBLICATIONS_ON_REQUEST))) {
        MQLONG sent = 0;
        MQLONG retained = sendRetained(opened.subscription, sent);
        if (retained != MQRC_NONE && retained != MQRC_NO_RETAINED_MSG)
            return retained == MQRC_PUBLICATION_FAILURE ? MQRC_RETAINED_NOT_DELIVERED : retained;
    }
    return MQRC_NONE;
}

// The body of subscribe's write transaction: the lookup by name and the insert or update that
// follows from it are one step for other processes, so two creates of the same name cannot both
// succeed. A reason other than MQRC_NONE makes subscribe release the lock and remove the managed
// queue.
MQLONG Subscriptions::subscribeInStore(const SubscriptionRequest& request, bool topicGiven,
                                       const std::string& topic, std::string_view destination,
                                       const std::string& managedQueue, Opened& opened)
{
    if (MQLONG broken = m_store.catalog().checkRunningNow(m_epoch))
        return broken;
    StoreTopics topics(m_store.connection());
    std::optional<SubscriptionInfo> existing;
    if (!request.name().empty())
        existing = topics.subscriptionNamed(request.name());
    if (existing) {
        if (!request.resumes())
            return MQRC_SUB_ALREADY_EXISTS;
        // The holder of this byte has the subscription open, and only one may. The lock is taken
        // before any attribute is altered.
        if (!opened.lock.acquire(m_store.lockFile(), lockByte(existing->id),
                                 ByteLock::Mode::Exclusive))
            return MQRC_SUBSCRIPTION_IN_USE;
        if (request.alters()) {
            if (topicGiven && topic != existing->topicString)
                return MQRC_TOPIC_NOT_ALTERABLE;
            SubscriptionInfo altered = *existing;
            request.describe(altered);
            // describe has replaced the options, so an alter must repeat the durable and managed
            // options of the subscription; leaving one out counts as a change and is refused.
            if (altered.durable() != existing->durable())
                return MQRC_DURABILITY_NOT_ALTERABLE;
            if (altered.managed() != existing->managed())
                return MQRC_ALTER_SUB_ERROR;
            if (!(altered.options & MQSO_SET_CORREL_ID))
                altered.correlId = existing->correlId;
            if (!(altered.options & MQSO_SET_IDENTITY_CONTEXT)) {
                altered.accountingToken = existing->accountingToken;
                altered.applIdentityData = existing->applIdentityData;
            }
            // A managed subscription keeps the queue made for it, and without a destination an
            // unmanaged one keeps the queue it had.
            if (!altered.managed() && !destination.empty())
                altered.queueName = destination;
            topics.update(altered);
            existing = std::move(altered);
        }
        opened.subscription = std::move(*existing);
        return MQRC_NONE;
    }
    if (!request.creates())
        return MQRC_NO_SUBSCRIPTION;
    if (!topicGiven)
        return MQRC_UNKNOWN_OBJECT_NAME; // a resume or create names no topic
    SubscriptionInfo& made = opened.subscription;
    made.queueName = request.managed() ? managedQueue : std::string(destination);
    if (made.queueName.empty())
        return MQRC_HOBJ_ERROR; // neither managed nor given a queue
    made.topicString = topic;
    request.describe(made);
    if (MQLONG refused = topics.insert(made))
        return refused;
    // The made CorrelId contains the id, which is known only after the insert, hence the second
    // write. Both are in the same transaction, so no other process sees the subscription without
    // its CorrelId.
    if (!(made.options & MQSO_SET_CORREL_ID)) {
        made.correlId = madeCorrelId(made.id);
        topics.update(made);
    }
    // Held before the commit: no other process ever sees the new subscription without its lock.
    if (!opened.lock.acquire(m_store.lockFile(), lockByte(made.id), ByteLock::Mode::Exclusive))
        return MQRC_SUBSCRIPTION_IN_USE;
    // Set last, after the lock is held: subscribe takes it as the sign to keep the managed queue
    // and to send the retained publications.
    opened.created = true;
    return MQRC_NONE;
}

void Subscriptions::close(std::int64_t id, MQLONG options)
{
    std::optional<SubscriptionInfo> subscription;
    inReadTransaction(m_store.connection(), [&](Transaction&) -> MQLONG {
        subscription = StoreTopics(m_store.connection()).subscription(id);
        return MQRC_NONE;
    });
    // A non-durable subscription ends with its handle; a durable one stays unless MQCO_REMOVE_SUB
    // is given. One that is already gone from the store needs nothing.
    if (subscription && (!subscription->durable() || (options & MQCO_REMOVE_SUB)))
        remove(*subscription);
}

// The subscription goes first, in a transaction that ends before the queue is touched. The other
// way round, a publisher could match a subscription whose queue is gone, and copiesOf would fail
// the whole publication. Call it outside any transaction.
void Subscriptions::remove(const SubscriptionInfo& subscription)
{
    inWriteTransaction(m_store.connection(), Transaction::Kind::Write, [&](Transaction&) {
        StoreTopics(m_store.connection()).remove(subscription.id);
        return MQRC_NONE;
    });
    // Its publications go with it. Those that units of work hold keep the queue until their
    // owners decide on them; it is then an ordinary queue, which twinfeed-qm deletes.
    if (subscription.managed() && !subscription.queueName.empty())
        m_store.queues().remove(subscription.queueName, true);
}

void Subscriptions::removeAbandoned()
{
    // The list is not needed here; the removal is a side effect of making it.
    liveSubscriptions();
}

// A non-durable subscription lives as long as someone holds its lock byte. Those whose byte can be
// taken are removed from the store and the list on the way, so each publish cleans up as well. The
// read transaction is over before the first removal opens a write transaction.
std::vector<SubscriptionInfo> Subscriptions::liveSubscriptions()
{
    std::vector<SubscriptionInfo> all;
    inReadTransaction(m_store.connection(), [&](Transaction&) -> MQLONG {
        all = StoreTopics(m_store.connection()).subscriptions();
        return MQRC_NONE;
    });
    std::erase_if(all, [&](const SubscriptionInfo& subscription) {
        if (subscription.durable())
            return false;
        ByteLock probe;
        // A new subscription is locked before its commit, so one that is read here with its byte
        // free has lost its owner. The probe keeps the byte while remove runs, which stops anyone
        // from resuming it meanwhile.
        if (!probe.acquire(m_store.lockFile(), lockByte(subscription.id),
                           ByteLock::Mode::Exclusive))
            return false;
        remove(subscription);
        return true;
    });
    return all;
}

MQLONG Subscriptions::removeNamed(std::string_view name)
{
    std::optional<SubscriptionInfo> subscription;
    inReadTransaction(m_store.connection(), [&](Transaction&) -> MQLONG {
        subscription = StoreTopics(m_store.connection()).subscriptionNamed(name);
        return MQRC_NONE;
    });
    if (!subscription)
        return MQRC_NO_SUBSCRIPTION;
    ByteLock probe;
    // A subscription that is open, durable or not, is refused here rather than taken away from its
    // user.
    if (!probe.acquire(m_store.lockFile(), lockByte(subscription->id), ByteLock::Mode::Exclusive))
        return MQRC_SUBSCRIPTION_IN_USE;
    remove(*subscription);
    return MQRC_NONE;
}

std::string Subscriptions::publicationProperties(std::string_view publisher,
                                                 const std::string& topic)
{
    MessageProperties properties = MessageProperties::decode(publisher);
    MessageProperty topicString;
    topicString.name = "MQTopicString";
    topicString.type = MQTYPE_STRING;
    topicString.value = topic;
    topicString.ccsid = 1208; // UTF-8
    // MQSMPO_SET_FIRST overwrites a property of this name that the publisher may have sent, so
    // subscribers read the topic actually published to.
    properties.set(std::move(topicString), MQSMPO_SET_FIRST);
    return properties.encoded();
}

MQMD Subscriptions::copyDescriptor(const MQMD& published, const SubscriptionInfo& subscription)
{
    MQMD md = published;
    std::memset(md.MsgId, 0, sizeof md.MsgId);
    // This reads the full width of the field from the string, so a stored correlId must be that
    // long. Both sources see to it: SubscriptionRequest::read takes the whole field and
    // madeCorrelId pads with NULs.
    std::memcpy(md.CorrelId, subscription.correlId.data(), sizeof md.CorrelId);
    // A priority of 0 or more, or the queue's default, replaces the published one; with
    // MQPRI_PRIORITY_AS_PUBLISHED the message keeps its own.
    if (subscription.pubPriority >= 0 || subscription.pubPriority == MQPRI_PRIORITY_AS_Q_DEF)
        md.Priority = subscription.pubPriority;
    if (subscription.options & MQSO_SET_IDENTITY_CONTEXT) {
        std::memcpy(md.AccountingToken, subscription.accountingToken.data(),
                    sizeof md.AccountingToken);
        std::memcpy(md.ApplIdentityData, subscription.applIdentityData.data(),
                    sizeof md.ApplIdentityData);
    }
    return md;
}

// These reasons concern a subscriber's queue, which the publisher did not name, so it gets the one
// reason for a failed publication. Others, MQRC_NONE included, pass unchanged.
MQLONG Subscriptions::failure(MQLONG reason)
{
    switch (reason) {
    case MQRC_Q_FULL:
    case MQRC_PUT_INHIBITED:
    case MQRC_MSG_TOO_BIG_FOR_Q:
    case MQRC_UNKNOWN_OBJECT_NAME:
    case MQRC_BACKED_OUT: return MQRC_PUBLICATION_FAILURE;
    default: return reason;
    }
}

MQLONG Subscriptions::copiesOf(const std::string& topic, const MQMD& md, std::string_view data,
                               std::string_view properties, std::vector<Copy>& copies)
{
    const std::string withTopic = publicationProperties(properties, topic);
    for (const SubscriptionInfo& subscription : liveSubscriptions()) {
        // Subscriptions on request get nothing at the publish; requestPublications sends them what
        // is retained.
        if ((subscription.options & MQSO_PUBLICATIONS_ON_REQUEST) ||
            !topicMatches(subscription.topicString, topic, schemeOf(subscription)))
            continue;
        // One missing queue fails the publication for all subscribers. Nothing has been put by
        // then, as the copies are only being collected.
        std::optional<std::int64_t> queueId = m_store.catalog().queueId(subscription.queueName);
        if (!queueId)
            return MQRC_PUBLICATION_FAILURE;
        copies.push_back({*queueId, copyDescriptor(md, subscription), data, withTopic});
    }
    return MQRC_NONE;
}

MQLONG Subscriptions::checkCopies(std::vector<Copy>& copies)
{
    for (std::size_t i = 0; i < copies.size(); ++i) {
        Copy& copy = copies[i];
        PutRequest request;
        request.epoch = m_epoch;
        request.md = copy.md;
        request.newMsgId = true;
        request.data = copy.data.data();
        request.length = static_cast<MQLONG>(copy.data.size());
        // Each copy is checked as if the ones before it were already on the queue. With 2 puts
        // held for a queue and three copies going to it, held is 2, 3 and 4, so a queue with room
        // for only some of them refuses before any is put.
        request.held = m_heldPuts(copy.queueId);
        for (std::size_t j = 0; j < i; ++j)
            request.held += copies[j].queueId == copy.queueId;
        MQLONG reason = m_store.messages().checkPut(copy.queueId, request);
        if (!succeeded(reason))
            return failure(reason);
        // checkPut works on the descriptor in the request; taking it back gives the copy the new
        // MsgId that is later stored and reported.
        copy.md = request.md;
    }
    return MQRC_NONE;
}

MQLONG Subscriptions::putCopies(std::vector<Copy>& copies)
{
    if (MQLONG reason = checkCopies(copies))
        if (!succeeded(reason))
            return reason;
    // The copies as the puts of a unit of work of their own, committed at once.
    UnitOfWork work;
    // Going through one unit of work makes the copies arrive together or not at all, and the
    // commit is given the same epoch as the checks.
    for (const Copy& copy : copies)
        work.hold({copy.queueId, copy.md, std::string(copy.data), copy.properties});
    MQLONG reason = MQRC_UNEXPECTED_ERROR;
    try {
        reason = m_store.messages().commit(work, m_epoch);
    } catch (...) {
        work.end();
        throw;
    }
    work.end();
    return failure(reason);
}

// A write transaction of its own, which publish starts only after the copies are committed.
void Subscriptions::retain(const RetainedPublication& publication)
{
    inWriteTransaction(m_store.connection(), Transaction::Kind::Write, [&](Transaction&) {
        StoreTopics(m_store.connection()).retain(publication);
        return MQRC_NONE;
    });
}

// Sends the retained publications that match the subscription, all in one commit. A wildcard
// subscription may match several, and each copy carries the topic it was published to, not the
// subscription's. The properties hold that topic only, as the publisher's are not part of what is
// retained.
MQLONG Subscriptions::sendRetained(const SubscriptionInfo& subscription, MQLONG& sent)
{
    std::vector<RetainedPublication> retained;
    inReadTransaction(m_store.connection(), [&](Transaction&) -> MQLONG {
        retained = StoreTopics(m_store.connection()).retained();
        return MQRC_NONE;
    });
    std::optional<std::int64_t> queueId = m_store.catalog().queueId(subscription.queueName);
    if (!queueId)
        return MQRC_PUBLICATION_FAILURE;
    std::vector<Copy> copies;
    for (const RetainedPublication& publication : retained)
        if (topicMatches(subscription.topicString, publication.topicString, schemeOf(subscription)))
            copies.push_back({*queueId, copyDescriptor(publication.md, subscription),
                              publication.data,
                              publicationProperties({}, publication.topicString)});
    sent = static_cast<MQLONG>(copies.size());
    if (copies.empty())
        return MQRC_NO_RETAINED_MSG;
    MQLONG reason = putCopies(copies);
    // The copies are committed together, so after a failure none was sent and the count goes back
    // to 0.
    if (!succeeded(reason))
        sent = 0;
    return reason;
}

// Unlike subscribe, this passes MQRC_NO_RETAINED_MSG on to the caller, who asked for the
// publications.
MQLONG Subscriptions::requestPublications(std::int64_t id, MQLONG& sent)
{
    std::optional<SubscriptionInfo> subscription;
    inReadTransaction(m_store.connection(), [&](Transaction&) -> MQLONG {
        subscription = StoreTopics(m_store.connection()).subscription(id);
        return MQRC_NONE;
    });
    if (!subscription)
        return MQRC_NO_SUBSCRIPTION;
    return sendRetained(*subscription, sent);
}

} // namespace qmgr
