// SPDX-License-Identifier: Apache-2.0
// The store's tables and indexes, and the migrations from earlier formats.

#include "qmgr/StoreSchema.h"

#include "qmgr/Statement.h"
#include "qmgr/StoreConnection.h"
#include "qmgr/StoreError.h"
#include "qmgr/StoreProperties.h"
#include "qmgr/StoreTopics.h"
#include "qmgr/Transaction.h"

#include <cstdint>
#include <sqlite3.h>
#include <string>

namespace qmgr {

namespace {

// The store's format, in PRAGMA user_version. 0: the first format, whose message ids came from
// AUTOINCREMENT and whose MsgIds were all indexed; 1: the second, without units of work; 2: the
// third, without topics, subscriptions, message properties and the queue attributes of
// kQueueSettings. A store in any is converted when opened.
constexpr int kSchemaVersion = 3;

// Message ids are never reused, and rise in put order: a new message takes one more than the
// highest id in the table or than last_message_id, the highest id ever removed from its top.
// A MsgId that the queue manager made encodes the message's id (msg_id is NULL then); only the
// MsgIds that putters gave are indexed.
// A message held by a unit of work names it in unit_of_work: put in it and not yet committed
// (taken 0), or got in it and not yet committed (taken 1). Only the other messages, available to
// gets, are in the delivery-order and MsgId indexes; the held ones are found by their unit of
// work. The descriptor's BackoutCount is kept in backout_count.
// SQLite rewrites a row whose size changes whole, the overflow pages of its data too, and one
// whose size stays in place, its changed pages alone: room holds 8 bytes while unit_of_work is
// NULL and none while it names a unit of work (an 8-byte integer, StoreUnitsOfWork), and the data
// comes last, so that a get in a unit of work and its backout write the row's first page alone.
constexpr const char* kMessagesTable = R"(
CREATE TABLE messages(
    id INTEGER PRIMARY KEY,
    queue_id INTEGER NOT NULL,
    rank INTEGER NOT NULL,
    msg_id BLOB,
    correl_id BLOB NOT NULL,
    persistent INTEGER NOT NULL,
    descriptor BLOB NOT NULL,
    unit_of_work INTEGER,
    room BLOB DEFAULT x'0000000000000000',
    taken INTEGER NOT NULL DEFAULT 0,
    backout_count INTEGER NOT NULL DEFAULT 0,
    data BLOB NOT NULL);
)";
constexpr const char* kMessageIndexes = R"(
CREATE INDEX messages_in_order ON messages(queue_id, rank, id) WHERE unit_of_work IS NULL;
CREATE INDEX messages_by_msg_id ON messages(queue_id, msg_id, rank)
    WHERE msg_id IS NOT NULL AND unit_of_work IS NULL;
CREATE INDEX messages_in_units_of_work ON messages(unit_of_work, taken, queue_id)
    WHERE unit_of_work IS NOT NULL;
)";
// The puts that a unit of work wrote without their data (UnitOfWork): each has its message's id
// and its place in the queue's depth, and takes its row in messages at the commit, its data
// written once. A unit of work has them only beside a message it got, which names it in messages.
// The table holds only puts not yet committed, and is read by unit of work only at backouts: no
// index, one page fewer to write for each of the two transactions that use a row.
constexpr const char* kHeldPutsTable = R"(
CREATE TABLE held_puts(
    id INTEGER PRIMARY KEY,
    unit_of_work INTEGER NOT NULL,
    queue_id INTEGER NOT NULL);
)";

constexpr const char* kOtherTables = R"(
CREATE TABLE queue_manager(
    id INTEGER PRIMARY KEY CHECK (id = 1),
    stopped INTEGER NOT NULL DEFAULT 0,
    epoch INTEGER NOT NULL DEFAULT 0,
    last_message_id INTEGER NOT NULL DEFAULT 0,
    max_uncommitted_msgs INTEGER NOT NULL DEFAULT 10000);
INSERT INTO queue_manager(id) VALUES (1);
CREATE TABLE queues(
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    name TEXT NOT NULL UNIQUE,
    max_depth INTEGER NOT NULL,
    max_msg_length INTEGER NOT NULL,
    inhibit_put INTEGER NOT NULL,
    inhibit_get INTEGER NOT NULL,
    def_priority INTEGER NOT NULL,
    def_persistence INTEGER NOT NULL,
    depth INTEGER NOT NULL DEFAULT 0);
)";
// From the first format: the messages keep their ids, MsgIds (all indexed, as given) and order.
constexpr const char* kFromFirstFormat = R"(
ALTER TABLE queue_manager ADD COLUMN last_message_id INTEGER NOT NULL DEFAULT 0;
ALTER TABLE queue_manager ADD COLUMN max_uncommitted_msgs INTEGER NOT NULL DEFAULT 10000;
UPDATE queue_manager SET last_message_id =
    coalesce((SELECT seq FROM sqlite_sequence WHERE name = 'messages'), 0);
)";
// From the second format: every message is available, none held by a unit of work.
constexpr const char* kFromSecondFormat = R"(
ALTER TABLE queue_manager ADD COLUMN max_uncommitted_msgs INTEGER NOT NULL DEFAULT 10000;
)";
// From either: the messages, with their ids, MsgIds and order, into the table of this format.
constexpr const char* kEarlierMessages = R"(
ALTER TABLE messages RENAME TO earlier_messages;
DROP INDEX messages_in_order;
DROP INDEX messages_by_msg_id;
)";
constexpr const char* kFromEarlierMessages = R"(
INSERT INTO messages(id, queue_id, rank, msg_id, correl_id, persistent, descriptor, data)
    SELECT id, queue_id, rank, msg_id, correl_id, persistent, descriptor, data
    FROM earlier_messages;
DROP TABLE earlier_messages;
)";

// What MQSET and MQINQ answer beyond the first attributes: a queue's trigger and backout
// attributes and its creation time (local, "yyyy-mm-dd hh.mm.ss"), the queue manager's dead-letter
// queue and its identifier, made once for the store. Added to the tables of every earlier format
// too: a queue of an earlier store takes the conversion's time as its creation time.
constexpr const char* kQueueSettings = R"(
ALTER TABLE queues ADD COLUMN trigger_control INTEGER NOT NULL DEFAULT 0;
ALTER TABLE queues ADD COLUMN trigger_type INTEGER NOT NULL DEFAULT 1;
ALTER TABLE queues ADD COLUMN trigger_depth INTEGER NOT NULL DEFAULT 1;
ALTER TABLE queues ADD COLUMN trigger_msg_priority INTEGER NOT NULL DEFAULT 0;
ALTER TABLE queues ADD COLUMN trigger_data TEXT NOT NULL DEFAULT '';
ALTER TABLE queues ADD COLUMN backout_threshold INTEGER NOT NULL DEFAULT 0;
ALTER TABLE queues ADD COLUMN backout_requeue_q TEXT NOT NULL DEFAULT '';
ALTER TABLE queues ADD COLUMN created TEXT NOT NULL DEFAULT '';
UPDATE queues SET created = strftime('%Y-%m-%d %H.%M.%S', 'now', 'localtime');
ALTER TABLE queue_manager ADD COLUMN dead_letter_q TEXT NOT NULL DEFAULT '';
ALTER TABLE queue_manager ADD COLUMN identifier TEXT NOT NULL DEFAULT '';
UPDATE queue_manager SET identifier = 'TWINFEED_' ||
    strftime('%Y-%m-%d_%H.%M.%S', 'now', 'localtime') || '_' || lower(hex(randomblob(4)));
)";

} // namespace

void prepareSchema(StoreConnection& connection)
{
    sqlite3* db = connection.handle();
    auto exec = [&](const char* sql) {
        check(db, sqlite3_exec(db, sql, nullptr, nullptr, nullptr));
    };
    auto integer = [&](const char* sql) {
        Statement statement(db, sql);
        auto row = statement.use();
        row.step();
        return row.integer(0);
    };
    if (integer("PRAGMA user_version") == kSchemaVersion)
        return;
    Transaction migration(connection, Transaction::Kind::Write);
    std::int64_t version = integer("PRAGMA user_version");
    if (version == 0) {
        std::int64_t ours = integer("SELECT count(*) FROM sqlite_schema WHERE type = 'table' "
                                    "AND name IN ('queue_manager', 'queues', 'messages')");
        std::int64_t tables = integer("SELECT count(*) FROM sqlite_schema");
        if (ours == 3) {
            exec(kFromFirstFormat);
            exec(kEarlierMessages);
            exec(kMessagesTable);
            exec(kFromEarlierMessages);
        } else if (tables == 0) {
            exec(kOtherTables);
            exec(kMessagesTable);
        } else {
            throw StoreError(SQLITE_NOTADB, "tables of another kind");
        }
    } else if (version == 1) {
        exec(kFromSecondFormat);
        exec(kEarlierMessages);
        exec(kMessagesTable);
        exec(kFromEarlierMessages);
    } else if (version != 2) {
        throw StoreError(SQLITE_CANTOPEN, "made by a later version of Twinfeed");
    }
    if (version < 2) {
        exec(kMessageIndexes);
        exec(kHeldPutsTable);
    }
    exec(StoreTopics::kTables);
    exec(kMessagePropertiesSchema);
    exec(kQueueSettings);
    exec(("PRAGMA user_version = " + std::to_string(kSchemaVersion)).c_str());
    migration.commit();
}

} // namespace qmgr
