// SPDX-License-Identifier: Apache-2.0
// A failure of SQLite inside the store keeps SQLite's extended code beside the primary one, and
// the MQI boundary turns it into the reason code of its primary code.

#include "qmgr/StoreError.h"
#include "qmgr/Reasons.h"
#include "qmgr/Statement.h"
#include "qmgr/StoreConnection.h"
#include "qmgr/StoreFile.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sqlite3.h>

using namespace mq;

namespace {

// reasonForCurrentException() takes no argument and works on the exception being handled, so the
// error has to be thrown and the call made inside the catch block.
MQLONG reasonFor(const qmgr::StoreError& error)
{
    try {
        throw error;
    } catch (...) {
        return qmgr::reasonForCurrentException();
    }
}

TEST(StoreErrorTest, AFailedStatementGivesThePrimaryAndTheExtendedCode)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Declared before the connection, so that it is destroyed after the connection has closed.
    qmgr::StoreFile file(dir.filePath("store.db").toStdString(),
                         qmgr::StoreFile::Folder::MustExist);
    qmgr::StoreConnection connection(file.path());
    sqlite3* db = connection.handle();
    qmgr::check(
        db, sqlite3_exec(db, "CREATE TABLE names(name TEXT UNIQUE)", nullptr, nullptr, nullptr));
    qmgr::Statement insert(db, "INSERT INTO names VALUES ('Q')");
    insert.use().run();
    try {
        // The same prepared statement runs a second time, and the UNIQUE column refuses the row.
        // FAIL is reached only if nothing was thrown.
        insert.use().run();
        FAIL() << "a second row of the same name was inserted";
    } catch (const qmgr::StoreError& error) {
        EXPECT_EQ(error.code(), SQLITE_CONSTRAINT);
        // SQLite keeps the primary code in the low byte of the extended one: 2067 is 8 * 256 + 19,
        // and 19 is SQLITE_CONSTRAINT.
        EXPECT_EQ(error.extendedCode(), SQLITE_CONSTRAINT_UNIQUE);
    }
}

TEST(StoreErrorTest, AFailedOpenGivesTheSystemErrorNumber)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    try {
        // SQLite can create a missing database file but not a missing folder, so the open itself
        // fails.
        qmgr::StoreConnection connection(dir.filePath("missing/store.db").toStdString());
        FAIL() << "a store in a missing folder was opened";
    } catch (const qmgr::StoreError& error) {
        EXPECT_EQ(error.code(), SQLITE_CANTOPEN);
        // Only tested for being set, as the number is the operating system's own.
        EXPECT_NE(error.systemErrno(), 0);
    }
}

// Plain and extended codes are mixed on purpose: SQLITE_BUSY_SNAPSHOT is 517, or 2 * 256 + 5, and
// must give the reason of its primary code 5, SQLITE_BUSY.
TEST(StoreErrorTest, TheReasonCodeFollowsThePrimaryCode)
{
    EXPECT_EQ(reasonFor(qmgr::StoreError(SQLITE_CORRUPT, "damaged")), MQRC_OBJECT_DAMAGED);
    EXPECT_EQ(reasonFor(qmgr::StoreError(SQLITE_CORRUPT_INDEX, "damaged")), MQRC_OBJECT_DAMAGED);
    EXPECT_EQ(reasonFor(qmgr::StoreError(SQLITE_NOTADB, "not a store")), MQRC_OBJECT_DAMAGED);
    EXPECT_EQ(reasonFor(qmgr::StoreError(SQLITE_NOMEM, "no memory")), MQRC_STORAGE_NOT_AVAILABLE);
    EXPECT_EQ(reasonFor(qmgr::StoreError(SQLITE_IOERR_WRITE, "no write")), MQRC_RESOURCE_PROBLEM);
    EXPECT_EQ(reasonFor(qmgr::StoreError(SQLITE_BUSY_SNAPSHOT, "busy")), MQRC_RESOURCE_PROBLEM);
}

} // namespace
