// SPDX-License-Identifier: Apache-2.0
// The open counts of a queue (MQIA_OPEN_INPUT_COUNT, MQIA_OPEN_OUTPUT_COUNT, twinfeed-qm status)
// across processes: another process's handles are counted, and leave the counts when it is
// killed. An MQSET seen by twinfeed-qm list in another process. And a store of the format before
// the queues' trigger and backout attributes, opened with its queues and messages.

#include "MqiFixture.h"
#include "MqiScriptProcess.h"
#include "qmgr/QueueManager.h"
#include "qmgr/QueueSettings.h"

#include <QFile>
#include <QProcess>

#include <utility>

using namespace mq;

namespace {

// Each test here starts another process. Qt starts it through a vfork-like clone, whose child runs
// in the parent's memory and so corrupts ThreadSanitizer's records of the parent, and gcc's
// ThreadSanitizer cannot run a program that loads libtwinfeed_mqi (mqi_script).
#ifdef __SANITIZE_THREAD__
#define SKIP_UNDER_THREAD_SANITIZER() GTEST_SKIP() << "starts another process"
#else
#define SKIP_UNDER_THREAD_SANITIZER() static_cast<void>(0)
#endif

class OpenCountTest : public MqiFixture {
public:
    // The input and output counts, as twinfeed-qm status gives them.
    std::pair<std::int64_t, std::int64_t> counts(const std::string& queue = "Q")
    {
        qmgr::QueueInfo info;
        EXPECT_EQ(m_admin.queueStatus(queue, info), MQRC_NONE);
        return {info.openInputCount, info.openOutputCount};
    }
};

TEST_F(OpenCountTest, CountsTheHandlesOfEveryProcessUntilItsEnd)
{
    SKIP_UNDER_THREAD_SANITIZER();
    ASSERT_EQ(m_admin.defineQueue("OTHER"), MQRC_NONE);
    MQHCONN hconn = connected();
    MQHOBJ input = opened(hconn, "Q", MQOO_INPUT_SHARED);
    EXPECT_EQ(counts(), std::make_pair(std::int64_t{1}, std::int64_t{0}));

    {
        Script holder;
        ASSERT_EQ(holder.call("conn"), "0 0");
        ASSERT_EQ(holder.call("open i Q INPUT_SHARED"), "0 0");
        ASSERT_EQ(holder.call("open o Q OUTPUT"), "0 0");
        ASSERT_EQ(holder.call("open b Q BROWSE+INPUT_SHARED+OUTPUT+INQUIRE"), "0 0");
        ASSERT_EQ(holder.call("open x OTHER OUTPUT"), "0 0");
        ASSERT_EQ(holder.call("open n Q BROWSE+INQUIRE"), "0 0"); // neither input nor output
        EXPECT_EQ(counts(), std::make_pair(std::int64_t{3}, std::int64_t{2}));
        EXPECT_EQ(counts("OTHER"), std::make_pair(std::int64_t{0}, std::int64_t{1}));
        EXPECT_EQ(holder.end("kill"), Script::Ending::Killed);
    }
    EXPECT_EQ(counts(), std::make_pair(std::int64_t{1}, std::int64_t{0}));
    EXPECT_EQ(counts("OTHER"), std::make_pair(std::int64_t{0}, std::int64_t{0}));

    // The locks are the handles' own: an exclusive open still excludes, and closing one handle
    // leaves the other's count.
    MQHOBJ output = opened(hconn, "Q", MQOO_OUTPUT);
    MQHOBJ exclusive = 0;
    EXPECT_EQ(open(hconn, "Q", MQOO_INPUT_EXCLUSIVE, exclusive),
              (Result{MQCC_FAILED, MQRC_OBJECT_IN_USE}));
    EXPECT_EQ(close(hconn, input), ok);
    EXPECT_EQ(counts(), std::make_pair(std::int64_t{0}, std::int64_t{1}));
    EXPECT_EQ(close(hconn, output), ok);
    EXPECT_EQ(counts(), std::make_pair(std::int64_t{0}, std::int64_t{0}));
    disconnect(hconn);
}

TEST_F(OpenCountTest, AnMqsetIsSeenByTwinfeedQmList)
{
    SKIP_UNDER_THREAD_SANITIZER();
    MQHCONN hconn = connected();
    MQHOBJ hobj = opened(hconn, "Q", MQOO_SET);
    MQLONG selectors[] = {MQIA_TRIGGER_CONTROL, MQIA_TRIGGER_TYPE, MQIA_TRIGGER_DEPTH,
                          MQCA_TRIGGER_DATA, MQIA_INHIBIT_PUT};
    MQLONG values[] = {MQTC_ON, MQTT_DEPTH, 5, MQQA_PUT_INHIBITED};
    MQCHAR data[] = "run me";
    EXPECT_EQ(qmgr::QueueManager::instance().set(
                  hconn, hobj, qmgr::QueueSettings(5, selectors, 4, values, 6, data)),
              MQRC_NONE);
    QProcess tool;
    tool.start(TWINFEED_BINARY_DIR "/src/cli/twinfeed-qm",
               {"list", "Q", "--store", QString::fromStdString(m_storePath)});
    ASSERT_TRUE(tool.waitForFinished(30000));
    EXPECT_EQ(tool.readAllStandardOutput(),
              "Q depth 0 available 0 uncommitted-puts 0 uncommitted-gets 0 max-depth 5000 "
              "max-msg-length 4194304 put inhibited get enabled priority 0 persistence no "
              "trigger on type depth depth 5 priority 0 data run me\n");
    MQHOBJ output = opened(hconn, "Q", MQOO_OUTPUT);
    EXPECT_EQ(put(hconn, output, "refused"), (Result{MQCC_FAILED, MQRC_PUT_INHIBITED}));
    disconnect(hconn);
}

// A store of format 2 (made by the twinfeed-qm of its time; SRC holds "second" and "third"):
// opened, its queues take the added attributes' defaults and keep their messages.
TEST_F(OpenCountTest, AStoreOfTheFormatBeforeKeepsItsQueuesAndMessages)
{
    const std::string path = m_dir.filePath("format2.db").toStdString();
    ASSERT_TRUE(QFile::copy(TWINFEED_TEST_DATA "/store_format2.db", QString::fromStdString(path)));
    QFile::setPermissions(QString::fromStdString(path), QFile::ReadOwner | QFile::WriteOwner);
    qmgr::QueueAdmin admin(path);
    qmgr::QueueInfo info;
    ASSERT_EQ(admin.queueInfo("SRC", info), MQRC_NONE);
    EXPECT_EQ(info.depth, 2);
    EXPECT_EQ(info.attributes.triggerType, MQTT_FIRST);
    EXPECT_EQ(info.attributes.triggerDepth, 1);
    EXPECT_EQ(info.creationDate.size(), 10u); // the conversion's time
    EXPECT_EQ(info.creationTime.size(), 8u);
    qmgr::QueueManagerInfo queueManager;
    ASSERT_EQ(admin.queueManagerInfo(queueManager), MQRC_NONE);
    EXPECT_EQ(queueManager.identifier.rfind("TWINFEED_", 0), 0u);
    EXPECT_EQ(queueManager.deadLetterQName, "");

    qputenv("TWINFEED_QM_STORE", QByteArray::fromStdString(path));
    MQHCONN hconn = connected();
    MQHOBJ hobj = opened(hconn, "SRC", MQOO_INPUT_SHARED);
    std::string data;
    EXPECT_EQ(get(hconn, hobj, MQGMO_NO_SYNCPOINT, data), ok);
    EXPECT_EQ(data, "second");
    EXPECT_EQ(get(hconn, hobj, MQGMO_NO_SYNCPOINT, data), ok);
    EXPECT_EQ(data, "third");
    disconnect(hconn);
}

} // namespace
