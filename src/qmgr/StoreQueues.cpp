// SPDX-License-Identifier: Apache-2.0
// The queue definitions' SQL: define, alter, delete and clear a queue, and read the queues.

#include "qmgr/StoreQueues.h"

#include "qmgr/StoreCatalog.h"
#include "qmgr/StoreConnection.h"
#include "qmgr/StoreMessages.h"
#include "qmgr/Transaction.h"

#include <sqlite3.h>
#include <string>

namespace qmgr {

using namespace mq;

namespace {

// Both SELECTs share this list, and the rows are read by position: readQueue takes 0 to 7 and 9 to
// 16, find and all take the id at 8. Inserting or moving a name here shifts those indexes, so they
// must change together.
constexpr const char* kQueueColumns =
    "name, max_depth, max_msg_length, inhibit_put, inhibit_get, def_priority, def_persistence, "
    "depth, id, trigger_control, trigger_type, trigger_depth, trigger_msg_priority, trigger_data, "
    "backout_threshold, backout_requeue_q, created";

// The length comes from the column, not from a terminator, so a value holding a zero byte is still
// read whole.
std::string text(const Statement::Use& row, int column)
{
    return std::string(static_cast<const char*>(row.blob(column)), row.blobSize(column));
}

// Needs a row already stepped to. The id at column 8 has no place in QueueInfo, so callers read it
// themselves, and the uncommitted counts are left for countHeld to fill.
QueueInfo readQueue(const Statement::Use& row)
{
    QueueInfo info;
    info.name = text(row, 0);
    info.attributes.maxQDepth = static_cast<MQLONG>(row.integer(1));
    info.attributes.maxMsgLength = static_cast<MQLONG>(row.integer(2));
    info.attributes.inhibitPut = static_cast<MQLONG>(row.integer(3));
    info.attributes.inhibitGet = static_cast<MQLONG>(row.integer(4));
    info.attributes.defPriority = static_cast<MQLONG>(row.integer(5));
    info.attributes.defPersistence = static_cast<MQLONG>(row.integer(6));
    info.depth = row.integer(7);
    info.attributes.triggerControl = static_cast<MQLONG>(row.integer(9));
    info.attributes.triggerType = static_cast<MQLONG>(row.integer(10));
    info.attributes.triggerDepth = static_cast<MQLONG>(row.integer(11));
    info.attributes.triggerMsgPriority = static_cast<MQLONG>(row.integer(12));
    info.attributes.triggerData = text(row, 13);
    info.attributes.backoutThreshold = static_cast<MQLONG>(row.integer(14));
    info.attributes.backoutRequeueQName = text(row, 15);
    std::string created = text(row, 16); // "yyyy-mm-dd hh.mm.ss"
    // Characters 0 to 9 are the date, 10 the space, and the time runs from 11. The size is tested
    // because substr throws when it starts past the end; a shorter text gives an empty time.
    info.creationDate = created.substr(0, 10);
    info.creationTime = created.size() > 11 ? created.substr(11) : std::string();
    return info;
}

// Runs a statement whose parameters are a queue name and its attributes.
void runWithAttributes(Statement& statement, std::string_view name,
                       const QueueAttributes& attributes)
{
    // The order of the arguments is the numbering of the parameters: the name is ?1, maxQDepth ?2,
    // and so on to backoutRequeueQName at ?14. m_defineQueue and m_alterQueue both follow it, so a
    // new attribute must take the same number in each.
    statement
        .use(name, std::int64_t{attributes.maxQDepth}, std::int64_t{attributes.maxMsgLength},
             std::int64_t{attributes.inhibitPut}, std::int64_t{attributes.inhibitGet},
             std::int64_t{attributes.defPriority}, std::int64_t{attributes.defPersistence},
             std::int64_t{attributes.triggerControl}, std::int64_t{attributes.triggerType},
             std::int64_t{attributes.triggerDepth}, std::int64_t{attributes.triggerMsgPriority},
             std::string_view(attributes.triggerData), std::int64_t{attributes.backoutThreshold},
             std::string_view(attributes.backoutRequeueQName))
        .run();
}

} // namespace

// The INSERT ignores a name already there, which define detects by the count of changed rows. The
// UPDATE leaves depth, id and created as they are. m_heldCounts adds the uncommitted messages in
// the store to the rows of held_puts: 3 untaken messages, 2 such rows and 1 taken message give 5
// puts and 1 get.
StoreQueues::StoreQueues(StoreConnection& connection, StoreCatalog& catalog,
                         StoreMessages& messages)
    : m_connection(connection), m_catalog(catalog), m_messages(messages),
      m_queueByName(connection.handle(),
                    std::string("SELECT ") + kQueueColumns + " FROM queues WHERE name = ?1"),
      m_allQueues(connection.handle(),
                  std::string("SELECT ") + kQueueColumns + " FROM queues ORDER BY name"),
      m_defineQueue(connection.handle(),
                    "INSERT OR IGNORE INTO queues(name, max_depth, max_msg_length, inhibit_put, "
                    "inhibit_get, def_priority, def_persistence, trigger_control, trigger_type, "
                    "trigger_depth, trigger_msg_priority, trigger_data, backout_threshold, "
                    "backout_requeue_q, created) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, "
                    "?10, ?11, ?12, ?13, ?14, strftime('%Y-%m-%d %H.%M.%S', 'now', 'localtime'))"),
      m_alterQueue(connection.handle(),
                   "UPDATE queues SET max_depth = ?2, max_msg_length = ?3, inhibit_put = ?4, "
                   "inhibit_get = ?5, def_priority = ?6, def_persistence = ?7, "
                   "trigger_control = ?8, trigger_type = ?9, trigger_depth = ?10, "
                   "trigger_msg_priority = ?11, trigger_data = ?12, backout_threshold = ?13, "
                   "backout_requeue_q = ?14 WHERE name = ?1"),
      m_deleteQueue(connection.handle(), "DELETE FROM queues WHERE id = ?1"),
      m_resetDepth(connection.handle(), "UPDATE queues SET depth = 0 WHERE id = ?1"),
      // Through the indexes of the held messages alone.
      m_heldCounts(connection.handle(),
                   "SELECT count(*) FILTER (WHERE taken = 0) + (SELECT count(*) FROM held_puts "
                   "WHERE queue_id = ?1), count(*) FILTER (WHERE taken = 1) "
                   "FROM messages WHERE unit_of_work IS NOT NULL AND queue_id = ?1")
{
}

// When no queue has the name, *id is left as it was. The uncommitted counts are not read here;
// callers that need them pass the id on to countHeld.
std::optional<QueueInfo> StoreQueues::find(std::string_view name, std::int64_t* id)
{
    auto row = m_queueByName.use(name);
    if (!row.step())
        return std::nullopt;
    if (id)
        *id = row.integer(8);
    return readQueue(row);
}

void StoreQueues::countHeld(std::int64_t id, QueueInfo& info)
{
    auto row = m_heldCounts.use(id);
    // An aggregate without GROUP BY yields one row even when nothing matches, so the result needs
    // no test: a queue without held messages gives 0 and 0.
    row.step();
    info.uncommittedPuts = row.integer(0);
    info.uncommittedGets = row.integer(1);
}

std::vector<QueueInfo> StoreQueues::all()
{
    std::vector<std::pair<QueueInfo, std::int64_t>> queues;
    {
        // The block ends the use of m_allQueues, with the whole list copied, before countHeld runs
        // its own statement for each queue.
        auto row = m_allQueues.use();
        while (row.step())
            queues.emplace_back(readQueue(row), row.integer(8));
    }
    std::vector<QueueInfo> result;
    for (auto& [info, id] : queues) {
        countHeld(id, info);
        result.push_back(std::move(info));
    }
    return result;
}

MQLONG StoreQueues::define(std::string_view name, const QueueAttributes& attributes)
{
    StoreCatalog::Change change(m_catalog);
    runWithAttributes(m_defineQueue, name, attributes);
    // sqlite3_changes reports on the connection's latest INSERT, UPDATE or DELETE, so no other
    // write may come between the statement and this test. It is 0 when the name was taken and the
    // insert ignored.
    return sqlite3_changes(m_connection.handle()) ? MQRC_NONE : MQRC_OBJECT_ALREADY_EXISTS;
}

// Overwrites every attribute, so the caller passes the full set; update changes some and keeps the
// rest. SQLite counts the rows that match, even when their values stay the same, so 0 changes
// means that no queue has the name.
MQLONG StoreQueues::alter(std::string_view name, const QueueAttributes& attributes)
{
    StoreCatalog::Change change(m_catalog);
    runWithAttributes(m_alterQueue, name, attributes);
    return sqlite3_changes(m_connection.handle()) ? MQRC_NONE : MQRC_UNKNOWN_OBJECT_NAME;
}

MQLONG StoreQueues::update(std::string_view name,
                           const std::function<MQLONG(QueueAttributes&)>& change)
{
    StoreCatalog::Change counted(m_catalog);
    // Reading, changing and writing back share one write transaction, so no other writer's
    // alteration can fall between them and be lost.
    return inWriteTransaction(m_connection, Transaction::Kind::Write, [&](Transaction&) -> MQLONG {
        std::optional<QueueInfo> info = find(name);
        if (!info)
            return MQRC_UNKNOWN_OBJECT_NAME;
        // A reason from the callback goes back to the caller before anything is written. Only the
        // attributes reach it, so it cannot touch the name or the depth.
        if (MQLONG reason = change(info->attributes))
            return reason;
        runWithAttributes(m_alterQueue, name, info->attributes);
        return MQRC_NONE;
    });
}

MQLONG StoreQueues::remove(std::string_view name, bool purge)
{
    StoreCatalog::Change change(m_catalog);
    return inWriteTransaction(m_connection, Transaction::Kind::Write, [&](Transaction&) -> MQLONG {
        std::int64_t id = 0;
        std::optional<QueueInfo> info = find(name, &id);
        if (!info)
            return MQRC_UNKNOWN_OBJECT_NAME;
        // The depth alone does not show that a queue is empty, as it leaves out messages got but
        // not committed: with one such message and no others it is 0, while uncommittedGets is 1
        // and the queue must stay.
        countHeld(id, *info);
        // Messages that units of work hold cannot be purged: their owners still decide on them.
        if ((info->depth > 0 && !purge) || info->uncommittedPuts > 0 || info->uncommittedGets > 0)
            return MQRC_Q_NOT_EMPTY;
        // The messages go while the queue's row still exists, in the same transaction. That
        // removeAll leaves the depth alone does not matter here, since the row holding it is
        // deleted next.
        m_messages.removeAll(id);
        m_deleteQueue.use(id).run();
        return MQRC_NONE;
    });
}

// Sets removed only on success; with any other reason the caller's value is unchanged.
MQLONG StoreQueues::clear(std::string_view name, std::int64_t& removed)
{
    return inWriteTransaction(m_connection, Transaction::Kind::Write, [&](Transaction&) -> MQLONG {
        std::int64_t id = 0;
        std::optional<QueueInfo> info = find(name, &id);
        if (!info)
            return MQRC_UNKNOWN_OBJECT_NAME;
        countHeld(id, *info);
        if (info->uncommittedPuts > 0 || info->uncommittedGets > 0)
            return MQRC_OBJECT_IN_USE;
        removed = m_messages.removeAll(id);
        // removeAll does not adjust the depth. Zero is right only because held messages were ruled
        // out above: with 2 uncommitted puts, the depth would still have to count them.
        m_resetDepth.use(id).run();
        return MQRC_NONE;
    });
}

} // namespace qmgr
