// SPDX-License-Identifier: Apache-2.0
// The store's transactions: what ends without a commit is rolled back, a read joins the
// transaction already open, a durable write runs with synchronous=FULL, and a write that finds it
// must be durable runs again in a durable transaction.

#include "qmgr/Transaction.h"
#include "qmgr/Statement.h"
#include "qmgr/StoreConnection.h"
#include "qmgr/StoreError.h"
#include "qmgr/StoreFile.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <vector>

using namespace mq;
using qmgr::Transaction;

namespace {

// Each test gets a store of its own in a new temporary folder, with one empty table whose row
// count shows what was committed or rolled back.
class TransactionTest : public ::testing::Test {
public:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        exec("CREATE TABLE rows(value INTEGER)");
    }

    // An SQL error leaves here as a StoreError thrown by check(), which the rollback test for
    // exceptions relies on.
    void exec(const char* sql)
    {
        qmgr::check(m_connection.handle(),
                    sqlite3_exec(m_connection.handle(), sql, nullptr, nullptr, nullptr));
    }
    // For queries that give at least one row; only the first column of the first row is read. The
    // statement is local, so it is finished before the caller goes on to end a transaction.
    std::int64_t integer(const char* sql)
    {
        qmgr::Statement statement(m_connection.handle(), sql);
        auto row = statement.use();
        row.step();
        return row.integer(0);
    }
    std::int64_t rows() { return integer("SELECT count(*) FROM rows"); }
    // SQLite leaves autocommit mode at BEGIN and returns to it at COMMIT or ROLLBACK, so
    // autocommit off means that a transaction is open.
    bool inTransaction() { return !sqlite3_get_autocommit(m_connection.handle()); }

    // The order of these members matters: they are built from top to bottom and destroyed in
    // reverse, so the connection closes before the folder is deleted.
    QTemporaryDir m_dir;
    qmgr::StoreFile m_file{m_dir.filePath("store.db").toStdString(),
                           qmgr::StoreFile::Folder::MustExist};
    qmgr::StoreConnection m_connection{m_file.path()};
};

// The inner blocks end the Transaction objects: the first is destroyed uncommitted and its row
// vanishes, the second commits and its row stays.
TEST_F(TransactionTest, AWriteEndedWithoutCommitIsRolledBack)
{
    {
        Transaction write(m_connection, Transaction::Kind::Write);
        exec("INSERT INTO rows VALUES (1)");
        EXPECT_TRUE(inTransaction());
    }
    EXPECT_FALSE(inTransaction());
    EXPECT_EQ(rows(), 0);
    {
        Transaction write(m_connection, Transaction::Kind::Write);
        exec("INSERT INTO rows VALUES (1)");
        write.commit();
    }
    EXPECT_EQ(rows(), 1);
}

TEST_F(TransactionTest, AnExceptionRollsTheWriteBack)
{
    EXPECT_THROW(qmgr::inWriteTransaction(m_connection, Transaction::Kind::Write,
                                          [&](Transaction&) -> MQLONG {
                                              // This insert succeeds and the next one throws.
                                              // Finding 0 rows afterwards shows that the whole
                                              // transaction was undone, not just the failing
                                              // statement.
                                              exec("INSERT INTO rows VALUES (1)");
                                              exec("INSERT INTO no_such_table VALUES (1)");
                                              return MQRC_NONE;
                                          }),
                 qmgr::StoreError);
    EXPECT_FALSE(inTransaction());
    EXPECT_EQ(rows(), 0);
}

// SQLite refuses a BEGIN inside an open transaction, so an inner read has to use the outer one and
// leave its end to the owner. That is also why it sees the uncommitted row.
TEST_F(TransactionTest, AReadJoinsTheTransactionAlreadyOpen)
{
    Transaction write(m_connection, Transaction::Kind::Write);
    exec("INSERT INTO rows VALUES (1)");
    {
        Transaction read(m_connection, Transaction::Kind::Read);
        EXPECT_EQ(rows(), 1);
        read.commit();
    }
    EXPECT_TRUE(inTransaction()); // neither the read's commit nor its end ended the write
    {
        Transaction read(m_connection, Transaction::Kind::Read);
    }
    EXPECT_TRUE(inTransaction());
    write.rollback();
    EXPECT_FALSE(inTransaction());
    EXPECT_EQ(rows(), 0);
}

TEST_F(TransactionTest, ADurableWriteRunsWithSynchronousFull)
{
    constexpr int kNormal = 1;
    constexpr int kFull = 2;
    {
        Transaction write(m_connection, Transaction::Kind::DurableWrite);
        EXPECT_TRUE(write.durable());
        EXPECT_EQ(integer("PRAGMA synchronous"), kFull);
    }
    {
        // Run after the durable write on the same connection, this shows that FULL does not stay
        // in force for later ordinary writes.
        Transaction write(m_connection, Transaction::Kind::Write);
        EXPECT_FALSE(write.durable());
        EXPECT_EQ(integer("PRAGMA synchronous"), kNormal);
    }
}

TEST_F(TransactionTest, AWriteThatMustBeDurableRunsAgainInADurableTransaction)
{
    // Lives outside the store, so the rollback of the first run does not erase its entry.
    std::vector<bool> runs; // durable, for each run of the body
    MQLONG reason = qmgr::inWriteTransaction(
        m_connection, Transaction::Kind::Write, [&](Transaction& write) -> MQLONG {
            runs.push_back(write.durable());
            exec("INSERT INTO rows VALUES (1)");
            // The first run is not durable and returns kNeedsDurable, so its work is rolled back
            // and the body is called again, now durable. A body passed to inWriteTransaction may
            // thus run twice and must bear repeating.
            return write.durable() ? MQRC_NONE : qmgr::kNeedsDurable;
        });
    EXPECT_EQ(reason, MQRC_NONE);
    EXPECT_EQ(runs, (std::vector<bool>{false, true}));
    EXPECT_EQ(rows(), 1); // the first run's insert was rolled back
}

// In the MQI, MQRC_Q_FULL comes with a failed call, while MQRC_PRIORITY_EXCEEDS_MAXIMUM is a
// warning on a put that succeeded. The first must roll back and the second commit, and both
// reasons reach the caller unchanged.
TEST_F(TransactionTest, AWriteIsCommittedUnlessItsReasonIsAFailure)
{
    auto insertWith = [&](MQLONG reason) {
        return qmgr::inWriteTransaction(m_connection, Transaction::Kind::Write,
                                        [&](Transaction&) -> MQLONG {
                                            exec("INSERT INTO rows VALUES (1)");
                                            return reason;
                                        });
    };
    EXPECT_EQ(insertWith(MQRC_Q_FULL), MQRC_Q_FULL);
    EXPECT_EQ(rows(), 0);
    EXPECT_EQ(insertWith(MQRC_PRIORITY_EXCEEDS_MAXIMUM), MQRC_PRIORITY_EXCEEDS_MAXIMUM);
    EXPECT_EQ(rows(), 1);
    EXPECT_FALSE(inTransaction());
}

} // namespace
