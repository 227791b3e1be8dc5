// SPDX-License-Identifier: Apache-2.0
// What this process keeps in memory of the store (the queue manager's state, the queues) follows
// what other processes change: their delete, stop and start are seen by the next call here.

#include "MqiFixture.h"
#include "qmgr/LockFile.h"
#include "qmgr/StoreFile.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <sqlite3.h>

#include <thread>

using namespace mq;

namespace {

class SharedStateTest : public MqiFixture {
public:
    // twinfeed-qm, another process, on this store.
    void administer(const QStringList& arguments)
    {
        QProcess tool;
        tool.start(TWINFEED_BINARY_DIR "/src/cli/twinfeed-qm",
                   QStringList(arguments) << "--store" << QString::fromStdString(m_storePath));
        ASSERT_TRUE(tool.waitForFinished(30000));
        ASSERT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
    }

    // A process that commits a change of definitions or state and is killed before it counts
    // it: the lock file's descriptors close, as the kernel closes them at a kill.
    void commitAndDie(const char* sql)
    {
        qmgr::LockFile dying(m_storePath, 0600);
        dying.beginChange();
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(m_storePath.c_str(), &db), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK)
            << sqlite3_errmsg(db);
        sqlite3_close(db);
    }
};

TEST_F(SharedStateTest, AnotherProcessesChangesAreSeenByTheNextCall)
{
    MQHCONN hconn = connected();
    MQHOBJ browse = opened(hconn, "Q", MQOO_BROWSE); // what it knows is in memory now
    MQHOBJ hobj = 0;

    administer({"define", "NEW"});
    EXPECT_EQ(open(hconn, "NEW", MQOO_OUTPUT, hobj), ok);
    administer({"delete", "NEW"});
    EXPECT_EQ(open(hconn, "NEW", MQOO_OUTPUT, hobj), failed(MQRC_UNKNOWN_OBJECT_NAME));

    administer({"stop"});
    EXPECT_EQ(open(hconn, "Q", MQOO_OUTPUT, hobj), failed(MQRC_CONNECTION_BROKEN));
    EXPECT_EQ(close(hconn, browse), failed(MQRC_CONNECTION_BROKEN));
    MQHCONN another = 0;
    EXPECT_EQ(connect(another), failed(MQRC_Q_MGR_NOT_AVAILABLE));
    EXPECT_EQ(disconnect(hconn), failed(MQRC_CONNECTION_BROKEN));

    administer({"start"});
    hconn = connected();
    EXPECT_EQ(open(hconn, "Q", MQOO_OUTPUT, hobj), ok);
    EXPECT_EQ(disconnect(hconn), ok);
}

} // namespace

TEST_F(SharedStateTest, AChangeWhoseProcessWasKilledBeforeCountingItIsSeenByTheNextCall)
{
    MQHCONN hconn = connected();
    MQHOBJ hobj = 0;
    administer({"define", "NEW"});
    EXPECT_EQ(open(hconn, "NEW", MQOO_OUTPUT, hobj), ok); // what it knows is in memory now

    commitAndDie("DELETE FROM queues WHERE name = 'NEW'");
    EXPECT_EQ(open(hconn, "NEW", MQOO_OUTPUT, hobj), failed(MQRC_UNKNOWN_OBJECT_NAME));
    // Kept in memory again after that, and still following the changes of others.
    administer({"define", "NEW"});
    EXPECT_EQ(open(hconn, "NEW", MQOO_OUTPUT, hobj), ok);

    commitAndDie("UPDATE queue_manager SET stopped = 1, epoch = epoch + 1");
    MQHCONN another = 0;
    EXPECT_EQ(connect(another), failed(MQRC_Q_MGR_NOT_AVAILABLE));
    EXPECT_EQ(open(hconn, "Q", MQOO_OUTPUT, hobj), failed(MQRC_CONNECTION_BROKEN));
    administer({"start"});
    EXPECT_EQ(connect(another), ok);
    administer({"delete", "NEW"});
    EXPECT_EQ(open(another, "NEW", MQOO_OUTPUT, hobj), failed(MQRC_UNKNOWN_OBJECT_NAME));
}

namespace {

// The store file deleted under this process (all its files, as "rm store.db*" does), or then
// replaced by a new store that twinfeed-qm makes at the path.
class StoreFileTest : public SharedStateTest, public testing::WithParamInterface<bool> {
public:
    void removeStoreFiles()
    {
        QFileInfo store(QString::fromStdString(m_storePath));
        QDir folder = store.dir();
        for (const QString& name : folder.entryList({store.fileName() + "*"}, QDir::Files))
            ASSERT_TRUE(folder.remove(name)) << name.toStdString();
    }
};

TEST_P(StoreFileTest, ItsConnectionsBreakAndTheNextMqconnOpensTheFileAtThePath)
{
#ifdef _WIN32
    GTEST_SKIP() << "POSIX only: Windows cannot delete or replace a file that a process holds open";
#endif
    bool replaced = GetParam();
    MQHCONN hconn = connected();
    MQHOBJ out = opened(hconn, "Q", MQOO_OUTPUT);
    MQHCONN waiting = otherConnection();
    MQHOBJ in = opened(waiting, "Q", MQOO_INPUT_SHARED);
    Result waited;
    std::thread waiter([&] {
        std::string data;
        waited = get(waiting, in, MQGMO_WAIT, data, 100, MQMD_DEFAULT, 60000);
    });

    testing::internal::CaptureStderr();
    removeStoreFiles();
    sqlite3* newStore = nullptr; // another process's open connection to the new store
    if (replaced) {
        administer({"define", "NEW"});
        administer({"put", "NEW", "fresh"});
        ASSERT_EQ(sqlite3_open(m_storePath.c_str(), &newStore), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(newStore, "SELECT count(*) FROM queues", nullptr, nullptr, nullptr),
                  SQLITE_OK);
    }
    // Noticed within the interval: a put now may still go to the deleted file.
    std::this_thread::sleep_for(qmgr::StoreFile::kCheckInterval + std::chrono::milliseconds(100));
    EXPECT_EQ(put(hconn, out, "m"), failed(MQRC_CONNECTION_BROKEN));
    waiter.join();
    EXPECT_EQ(waited, failed(MQRC_CONNECTION_BROKEN));
    EXPECT_EQ(close(hconn, out), failed(MQRC_CONNECTION_BROKEN));
    EXPECT_EQ(disconnect(hconn), failed(MQRC_CONNECTION_BROKEN));
    EXPECT_EQ(disconnect(waiting), failed(MQRC_CONNECTION_BROKEN));
    if (replaced) { // the dropped store deleted none of the new store's files
        EXPECT_TRUE(QFile::exists(QString::fromStdString(m_storePath + "-wal")));
        EXPECT_TRUE(QFile::exists(QString::fromStdString(m_storePath + "-shm")));
    }

    if (!replaced) { // not made anew in its place: a store there again is another process's
        MQHCONN refused = 0;
        EXPECT_EQ(connect(refused), failed(MQRC_Q_MGR_NOT_AVAILABLE));
        administer({"define", "OTHER"});
    }
    hconn = connected();
    MQHOBJ hobj = 0;
    if (replaced) {
        std::string data;
        EXPECT_EQ(open(hconn, "NEW", MQOO_INPUT_SHARED, hobj), ok);
        EXPECT_EQ(get(hconn, hobj, MQGMO_NO_SYNCPOINT, data), ok);
        EXPECT_EQ(data, "fresh");
    } else { // the empty store that twinfeed-qm made at the path
        EXPECT_EQ(open(hconn, "Q", MQOO_OUTPUT, hobj), failed(MQRC_UNKNOWN_OBJECT_NAME));
    }
    EXPECT_EQ(disconnect(hconn), ok);
    sqlite3_close(newStore);
    EXPECT_EQ(timesMarked(testing::internal::GetCapturedStderr()),
              "TIME TWINFEED queue manager: the store file " + m_storePath +
                  " was replaced or deleted; its connections are broken\n" +
                  (replaced ? std::string()
                            : "TIME TWINFEED queue manager: the store was deleted or replaced: " +
                                  m_storePath + "\n") +
                  "TIME TWINFEED queue manager: the store " + m_storePath + " opens again\n");
}

INSTANTIATE_TEST_SUITE_P(DeletedOrReplaced, StoreFileTest, testing::Bool(),
                         [](const auto& test) { return test.param ? "Replaced" : "Deleted"; });

} // namespace
