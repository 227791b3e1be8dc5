// SPDX-License-Identifier: Apache-2.0
#include "MqiFixture.h"

#include "qmgr/QueueManager.h"

#include <QDir>
#include <QFile>

using namespace mq;

namespace {

using QueueAdminTest = MqiFixture;

// The store already holds a queue when the test begins, so defining TEMP makes two and it is
// expected second in the list.
TEST_F(QueueAdminTest, DefinesQueuesWithTheMqiDefaults)
{
    ASSERT_EQ(m_admin.defineQueue("TEMP"), MQRC_NONE);
    std::vector<qmgr::QueueInfo> queues;
    ASSERT_EQ(m_admin.listQueues(queues), MQRC_NONE);
    // An ASSERT, because queues[1] below would read past the end of a shorter list.
    ASSERT_EQ(queues.size(), 2u);
    const qmgr::QueueInfo& temp = queues[1];
    EXPECT_EQ(temp.name, "TEMP");
    EXPECT_EQ(temp.attributes.maxQDepth, 5000);
    EXPECT_EQ(temp.attributes.maxMsgLength, 4194304);
    EXPECT_EQ(temp.attributes.inhibitPut, MQQA_PUT_ALLOWED);
    EXPECT_EQ(temp.attributes.inhibitGet, MQQA_GET_ALLOWED);
    EXPECT_EQ(temp.attributes.defPriority, 0);
    EXPECT_EQ(temp.attributes.defPersistence, MQPER_NOT_PERSISTENT);
    EXPECT_EQ(temp.depth, 0);
}

// Each refusal comes back as a reason code from the call itself; no exception is expected to leave
// QueueAdmin.
TEST_F(QueueAdminTest, RefusesWhatCannotBeDone)
{
    qmgr::QueueAttributes attributes;
    EXPECT_EQ(m_admin.defineQueue("Q"), MQRC_OBJECT_ALREADY_EXISTS);
    EXPECT_EQ(m_admin.defineQueue("TWO WORDS"), MQRC_OBJECT_NAME_ERROR);
    // Queue names in the MQI have at most 48 characters, so 49 is the shortest name that is too
    // long.
    EXPECT_EQ(m_admin.defineQueue(std::string(49, 'A')), MQRC_OBJECT_NAME_ERROR);
    EXPECT_EQ(m_admin.alterQueue("NOPE", attributes), MQRC_UNKNOWN_OBJECT_NAME);
    // MQI priorities run from 0 to 9, so 10 is the first value above the range. Q exists, which
    // leaves the attribute as the only ground for refusal.
    attributes.defPriority = 10;
    EXPECT_EQ(m_admin.alterQueue("Q", attributes), MQRC_PRIORITY_ERROR);
    std::int64_t removed = 0;
    EXPECT_EQ(m_admin.clearQueue("NOPE", removed), MQRC_UNKNOWN_OBJECT_NAME);
    // Construction on an unusable path is expected to succeed; the failure shows only as the
    // reason of the first call that needs the store.
    qmgr::QueueAdmin unusable(m_dir.path().toStdString()); // a folder, not a store
    EXPECT_EQ(unusable.defineQueue("X"), MQRC_Q_MGR_NOT_AVAILABLE);
}

// The second argument of deleteQueue decides whether messages may be purged. With false, the three
// messages block the delete; with true, the queue goes together with the one message put after the
// clear.
TEST_F(QueueAdminTest, ClearsAndDeletesQueues)
{
    putAll("Q", {"a", "b", "c"});
    EXPECT_EQ(m_admin.deleteQueue("Q", false), MQRC_Q_NOT_EMPTY);
    std::int64_t removed = 0;
    EXPECT_EQ(m_admin.clearQueue("Q", removed), MQRC_NONE);
    EXPECT_EQ(removed, 3);
    putAll("Q", {"d"});
    qmgr::QueueInfo info;
    ASSERT_EQ(m_admin.queueInfo("Q", info), MQRC_NONE);
    EXPECT_EQ(info.depth, 1);
    EXPECT_EQ(m_admin.deleteQueue("Q", true), MQRC_NONE);
    EXPECT_EQ(m_admin.queueInfo("Q", info), MQRC_UNKNOWN_OBJECT_NAME);
    // The delete must also be seen by an application opening the queue through the MQI, not only
    // by the administration calls.
    MQHOBJ hobj = 0;
    EXPECT_EQ(open(connected(), "Q", MQOO_OUTPUT, hobj), failed(MQRC_UNKNOWN_OBJECT_NAME));
}

// A message a unit of work has got is not the queue's to purge: its owner may still back it out.
TEST_F(QueueAdminTest, AQueueWhoseMessagesAUnitOfWorkHoldsIsNotEmpty)
{
    putAll("Q", {"held"});
    MQHCONN hconn = connected();
    MQHOBJ in = opened(hconn, "Q", MQOO_INPUT_SHARED);
    std::string data;
    // The get under syncpoint takes the message but leaves it uncommitted, so it still counts
    // against a delete, even one that purges.
    ASSERT_EQ(get(hconn, in, MQGMO_SYNCPOINT, data), ok);
    EXPECT_EQ(m_admin.deleteQueue("Q", true), MQRC_Q_NOT_EMPTY);
    ASSERT_EQ(commit(hconn), ok);
    EXPECT_EQ(disconnect(hconn), ok);
    // The commit removed the message for good, so the delete now succeeds without purging.
    EXPECT_EQ(m_admin.deleteQueue("Q", false), MQRC_NONE);
}

TEST_F(QueueAdminTest, TheDefaultStoreIsMadeOnFirstUseAndPrivateToItsOwner)
{
#ifdef _WIN32
    GTEST_SKIP() << "POSIX only: the default store is in XDG_DATA_HOME and private by its file "
                    "modes; Windows keeps it in LOCALAPPDATA, private through that folder's "
                    "access list";
#endif
    QString data = m_dir.filePath("data");
    QString folder = data + "/twinfeed";
    // The environment is set before QueueAdmin is constructed, as its storePath() is checked
    // before any other call. TWINFEED_QM_STORE is unset so that the path falls back to the default
    // under XDG_DATA_HOME.
    qputenv("XDG_DATA_HOME", data.toUtf8());
    qunsetenv("TWINFEED_QM_STORE");
    qmgr::QueueAdmin admin;
    ASSERT_EQ(admin.storePath(), (folder + "/qmgr.db").toStdString());
    ASSERT_EQ(admin.defineQueue("Q"), MQRC_NONE);
    // Qt's user bits (0x0700), with nothing for group and others (0x0077).
    EXPECT_EQ(QFile::permissions(folder) & 0x0777,
              QFile::ReadUser | QFile::WriteUser | QFile::ExeUser);
    // QFile::permissions gives 0 for a missing file, so this also proves that each file exists.
    // The admin object must still be alive here: SQLite normally removes the -wal and -shm files
    // when the last connection to a database closes.
    for (const char* file : {"/qmgr.db", "/qmgr.db-wal", "/qmgr.db-shm", "/qmgr.db-input-locks"})
        EXPECT_EQ(QFile::permissions(folder + file) & 0x0777, QFile::ReadUser | QFile::WriteUser)
            << file;
}

// Only the folder of the default store is made on demand. A missing folder in a path that was
// named is refused, and the failed call must leave nothing behind on the disk.
TEST_F(QueueAdminTest, AStoreNamedInAMissingFolderIsNotMade)
{
    QString folder = m_dir.filePath("gone");
    qmgr::QueueAdmin admin((folder + "/qmgr.db").toStdString());
    EXPECT_EQ(admin.defineQueue("Q"), MQRC_Q_MGR_NOT_AVAILABLE);
    EXPECT_FALSE(QFile::exists(folder));
}

// The relay connects on every tick: the cause goes to standard error when it begins, changes or
// ends, not once a tick.
TEST_F(QueueAdminTest, MqconnWritesWhyTheStoreCannotBeOpenedOncePerChange)
{
    QString folder = m_dir.filePath("gone");
    std::string store = (folder + "/qmgr.db").toStdString();
    qputenv("TWINFEED_QM_STORE", QByteArray::fromStdString(store));
    testing::internal::CaptureStderr();
    // Ticks 0 to 2 find no folder, ticks 3 and 4 find a file that is no store, and tick 5
    // succeeds. Six attempts therefore give three lines on standard error, one at each change.
    for (int tick = 0; tick < 6; ++tick) {
        if (tick == 3) { // the folder is back, holding something else
            ASSERT_TRUE(QDir().mkpath(folder));
            QFile junk(QString::fromStdString(store));
            ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
            // 5000 bytes of 'x' lack the header of an SQLite database, so the file is not taken
            // for an empty one. The end of the block destroys junk, which closes the file and
            // flushes it before the connect below.
            junk.write(QByteArray(5000, 'x'));
        }
        if (tick == 5) { // and empty again: a store is made in the folder named
            ASSERT_TRUE(QFile::remove(QString::fromStdString(store)));
        }
        MQHCONN hconn = 0;
        EXPECT_EQ(connect(hconn), tick == 5 ? ok : failed(MQRC_Q_MGR_NOT_AVAILABLE)) << tick;
        // storeProblem() holds the present cause for as long as the store cannot be opened, and is
        // empty once a connect succeeds.
        EXPECT_EQ(qmgr::QueueManager::instance().storeProblem().empty(), tick == 5) << tick;
        // The result is not checked, since on the failed ticks there is no connection to end.
        disconnect(hconn);
    }
    EXPECT_EQ(timesMarked(testing::internal::GetCapturedStderr()),
              "TIME TWINFEED queue manager: the folder of the store " + store + " is missing\n" +
                  "TIME TWINFEED queue manager: " + store + " is not a store\n" +
                  "TIME TWINFEED queue manager: the store " + store + " opens again\n");
}

} // namespace
