// SPDX-License-Identifier: Apache-2.0
// The store's format: message ids that are never given twice and follow the put order, MsgIds
// found whoever made them, and stores of the earlier formats opened with all their messages.

#include "MqiFixture.h"

#include <QFile>
#include <sqlite3.h>

#include <vector>

using namespace mq;

namespace {

// The store's own number in a MsgId that the queue manager made.
std::uint64_t numberIn(const MQMD& md)
{
    std::uint64_t number = 0;
    for (int i = 16; i < MQ_MSG_ID_LENGTH; ++i)
        number = (number << 8) | md.MsgId[i];
    return number;
}

class StoreFormatTest : public MqiFixture {
public:
    // Browses the whole queue: the data in delivery order, the descriptors into mds.
    std::vector<std::string> browseAll(const std::string& queue, std::vector<MQMD>* mds = nullptr)
    {
        MQHCONN hconn = connected();
        MQHOBJ hobj = opened(hconn, queue, MQOO_BROWSE);
        std::vector<std::string> messages;
        std::string data;
        while (get(hconn, hobj, MQGMO_BROWSE_NEXT, data) == ok) {
            messages.push_back(data);
            if (mds)
                mds->push_back(m_lastGet);
        }
        disconnect(hconn);
        return messages;
    }

    // Gets the message of that MsgId from the queue; its data, or "none".
    std::string getByMsgId(const std::string& queue, const MQBYTE (&msgId)[MQ_MSG_ID_LENGTH])
    {
        MQHCONN hconn = connected();
        MQHOBJ hobj = opened(hconn, queue, MQOO_INPUT_AS_Q_DEF);
        MQMD md = MQMD_DEFAULT;
        std::memcpy(md.MsgId, msgId, sizeof md.MsgId);
        std::string data;
        Result result = get(hconn, hobj, MQGMO_NO_WAIT, data, 1000, md);
        disconnect(hconn);
        return result == ok ? data : "none";
    }

    MQMD putOne(const std::string& queue, const std::string& data, MQMD md = MQMD_DEFAULT)
    {
        MQHCONN hconn = connected();
        EXPECT_EQ(put(hconn, opened(hconn, queue, MQOO_OUTPUT), data, md), ok);
        disconnect(hconn);
        return m_lastPut;
    }
};

TEST_F(StoreFormatTest, AMessageIdIsNeverGivenTwice)
{
    // Each put after the last message was removed, by a get, a clear and a purging delete.
    MQMD first = putOne("Q", "a");
    EXPECT_EQ(getByMsgId("Q", first.MsgId), "a");
    MQMD second = putOne("Q", "b");
    std::int64_t removed = 0;
    ASSERT_EQ(m_admin.clearQueue("Q", removed), MQRC_NONE);
    MQMD third = putOne("Q", "c");
    ASSERT_EQ(m_admin.deleteQueue("Q", true), MQRC_NONE);
    ASSERT_EQ(m_admin.defineQueue("Q"), MQRC_NONE);
    MQMD fourth = putOne("Q", "d");
    EXPECT_LT(numberIn(first), numberIn(second));
    EXPECT_LT(numberIn(second), numberIn(third));
    EXPECT_LT(numberIn(third), numberIn(fourth));
}

TEST_F(StoreFormatTest, AGivenMsgIdThatTheQueueManagerMadeFindsBothMessagesInOrder)
{
    MQMD made = putOne("Q", "made");
    MQMD copy = MQMD_DEFAULT;
    std::memcpy(copy.MsgId, made.MsgId, sizeof copy.MsgId);
    putOne("Q", "given");
    putOne("Q", "copy", copy);
    EXPECT_EQ(getByMsgId("Q", made.MsgId), "made");
    EXPECT_EQ(getByMsgId("Q", made.MsgId), "copy");
    EXPECT_EQ(getByMsgId("Q", made.MsgId), "none");
    EXPECT_EQ(browseAll("Q"), std::vector<std::string>{"given"});
}

// Stores of the earlier formats, each made by the program of its time: SRC holds "second" and
// "third", T1 (priority 3) "high one"; ids 1 ("first", got) and 5 and 6
// (on a queue deleted since) are gone. Opened, they take the current format, keep their messages
// and their order, give no id twice, and hold units of work.
class EarlierFormatTest : public StoreFormatTest, public testing::WithParamInterface<const char*> {
};

TEST_P(EarlierFormatTest, KeepsItsMessagesInTheCurrentFormat)
{
    std::string path = m_dir.filePath("earlier.db").toStdString();
    ASSERT_TRUE(QFile::copy(QString(TWINFEED_TEST_DATA "/") + GetParam(),
                            QString::fromStdString(path)));
    QFile::setPermissions(QString::fromStdString(path), QFile::ReadOwner | QFile::WriteOwner);
    qputenv("TWINFEED_QM_STORE", QByteArray::fromStdString(path));
    qmgr::QueueAdmin admin(path);

    std::vector<qmgr::QueueInfo> queues;
    ASSERT_EQ(admin.listQueues(queues), MQRC_NONE);
    ASSERT_EQ(queues.size(), 2u);
    EXPECT_EQ(queues[0].name, "SRC");
    EXPECT_EQ(queues[0].depth, 2);
    EXPECT_EQ(queues[0].uncommittedPuts + queues[0].uncommittedGets, 0);
    EXPECT_EQ(queues[1].attributes.defPriority, 3);

    std::vector<MQMD> mds;
    EXPECT_EQ(browseAll("SRC", &mds), (std::vector<std::string>{"second", "third"}));
    ASSERT_EQ(mds.size(), 2u);
    EXPECT_EQ(numberIn(mds[1]), 3u);
    MQMD added = putOne("SRC", "new");
    EXPECT_EQ(numberIn(added), 7u);
    EXPECT_EQ(getByMsgId("SRC", mds[1].MsgId), "third");
    EXPECT_EQ(getByMsgId("SRC", added.MsgId), "new");
    EXPECT_EQ(browseAll("SRC"), std::vector<std::string>{"second"});
    EXPECT_EQ(browseAll("T1"), std::vector<std::string>{"high one"});

    MQHCONN hconn = connected();
    MQHOBJ t1 = opened(hconn, "T1", MQOO_INPUT_AS_Q_DEF);
    std::string data;
    ASSERT_EQ(get(hconn, t1, MQGMO_SYNCPOINT, data), ok);
    EXPECT_EQ(backOut(hconn), ok);
    ASSERT_EQ(get(hconn, t1, MQGMO_NO_SYNCPOINT, data), ok);
    EXPECT_EQ(data, "high one");
    EXPECT_EQ(m_lastGet.BackoutCount, 1);
    disconnect(hconn);

    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* version = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "PRAGMA user_version", -1, &version, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(version), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(version, 0), 3);
    sqlite3_finalize(version);
    sqlite3_close(db);
}

INSTANTIATE_TEST_SUITE_P(Formats, EarlierFormatTest,
                         testing::Values("store_autoincrement.db", "store_format1.db"),
                         [](const auto& test) {
                             return std::string(test.index == 0 ? "First" : "Second");
                         });

} // namespace
