// SPDX-License-Identifier: Apache-2.0
// The store writes each WAL frame's header and page with one write: a WAL left as a process wrote
// it, with no checkpoint and no shared index, is read back whole by plain SQLite, whose recovery
// checks every frame's header and checksum and stops at the first that is wrong.

#include "MqiFixture.h"

#include <sqlite3.h>

#include <filesystem>
#include <string>
#include <vector>

using namespace mq;

namespace {

class WalFramesTest : public MqiFixture {
public:
    // The data of Q's messages, in the order of their ids, from a copy of the database file and
    // its WAL opened by SQLite's own VFS, which recovers the WAL as after a crash.
    std::vector<std::string> recoveredMessages()
    {
        const std::string copy = m_dir.filePath("copy.db").toStdString();
        for (const char* suffix : {"", "-wal", "-shm"})
            std::filesystem::remove(copy + suffix);
        std::filesystem::copy_file(m_storePath, copy);
        std::filesystem::copy_file(m_storePath + "-wal", copy + "-wal");
        sqlite3* db = nullptr;
        sqlite3_stmt* select = nullptr;
        std::vector<std::string> messages;
        if (sqlite3_open_v2(copy.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK &&
            sqlite3_prepare_v2(db,
                               "SELECT data FROM messages WHERE queue_id = "
                               "(SELECT id FROM queues WHERE name = 'Q') ORDER BY id",
                               -1, &select, nullptr) == SQLITE_OK) {
            while (sqlite3_step(select) == SQLITE_ROW)
                messages.emplace_back(static_cast<const char*>(sqlite3_column_blob(select, 0)),
                                      static_cast<std::size_t>(sqlite3_column_bytes(select, 0)));
        }
        sqlite3_finalize(select);
        sqlite3_close(db);
        return messages;
    }
};

// Small messages, and large ones whose pages overflow, one of them longer than the frames that
// the store writes at once; each put on its own, and all of them in a unit of work, whose commit
// syncs the WAL as it writes.
TEST_F(WalFramesTest, AWalLeftByAConnectedProcessIsRecoveredWhole)
{
    for (const bool inUnitOfWork : {false, true}) {
        SCOPED_TRACE(inUnitOfWork ? "in a unit of work" : "each put on its own");
        std::int64_t removed = 0;
        ASSERT_EQ(m_admin.clearQueue("Q", removed), MQRC_NONE);
        qmgr::QueueAttributes large;
        large.maxMsgLength = 400000;
        ASSERT_EQ(m_admin.alterQueue("Q", large), MQRC_NONE);
        std::vector<std::string> sent;
        for (std::size_t size : {1, 100, 4096, 5000, 30000, 70000, 300000})
            sent.push_back(std::string(size, static_cast<char>('a' + sent.size())));
        sent.push_back(std::string("\0\xff bytes \x80", 11));
        MQHCONN hconn = connected(); // kept: no idle checkpoint copies the WAL away
        MQHOBJ out = opened(hconn, "Q", MQOO_OUTPUT);
        MQMD md = MQMD_DEFAULT;
        md.Persistence = MQPER_PERSISTENT;
        MQPMO pmo = MQPMO_DEFAULT;
        pmo.Options = inUnitOfWork ? MQPMO_SYNCPOINT : MQPMO_NO_SYNCPOINT;
        for (const std::string& message : sent)
            ASSERT_EQ(put(hconn, out, message, md, pmo), ok);
        if (inUnitOfWork) {
            ASSERT_EQ(commit(hconn), ok);
        }
        ASSERT_GT(std::filesystem::file_size(m_storePath + "-wal"), 300000u);
        EXPECT_EQ(recoveredMessages(), sent);
        EXPECT_EQ(disconnect(hconn), ok);
    }
}

} // namespace
