// SPDX-License-Identifier: Apache-2.0
// WAL checkpoints run on a thread of the queue manager, not in the MQI call that fills the WAL:
// what a process wrote reaches the database file while it keeps its connection, and when it
// has had no connection for a moment; a process that only read leaves the WAL alone.

#include "MqiFixture.h"

#include <QProcess>
#include <sqlite3.h>

#include <chrono>
#include <filesystem>
#include <thread>

using namespace mq;

namespace {

class CheckpointTest : public MqiFixture {
public:
    // The messages of Q in the database file alone, without its WAL: what has been checkpointed.
    // -1 while the copy cannot be read (taken in the middle of a checkpoint, say).
    int checkpointedDepth()
    {
        std::string copy = m_dir.filePath("copy.db").toStdString();
        for (const char* suffix : {"", "-wal", "-shm"})
            std::filesystem::remove(copy + suffix);
        std::filesystem::copy_file(m_storePath, copy);
        sqlite3* db = nullptr;
        sqlite3_stmt* count = nullptr;
        int depth = -1;
        if (sqlite3_open_v2(copy.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK &&
            sqlite3_prepare_v2(db,
                               "SELECT count(*) FROM messages WHERE queue_id = "
                               "(SELECT id FROM queues WHERE name = 'Q')",
                               -1, &count, nullptr) == SQLITE_OK &&
            sqlite3_step(count) == SQLITE_ROW)
            depth = sqlite3_column_int(count, 0);
        sqlite3_finalize(count);
        sqlite3_close(db);
        return depth;
    }

    // 60 messages of 100 000 bytes to Q, about 6 MB: past the WAL's checkpoint size of about
    // 4 MB.
    void putPastTheCheckpointSize(MQHCONN hconn)
    {
        qmgr::QueueAttributes large;
        large.maxMsgLength = 200000;
        ASSERT_EQ(m_admin.alterQueue("Q", large), MQRC_NONE);
        MQHOBJ out = opened(hconn, "Q", MQOO_OUTPUT);
        const std::string message(100000, 'm');
        for (int i = 0; i < 60; ++i)
            ASSERT_EQ(put(hconn, out, message), ok);
    }

    // Waits (at most ten seconds) until the database file holds at least `depth` messages of Q.
    int waitForCheckpointedDepth(int depth)
    {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        int found = checkpointedDepth();
        while (found < depth && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            found = checkpointedDepth();
        }
        return found;
    }
};

TEST_F(CheckpointTest, AFullWalIsCheckpointedWhileTheProcessStaysConnected)
{
    MQHCONN hconn = connected();
    ASSERT_NO_FATAL_FAILURE(putPastTheCheckpointSize(hconn));
    EXPECT_GT(waitForCheckpointedDepth(1), 0);
    EXPECT_EQ(disconnect(hconn), ok);
}

TEST_F(CheckpointTest, WhatAProcessWroteIsCheckpointedOnceItHasNoConnection)
{
    putAll("Q", {"one", "two", "three"}); // ends with MQDISC
    EXPECT_EQ(waitForCheckpointedDepth(3), 3);
}

// A large get by another process while this one keeps the store open: however large the WAL grew
// meanwhile, the getter's end truncates it.
TEST_F(CheckpointTest, ALargeGetLeavesASmallWal)
{
    constexpr int kMessages = 20000;
    qmgr::QueueAttributes deep;
    deep.maxQDepth = kMessages;
    ASSERT_EQ(m_admin.alterQueue("Q", deep), MQRC_NONE);
    MQHCONN hconn = connected();
    MQHOBJ out = opened(hconn, "Q", MQOO_OUTPUT);
    const std::string message(100, 'm');
    for (int i = 0; i < kMessages; ++i)
        ASSERT_EQ(put(hconn, out, message), ok);

    QProcess getter;
    getter.start(TWINFEED_BINARY_DIR "/src/cli/twinfeed-qm",
                 {"get", "Q", "--all", "--store", QString::fromStdString(m_storePath)});
    // A bound on a hung getter, not on its speed: under wine on a busy machine it takes a minute.
    ASSERT_TRUE(getter.waitForFinished(300000));
    EXPECT_EQ(getter.exitCode(), 0) << getter.readAllStandardError().toStdString();
    EXPECT_EQ(getter.readAllStandardOutput().count('\n'), kMessages);
    EXPECT_LE(std::filesystem::file_size(m_storePath + "-wal"), 4u * 1024 * 1024);
    EXPECT_EQ(disconnect(hconn), ok);
}

} // namespace

// A process that only read leaves the WAL of a process that still writes as it is: cut to
// nothing, it would make the writer's next writes take new blocks of the file.
TEST_F(CheckpointTest, AProcessThatOnlyReadLeavesTheWalAsItIs)
{
    MQHCONN hconn = connected();
    // As a busy relay's WAL is: this process's checkpointer at work.
    ASSERT_NO_FATAL_FAILURE(putPastTheCheckpointSize(hconn));
    const auto walSize = std::filesystem::file_size(m_storePath + "-wal");

    QProcess reader;
    reader.start(TWINFEED_BINARY_DIR "/src/cli/twinfeed-qm",
                 {"depth", "Q", "--store", QString::fromStdString(m_storePath)});
    ASSERT_TRUE(reader.waitForFinished(300000));
    EXPECT_EQ(reader.readAllStandardOutput().trimmed(), "60");
    EXPECT_EQ(std::filesystem::file_size(m_storePath + "-wal"), walSize);
    EXPECT_EQ(disconnect(hconn), ok);
}
