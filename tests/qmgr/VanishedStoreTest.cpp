// SPDX-License-Identifier: Apache-2.0
// A store that vanished under a process that had it open is not made anew in its place, where the
// process would go on with no queues and no messages: the process's MQCONN, and its
// administrative actions, are refused with the cause until a store is there again. A process's
// first use of a missing store still makes it.

#include "MqiFixture.h"
#include "qmgr/QueueManager.h"
#include "qmgr/StoreFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <thread>

using namespace mq;

namespace {

class VanishedStoreTest : public MqiFixture {
protected:
    // All of the store's files, as "rm qmgr.db*" removes them, noticed by the next call.
    void removeTheStore()
    {
        const QFileInfo store(QString::fromStdString(m_storePath));
        QDir folder = store.dir();
        for (const QString& name : folder.entryList({store.fileName() + "*"}, QDir::Files))
            ASSERT_TRUE(folder.remove(name)) << name.toStdString();
        std::this_thread::sleep_for(qmgr::StoreFile::kCheckInterval +
                                    std::chrono::milliseconds(100));
    }
    bool storeExists() const { return QFile::exists(QString::fromStdString(m_storePath)); }
};

TEST_F(VanishedStoreTest, IsRefusedWithItsCauseUntilAnotherProcessMakesOne)
{
#ifdef _WIN32
    GTEST_SKIP() << "POSIX only: Windows cannot delete a file that a process holds open";
#endif
    putAll("Q", {"before"});
    removeTheStore();

    testing::internal::CaptureStderr();
    for (int attempt = 0; attempt < 3; ++attempt) {
        MQHCONN hconn = 0;
        EXPECT_EQ(connect(hconn), failed(MQRC_Q_MGR_NOT_AVAILABLE)) << attempt;
        EXPECT_EQ(hconn, 0);
    }
    EXPECT_EQ(m_admin.defineQueue("NEW"), MQRC_Q_MGR_NOT_AVAILABLE);
    EXPECT_EQ(qmgr::QueueManager::instance().storeProblem(),
              "the store was deleted or replaced: " + m_storePath);
    EXPECT_FALSE(storeExists()) << "no empty store in its place";

    // Another process's first use makes a store at the path: this process takes it.
    QProcess tool;
    tool.start(TWINFEED_BINARY_DIR "/src/cli/twinfeed-qm",
               {"define", "Q", "--store", QString::fromStdString(m_storePath)});
    ASSERT_TRUE(tool.waitForFinished(30000));
    ASSERT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
    MQHCONN hconn = connected();
    std::string data;
    EXPECT_EQ(get(hconn, opened(hconn, "Q", MQOO_INPUT_SHARED), MQGMO_NO_SYNCPOINT, data),
              failed(MQRC_NO_MSG_AVAILABLE))
        << "the new store's queue, empty";
    EXPECT_EQ(disconnect(hconn), ok);

    // The cause once, however often it is met (after the line of the first MQCONN that found the
    // file gone), and the store's return.
    EXPECT_EQ(timesMarked(testing::internal::GetCapturedStderr()),
              "TIME TWINFEED queue manager: the store file " + m_storePath +
                  " was replaced or deleted; its connections are broken\n"
                  "TIME TWINFEED queue manager: the store was deleted or replaced: " +
                  m_storePath + "\nTIME TWINFEED queue manager: the store " + m_storePath +
                  " opens again\n");
}

// A process that never had the store open makes it on its first use, as ever.
TEST_F(VanishedStoreTest, AFirstUseStillMakesTheStore)
{
    const std::string fresh = m_dir.filePath("fresh.db").toStdString();
    qputenv("TWINFEED_QM_STORE", QByteArray::fromStdString(fresh));
    MQHCONN hconn = connected();
    EXPECT_EQ(disconnect(hconn), ok);
    EXPECT_TRUE(QFile::exists(QString::fromStdString(fresh)));
}

} // namespace
