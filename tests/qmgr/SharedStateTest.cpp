// What this process keeps in memory of the store (the queue manager's state, the queues) follows
// what other processes change: their delete, stop and start are seen by the next call here.

#include "MqiFixture.h"
#include "qmgr/InputLock.h"

#include <QProcess>
#include <sqlite3.h>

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
