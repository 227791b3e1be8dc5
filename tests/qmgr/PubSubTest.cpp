// SPDX-License-Identifier: Apache-2.0
// Publish/subscribe inside one process: topic strings and their wildcards, a subscriber's own
// connection, a publication that a queue refuses, and a store of the format before topics that
// takes subscriptions and keeps its messages.

#include "MqiFixture.h"
#include "qmgr/QueueManager.h"
#include "qmgr/TopicString.h"

#include <QFile>
#include <sqlite3.h>

#include <vector>

using namespace mq;
using qmgr::WildcardScheme;

namespace {

struct MatchCase {
    const char* pattern;
    const char* topic;
    WildcardScheme scheme;
    bool matches;
};

class TopicMatchTest : public testing::TestWithParam<MatchCase> {};

TEST_P(TopicMatchTest, MatchesAsTheSchemeSays)
{
    EXPECT_EQ(qmgr::topicMatches(GetParam().pattern, GetParam().topic, GetParam().scheme),
              GetParam().matches);
}

constexpr auto kTopic = WildcardScheme::Topic;
constexpr auto kCharacter = WildcardScheme::Character;

INSTANTIATE_TEST_SUITE_P(
    Schemes, TopicMatchTest,
    testing::Values(
        MatchCase{"a/#/d", "a/d", kTopic, true}, MatchCase{"a/#/d", "a/b/c/d", kTopic, true},
        MatchCase{"a/#/d", "a/b/c/e", kTopic, false}, MatchCase{"#/#", "a", kTopic, true},
        MatchCase{"a/+", "a/", kTopic, true}, // an empty level is a level
        MatchCase{"a/+", "a", kTopic, false}, MatchCase{"+/+", "/", kTopic, true},
        MatchCase{"a/b#", "a/b#", kTopic, true}, // within a level: a character
        MatchCase{"a/b#", "a/bc", kTopic, false}, MatchCase{"a/*", "a/b/c", kCharacter, true},
        MatchCase{"a/#", "a/b", kCharacter, false}, MatchCase{"a?c", "abc", kCharacter, true},
        MatchCase{"a%*c", "a*c", kCharacter, true}, MatchCase{"a%*c", "abc", kCharacter, false},
        MatchCase{"*", "", kCharacter, true}),
    [](const auto& test) { return "Case" + std::to_string(test.index); });

class PubSubTest : public MqiFixture {
public:
    static MQSD managedSubscription(const char* topic)
    {
        MQSD sd = MQSD_DEFAULT;
        sd.Options = MQSO_CREATE | MQSO_MANAGED;
        sd.ObjectString.VSPtr = const_cast<char*>(topic);
        sd.ObjectString.VSLength = static_cast<MQLONG>(std::strlen(topic));
        return sd;
    }

    // Publishes through MQOPEN of the topic and MQPUT; the put's reason.
    MQLONG publish(MQHCONN hconn, const char* topic, const std::string& data,
                   MQLONG options = MQPMO_NO_SYNCPOINT)
    {
        MQOD4 od = MQOD4_DEFAULT;
        od.v1.Version = MQOD_VERSION_4;
        od.v1.ObjectType = MQOT_TOPIC;
        od.ObjectString.VSPtr = const_cast<char*>(topic);
        od.ObjectString.VSLength = static_cast<MQLONG>(std::strlen(topic));
        MQHOBJ hobj = 0;
        Result opened;
        m_mqi.MQOPEN(hconn, &od, MQOO_OUTPUT, &hobj, &opened.compCode, &opened.reason);
        EXPECT_EQ(opened, ok);
        MQPMO pmo = MQPMO_DEFAULT;
        pmo.Options = options;
        Result result = put(hconn, hobj, data, MQMD_DEFAULT, pmo);
        EXPECT_EQ(close(hconn, hobj), ok);
        return result.reason;
    }
};

// A subscriber's connection of its own takes what another connection publishes; its MQDISC ends
// the non-durable subscription and removes its managed queue.
TEST_F(PubSubTest, AnotherConnectionsSubscriptionEndsWithItsDisconnect)
{
    qmgr::QueueManager& queueManager = qmgr::QueueManager::instance();
    MQHCONN subscriber = otherConnection();
    MQSD sd = managedSubscription("news/#");
    MQHOBJ hobj = MQHO_NONE, hsub = 0;
    ASSERT_EQ(queueManager.subscribe(subscriber, &sd, &hobj, &hsub), MQRC_NONE);
    std::vector<qmgr::QueueInfo> queues;
    ASSERT_EQ(m_admin.listQueues(queues), MQRC_NONE);
    ASSERT_EQ(queues.size(), 2u); // Q and the managed queue
    const std::string managed = queues[1].name;
    EXPECT_EQ(managed.rfind("SYSTEM.MANAGED.NDURABLE.", 0), 0u);

    MQHCONN publisher = connected();
    EXPECT_EQ(publish(publisher, "news/today", "headline"), MQRC_NONE);
    std::string data;
    EXPECT_EQ(get(subscriber, hobj, MQGMO_NO_SYNCPOINT, data), ok);
    EXPECT_EQ(data, "headline");
    EXPECT_EQ(std::memcmp(m_lastGet.CorrelId, sd.SubCorrelId, MQ_CORREL_ID_LENGTH), 0);

    EXPECT_EQ(disconnect(subscriber), ok);
    qmgr::QueueInfo info;
    EXPECT_EQ(m_admin.queueInfo(managed, info), MQRC_UNKNOWN_OBJECT_NAME);
    EXPECT_EQ(publish(publisher, "news/today", "to nobody"), MQRC_NONE);
    disconnect(publisher);
}

// A publication goes to every subscriber or to none: one whose queue is full fails the put, and
// the other gets no copy.
TEST_F(PubSubTest, APublicationThatOneQueueRefusesReachesNoSubscriber)
{
    qmgr::QueueAttributes small;
    small.maxQDepth = 1;
    ASSERT_EQ(m_admin.defineQueue("SMALL", small), MQRC_NONE);
    putAll("SMALL", {"already there"});
    qmgr::QueueManager& queueManager = qmgr::QueueManager::instance();
    MQHCONN hconn = connected();
    MQSD managed = managedSubscription("alarms");
    MQHOBJ managedQueue = MQHO_NONE, managedSub = 0;
    ASSERT_EQ(queueManager.subscribe(hconn, &managed, &managedQueue, &managedSub), MQRC_NONE);
    MQSD given = managedSubscription("alarms");
    given.Options = MQSO_CREATE;
    MQHOBJ smallQueue = opened(hconn, "SMALL", MQOO_OUTPUT), givenSub = 0;
    ASSERT_EQ(queueManager.subscribe(hconn, &given, &smallQueue, &givenSub), MQRC_NONE);

    for (MQLONG syncpoint : {MQPMO_NO_SYNCPOINT, MQPMO_SYNCPOINT}) {
        EXPECT_EQ(publish(hconn, "alarms", "fire", syncpoint), MQRC_PUBLICATION_FAILURE);
        EXPECT_EQ(commit(hconn), ok);
    }
    std::string data;
    EXPECT_EQ(get(hconn, managedQueue, MQGMO_NO_SYNCPOINT, data), failed(MQRC_NO_MSG_AVAILABLE));
    disconnect(hconn);
}

// A store of the format before topics (made by the twinfeed-qm of its time; queue SRC holds
// "second" and "third"): opened, it takes the current format, keeps its messages and takes
// subscriptions.
TEST_F(PubSubTest, AStoreOfTheFormatBeforeKeepsItsMessagesAndTakesSubscriptions)
{
    const QString path = m_dir.filePath("format2.db");
    ASSERT_TRUE(QFile::copy(TWINFEED_TEST_DATA "/store_format2.db", path));
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    qputenv("TWINFEED_QM_STORE", path.toUtf8());
    MQHCONN hconn = connected();
    MQHOBJ src = opened(hconn, "SRC", MQOO_INPUT_AS_Q_DEF);
    MQSD sd = managedSubscription("format/three");
    MQHOBJ hobj = MQHO_NONE, hsub = 0;
    ASSERT_EQ(qmgr::QueueManager::instance().subscribe(hconn, &sd, &hobj, &hsub), MQRC_NONE);
    EXPECT_EQ(publish(hconn, "format/three", "published"), MQRC_NONE);
    std::string data;
    for (const char* expected : {"second", "third"}) {
        EXPECT_EQ(get(hconn, src, MQGMO_NO_SYNCPOINT, data), ok);
        EXPECT_EQ(data, expected);
    }
    EXPECT_EQ(get(hconn, hobj, MQGMO_NO_SYNCPOINT, data), ok);
    EXPECT_EQ(data, "published");
    disconnect(hconn);

    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr),
              SQLITE_OK);
    sqlite3_stmt* version = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "PRAGMA user_version", -1, &version, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(version), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(version, 0), 3);
    sqlite3_finalize(version);
    sqlite3_close(db);
}

} // namespace
