// What this process keeps in memory of the store (the queue manager's state, the queues) follows
// what other processes change: their delete, stop and start are seen by the next call here.

#include "MqiFixture.h"

#include <QProcess>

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
