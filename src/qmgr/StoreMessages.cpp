// SPDX-License-Identifier: Apache-2.0
// The messages' SQL: how MQPUT stores a message, MQGET finds, returns and removes or takes one,
// and a unit of work's messages are committed or backed out.

#include "qmgr/StoreMessages.h"

#include "platform/ProcessIdentity.h"
#include "qmgr/MessageRow.h"
#include "qmgr/StoreCatalog.h"
#include "qmgr/StoreConnection.h"
#include "qmgr/StoreUnitsOfWork.h"
#include "qmgr/Transaction.h"
#include "qmgr/UnitOfWork.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <optional>
#include <random>
#include <sqlite3.h>
#include <string>
#include <utility>

namespace qmgr {

using namespace mq;

namespace {

constexpr const char* kMessageColumns = "id, rank, persistent, descriptor, data, backout_count";

// The first available message in delivery order on queue ?1, with the CorrelId ?4 unless it is
// NULL, and matching `condition`: from the head (?2 and ?3 unused), or after the cursor (?2, ?3).
// SQLite seeks a row-value comparison such as (rank, id) > (?2, ?3) on the rank alone and scans
// every message of that rank from the head; as two seeks, one for the rest of the cursor's rank
// and one for the ranks after it, each lookup through the index costs the same at any depth.
// Messages held by units of work are not in the index.
enum class From { Head, Cursor };

std::string firstInOrder(From start, const std::string& table, const std::string& condition)
{
    auto part = [&](const char* range, const char* order) {
        return std::string("SELECT ") + kMessageColumns + " FROM " + table +
               " WHERE queue_id = ?1 " + range + " AND (?4 IS NULL OR correl_id = ?4) " +
               condition + " AND unit_of_work IS NULL ORDER BY " + order + " LIMIT 1";
    };
    if (start == From::Head)
        return part("", "rank, id");
    return "SELECT * FROM (" + part("AND rank = ?2 AND id > ?3", "id") +
           ") UNION ALL SELECT * FROM (" + part("AND rank > ?2", "rank, id") + ") LIMIT 1";
}

// MsgId (and CorrelId when asked for): "AMQ ", the queue manager name in 12 blank-padded
// characters, then 8 bytes, big-endian: for a put outside a unit of work, the message's id in
// the store, unique within the store and in put order; for a put in a unit of work, which has
// no id in the store yet, a number of the store's process with the highest bit set, so that it
// never reads as a message's id.
constexpr char kIdPrefix[] = "AMQ TWINFEED    ";
constexpr std::size_t kIdPrefixLength = sizeof kIdPrefix - 1;
constexpr std::uint64_t kHeldIdBit = std::uint64_t{1} << 63;

void generateId(MQBYTE (&id)[MQ_MSG_ID_LENGTH], std::uint64_t number)
{
    std::memcpy(id, kIdPrefix, kIdPrefixLength);
    for (std::size_t i = 0; i < 8; ++i)
        id[kIdPrefixLength + i] = static_cast<MQBYTE>(number >> (56 - 8 * i));
}

// The message id that a MsgId of generateId's making encodes; 0 for any other MsgId.
std::int64_t generatedMessageId(const MQBYTE* msgId)
{
    if (std::memcmp(msgId, kIdPrefix, kIdPrefixLength) != 0)
        return 0;
    std::uint64_t id = 0;
    for (std::size_t i = kIdPrefixLength; i < MQ_MSG_ID_LENGTH; ++i)
        id = (id << 8) | msgId[i];
    return id < kHeldIdBit ? static_cast<std::int64_t>(id) : 0;
}

// Where a process's numbers for the MsgIds of its puts in units of work begin: random, so that
// two processes (a process and the one it forks, too) do not meet.
std::uint64_t heldIdBase()
{
    std::random_device device;
    const auto now =
        static_cast<std::uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
    const auto process = static_cast<std::uint64_t>(platform::processId());
    return ((std::uint64_t{device()} << 32) ^ device() ^ now ^ (process << 40)) & ~kHeldIdBit;
}

// Binds a MsgId or CorrelId to select by; NULL matches any.
void bindSelector(Statement::Use& use, int index, const MQBYTE* id)
{
    if (id)
        use.bind(index, Blob{id, MQ_MSG_ID_LENGTH});
    else
        use.bind(index, nullptr);
}

bool isNone(const MQBYTE (&id)[MQ_MSG_ID_LENGTH])
{
    return std::all_of(id, id + MQ_MSG_ID_LENGTH, [](MQBYTE byte) { return byte == 0; });
}

} // namespace

StoreMessages::StoreMessages(StoreConnection& connection, StoreCatalog& catalog,
                             StoreUnitsOfWork& units)
    : m_connection(connection), m_catalog(catalog), m_units(units),
      m_properties(connection.handle()),
      // The hot statements change one row each and say OR FAIL: SQLite then needs no statement
      // journal (and its allocations) inside the transaction. None says RETURNING, for which
      // SQLite makes a temporary table each time.
      m_claimSlot(connection.handle(), "UPDATE OR FAIL queues SET depth = depth + 1 WHERE id = ?1"),
      m_queueForPut(connection.handle(),
                    "SELECT max_depth, max_msg_length, inhibit_put, def_priority, "
                    "def_persistence, depth FROM queues WHERE id = ?1"),
      m_nextMessageId(connection.handle(),
                      "SELECT max(coalesce((SELECT max(id) FROM messages), 0), "
                      "coalesce((SELECT max(id) FROM held_puts), 0), last_message_id) + 1 "
                      "FROM queue_manager WHERE id = 1"),
      m_insertMessage(connection.handle(),
                      "INSERT OR FAIL INTO messages(id, queue_id, rank, correl_id, persistent, "
                      "descriptor, data, msg_id, unit_of_work, room) "
                      "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, "
                      "CASE WHEN ?9 IS NULL THEN x'0000000000000000' END)"),
      m_inhibitGet(connection.handle(), "SELECT inhibit_get FROM queues WHERE id = ?1"),
      m_firstMessage(connection.handle(), firstInOrder(From::Head, "messages", "")),
      m_nextMessage(connection.handle(), firstInOrder(From::Cursor, "messages", "")),
      // Selection by MsgId: the messages whose putters gave it (through the index, whose entries
      // end in rank, id: the delivery order), and the message whose id it encodes (?5) if the
      // queue manager made its MsgId.
      m_firstMessageByGivenMsgId(
          connection.handle(),
          firstInOrder(From::Head, "messages INDEXED BY messages_by_msg_id", "AND msg_id = ?5")),
      m_nextMessageByGivenMsgId(
          connection.handle(),
          firstInOrder(From::Cursor, "messages INDEXED BY messages_by_msg_id", "AND msg_id = ?5")),
      m_messageByMadeMsgId(connection.handle(),
                           std::string("SELECT ") + kMessageColumns +
                               " FROM messages WHERE id = ?5 AND queue_id = ?1 AND "
                               "(rank, id) > (?2, ?3) AND (?4 IS NULL OR correl_id = ?4) AND "
                               "msg_id IS NULL AND unit_of_work IS NULL"),
      // Changes nothing, but begins the write of a transaction that only read so far.
      m_takeWriteLock(connection.handle(), "UPDATE queues SET depth = depth WHERE 0"),
      m_deleteMessage(connection.handle(), "DELETE FROM messages WHERE id = ?1"),
      m_takeMessage(connection.handle(),
                    "UPDATE OR FAIL messages SET unit_of_work = ?2, room = NULL, taken = 1 "
                    "WHERE id = ?1"),
      // After the removal of the message ?1: kept when it was the highest, so that its id is not
      // given again. Changes nothing (and writes nothing) otherwise.
      m_keepLastMessageId(connection.handle(),
                          "UPDATE queue_manager SET last_message_id = ?1 WHERE id = 1 "
                          "AND last_message_id < ?1 AND "
                          "?1 > coalesce((SELECT max(id) FROM messages), 0)"),
      m_releaseSlot(connection.handle(),
                    "UPDATE OR FAIL queues SET depth = depth - 1 WHERE id = ?1"),
      // A unit of work's messages, through their index: those it put (?2 = 0) or got (?2 = 1).
      m_highestHeld(connection.handle(),
                    "SELECT max(id) FROM messages WHERE unit_of_work = ?1 AND taken = ?2"),
      m_deleteHeld(connection.handle(),
                   "DELETE FROM messages WHERE unit_of_work = ?1 AND taken = ?2"),
      m_makeAvailable(connection.handle(),
                      "UPDATE messages SET unit_of_work = NULL, room = x'0000000000000000' "
                      "WHERE unit_of_work = ?1 AND taken = 0"),
      m_holdPut(connection.handle(),
                "INSERT OR FAIL INTO held_puts(id, unit_of_work, queue_id) VALUES (?1, ?2, ?3)"),
      m_highestHeldPut(connection.handle(),
                       "SELECT max(id) FROM held_puts WHERE unit_of_work = ?1"),
      m_deleteHeldPuts(connection.handle(), "DELETE FROM held_puts WHERE unit_of_work = ?1"),
      // A backout gives each queue back its unit of work's gets and takes its puts away.
      m_backOutDepths(
          connection.handle(),
          "UPDATE queues SET depth = depth + coalesce((SELECT sum(2 * taken - 1) FROM messages "
          "WHERE unit_of_work = ?1 AND queue_id = queues.id), 0) - (SELECT count(*) FROM "
          "held_puts WHERE unit_of_work = ?1 AND queue_id = queues.id) "
          "WHERE id IN (SELECT queue_id FROM messages WHERE unit_of_work = ?1 "
          "UNION SELECT queue_id FROM held_puts WHERE unit_of_work = ?1)"),
      m_restoreTaken(
          connection.handle(),
          "UPDATE messages SET unit_of_work = NULL, room = x'0000000000000000', taken = 0, "
          "backout_count = backout_count + 1 WHERE unit_of_work = ?1 AND taken = 1"),
      // Before removing many messages.
      m_keepHighestMessageId(connection.handle(),
                             "UPDATE queue_manager SET last_message_id = "
                             "max(last_message_id, coalesce((SELECT max(id) FROM "
                             "messages), 0)) WHERE id = 1"),
      m_deleteMessages(connection.handle(),
                       "DELETE FROM messages WHERE queue_id = ?1 AND unit_of_work IS NULL"),
      m_nextHeldId(heldIdBase())
{
}

void StoreMessages::recoverAbandoned()
{
    recovering([&] {
        return inReadTransaction(m_connection, [&](Transaction&) {
            return m_units.foundAbandoned() ? kNeedsRecovery : MQRC_NONE;
        });
    });
}

MQLONG StoreMessages::put(std::int64_t queueId, PutRequest& request)
{
    auto kind = request.md.Persistence == MQPER_PERSISTENT ? Transaction::Kind::DurableWrite
                                                           : Transaction::Kind::Write;
    return recovering([&] {
        return inWriteTransaction(m_connection, kind, [&](Transaction& write) -> MQLONG {
            if (MQLONG broken = m_catalog.checkRunningNow(request.epoch))
                return broken;
            if (m_units.foundAbandoned())
                return kNeedsRecovery;
            MQLONG reason = insert(queueId, request, nextMessageId(), 0, Checks::All);
            if (succeeded(reason) && request.md.Persistence == MQPER_PERSISTENT && !write.durable())
                return kNeedsDurable;
            return reason;
        });
    });
}

MQLONG StoreMessages::checkPut(std::int64_t queueId, PutRequest& request)
{
    MQMD& md = request.md;
    MQLONG reason = recovering([&] {
        return inReadTransaction(m_connection, [&](Transaction&) -> MQLONG {
            if (MQLONG broken = m_catalog.checkRunningNow(request.epoch))
                return broken;
            if (m_units.foundAbandoned())
                return kNeedsRecovery;
            auto queue = m_queueForPut.use(queueId);
            if (!queue.step()) {
                m_catalog.invalidate();
                return MQRC_UNKNOWN_OBJECT_NAME;
            }
            if (queue.integer(2) != MQQA_PUT_ALLOWED)
                return MQRC_PUT_INHIBITED;
            if (request.length > queue.integer(1))
                return MQRC_MSG_TOO_BIG_FOR_Q;
            if (queue.integer(5) + request.held >= queue.integer(0))
                return MQRC_Q_FULL;
            if (md.Priority == MQPRI_PRIORITY_AS_Q_DEF)
                md.Priority = static_cast<MQLONG>(queue.integer(3));
            if (md.Persistence == MQPER_PERSISTENCE_AS_Q_DEF)
                md.Persistence = static_cast<MQLONG>(queue.integer(4));
            return md.Priority > MQPRI_MAX ? MQRC_PRIORITY_EXCEEDS_MAXIMUM : MQRC_NONE;
        });
    });
    if (!succeeded(reason))
        return reason;
    if (request.newMsgId || isNone(md.MsgId))
        makeHeldId(md.MsgId);
    if (request.newCorrelId)
        std::memcpy(md.CorrelId, md.MsgId, sizeof md.CorrelId);
    request.newMsgId = request.newCorrelId = false;
    return reason;
}

void StoreMessages::makeHeldId(MQBYTE (&id)[MQ_MSG_ID_LENGTH])
{
    generateId(id, kHeldIdBit | (m_nextHeldId++ & ~kHeldIdBit));
}

MQLONG StoreMessages::claim(std::int64_t queueId, PutRequest& request, Checks checks)
{
    MQMD& md = request.md;
    {
        auto queue = m_queueForPut.use(queueId);
        if (!queue.step()) {
            m_catalog.invalidate();
            return MQRC_UNKNOWN_OBJECT_NAME;
        }
        if (checks == Checks::All) {
            if (queue.integer(2) != MQQA_PUT_ALLOWED)
                return MQRC_PUT_INHIBITED;
            if (request.length > queue.integer(1))
                return MQRC_MSG_TOO_BIG_FOR_Q;
        }
        if (queue.integer(5) + 1 + request.held > queue.integer(0))
            return MQRC_Q_FULL;
        if (md.Priority == MQPRI_PRIORITY_AS_Q_DEF)
            md.Priority = static_cast<MQLONG>(queue.integer(3));
        if (md.Persistence == MQPER_PERSISTENCE_AS_Q_DEF)
            md.Persistence = static_cast<MQLONG>(queue.integer(4));
    }
    m_claimSlot.use(queueId).run();
    return MQRC_NONE;
}

std::int64_t StoreMessages::nextMessageId()
{
    auto next = m_nextMessageId.use();
    next.step();
    return next.integer(0);
}

MQLONG StoreMessages::insert(std::int64_t queueId, PutRequest& request, std::int64_t id,
                             std::int64_t unitOfWork, Checks checks)
{
    if (MQLONG refused = claim(queueId, request, checks))
        return refused;
    MQMD& md = request.md;
    const bool madeMsgId = request.newMsgId || isNone(md.MsgId);
    if (madeMsgId)
        generateId(md.MsgId, static_cast<std::uint64_t>(id));
    if (request.newCorrelId)
        generateId(md.CorrelId, static_cast<std::uint64_t>(id));
    insertRow(id, queueId, request, madeMsgId ? MsgIdKept::InId : MsgIdKept::Given, unitOfWork);
    // Queued at MQPRI_MAX, the descriptor keeping the priority given.
    return md.Priority > MQPRI_MAX ? MQRC_PRIORITY_EXCEEDS_MAXIMUM : MQRC_NONE;
}

void StoreMessages::insertRow(std::int64_t id, std::int64_t queueId, const PutRequest& request,
                              MsgIdKept msgId, std::int64_t unitOfWork)
{
    const MQMD& md = request.md;
    auto insert = m_insertMessage.use(
        id, queueId, std::int64_t{MQPRI_MAX - std::min(md.Priority, MQPRI_MAX)},
        Blob{md.CorrelId, MQ_CORREL_ID_LENGTH}, std::int64_t{md.Persistence == MQPER_PERSISTENT},
        Blob{&md, sizeof md}, Blob{request.data, static_cast<std::size_t>(request.length)});
    if (msgId == MsgIdKept::InId)
        insert.bind(8, nullptr); // the id encodes it
    else
        insert.bind(8, Blob{md.MsgId, MQ_MSG_ID_LENGTH});
    if (unitOfWork)
        insert.bind(9, unitOfWork);
    else
        insert.bind(9, nullptr);
    insert.run();
    if (!request.properties.empty())
        m_properties.insert(id, request.properties);
}

MQLONG StoreMessages::insertHeld(const UnitOfWork& work, Stored stored)
{
    m_insertedHeld.clear();
    const std::int64_t unitOfWork = stored == Stored::Committed ? 0 : work.id();
    const std::vector<HeldPut>& heldPuts = work.heldPuts();
    // The first puts have their ids and places in the depths in held_puts, since a get. Written
    // as messages, they leave held_puts; when their rows there are gone, a stop has backed the
    // unit of work out meanwhile, and it cannot keep them.
    const std::size_t placed = work.placedHeldPuts();
    if (stored != Stored::Rows && placed > 0) {
        m_deleteHeldPuts.use(work.id()).run();
        if (sqlite3_changes64(m_connection.handle()) != static_cast<std::int64_t>(placed))
            return MQRC_BACKED_OUT;
    }
    // The ids given here: the first as the store says, each next one above.
    std::int64_t nextId = 0;
    auto newId = [&] { return nextId == 0 ? nextId = nextMessageId() : ++nextId; };
    for (std::size_t i = stored == Stored::Rows ? placed : 0; i < heldPuts.size(); ++i) {
        const HeldPut& held = heldPuts[i];
        PutRequest request;
        request.md = held.md;
        request.data = held.data.data();
        request.length = static_cast<MQLONG>(held.data.size());
        request.properties = held.properties;
        if (i < placed) {
            insertRow(held.messageId, held.queueId, request, MsgIdKept::Given, unitOfWork);
            continue;
        }
        // The queue filled up or went since the put: the unit of work cannot keep it.
        if (stored == Stored::Rows) {
            if (!succeeded(claim(held.queueId, request, Checks::DepthOnly)))
                return MQRC_BACKED_OUT;
            const std::int64_t id = newId();
            m_holdPut.use(id, work.id(), held.queueId).run();
            m_insertedHeld.push_back(id);
        } else if (!succeeded(
                       insert(held.queueId, request, newId(), unitOfWork, Checks::DepthOnly))) {
            return MQRC_BACKED_OUT;
        }
    }
    return MQRC_NONE;
}

MQLONG StoreMessages::get(std::int64_t queueId, const GetRequest& request, GetResult& result)
{
    UnitOfWork* work = request.unitOfWork;
    auto body = [&](Transaction& transaction) -> MQLONG {
        if (MQLONG broken = m_catalog.checkRunningNow(request.epoch))
            return broken;
        if (m_units.foundAbandoned())
            return kNeedsRecovery;
        {
            auto queue = m_inhibitGet.use(queueId);
            if (!queue.step()) {
                m_catalog.invalidate();
                return MQRC_UNKNOWN_OBJECT_NAME;
            }
            if (queue.integer(0) != MQQA_GET_ALLOWED)
                return MQRC_GET_INHIBITED;
        }
        auto select = [&](Statement& statement) {
            auto use = statement.use(queueId, request.after.rank, request.after.id);
            bindSelector(use, 4, request.correlId);
            return use;
        };
        const bool fromHead = request.after.rank < 0;
        std::optional<Statement::Use> found;
        if (!request.msgId) {
            found.emplace(select(fromHead ? m_firstMessage : m_nextMessage));
            if (!found->step())
                found.reset();
        } else {
            // The first in delivery order of the message whose id the MsgId encodes and of
            // those whose putters gave it.
            found.emplace(
                select(fromHead ? m_firstMessageByGivenMsgId : m_nextMessageByGivenMsgId));
            found->bind(5, Blob{request.msgId, MQ_MSG_ID_LENGTH});
            if (!found->step())
                found.reset();
            if (std::int64_t id = generatedMessageId(request.msgId)) {
                auto made = select(m_messageByMadeMsgId);
                made.bind(5, id);
                if (made.step() && (!found || std::pair(made.integer(1), made.integer(0)) <
                                                  std::pair(found->integer(1), found->integer(0))))
                    found.emplace(std::move(made));
            }
        }
        if (!found)
            return MQRC_NO_MSG_AVAILABLE;
        Statement::Use& message = *found;
        const bool persistent = message.integer(2) != 0;
        const bool inUnitOfWork =
            !request.browse && work && (!request.syncpointIfPersistent || persistent);
        if (inUnitOfWork && work->messages() >= request.maxUncommittedMsgs)
            return MQRC_SYNCPOINT_LIMIT_REACHED;
        // A unit of work's commit is its durable write; outside one, the removal is.
        if (!request.browse && !inUnitOfWork && persistent && !transaction.durable())
            return kNeedsDurable;
        if (!request.browse) {
            // The write lock before the caller's buffer is written: when another writer came
            // first, the get runs again, and a get that then finds nothing leaves it as it was.
            transaction.aboutToWrite();
            m_takeWriteLock.use().run();
        }

        MQLONG reason = decodeMessageRow(
            Blob{message.blob(3), static_cast<std::size_t>(message.blobSize(3))},
            Blob{message.blob(4), static_cast<std::size_t>(message.blobSize(4))}, request.buffer,
            request.bufferLength, request.acceptTruncated, result.md, result.dataLength);
        if (reason == MQRC_TRUNCATED_MSG_FAILED)
            return reason; // stays where it is; the cursor does not move
        result.md.BackoutCount = static_cast<MQLONG>(message.integer(5));
        result.position = {message.integer(1), message.integer(0)};
        result.persistent = persistent;
        result.inUnitOfWork = inUnitOfWork;
        found.reset();
        if (request.properties)
            *request.properties = m_properties.read(result.position.id);
        if (request.browse)
            return reason;
        if (inUnitOfWork) {
            // The unit of work's first write to the store, or its next: its held puts take their
            // ids and places in the depths with it, their data stays held until the commit.
            m_units.enter(*work);
            if (MQLONG held = insertHeld(*work, Stored::Rows))
                return held;
            m_takeMessage.use(result.position.id, work->id()).run();
        } else {
            m_deleteMessage.use(result.position.id).run();
            m_keepLastMessageId.use(result.position.id).run();
        }
        m_releaseSlot.use(queueId).run();
        return reason;
    };
    if (request.browse)
        return recovering([&] { return inReadTransaction(m_connection, body); });
    // The store's write lock only for a message to remove: a get that finds none, such as a
    // waiting get woken by a change to another queue, only reads, and so never keeps the
    // writers of other processes waiting.
    MQLONG reason = recovering([&] {
        return entering(work, [&] {
            return inWriteTransaction(m_connection, Transaction::Kind::WriteWhenNeeded, body);
        });
    });
    if (succeeded(reason) && result.inUnitOfWork)
        work->heldPutsPlaced(m_insertedHeld);
    return reason;
}

template <class Write> MQLONG StoreMessages::entering(UnitOfWork* work, Write write)
{
    if (!work)
        return write();
    MQLONG reason = MQRC_UNEXPECTED_ERROR;
    try {
        reason = write();
    } catch (...) {
        m_units.entered(*work, false);
        throw;
    }
    m_units.entered(*work, succeeded(reason));
    return reason;
}

MQLONG StoreMessages::storeHeldPuts(UnitOfWork& work, std::int64_t epoch)
{
    MQLONG reason = recovering([&] {
        return entering(&work, [&] {
            return inWriteTransaction(m_connection, Transaction::Kind::Write,
                                      [&](Transaction&) -> MQLONG {
                                          if (MQLONG broken = m_catalog.checkRunningNow(epoch))
                                              return broken;
                                          if (m_units.foundAbandoned())
                                              return kNeedsRecovery;
                                          m_units.enter(work);
                                          return insertHeld(work, Stored::Data);
                                      });
        });
    });
    if (reason == MQRC_NONE)
        work.heldPutsStored();
    return reason;
}

MQLONG StoreMessages::commit(UnitOfWork& work, std::int64_t epoch)
{
    if (work.id() == 0 && work.heldPuts().empty())
        return MQRC_NONE; // nothing in the store, nothing to write
    auto kind = work.persistent() ? Transaction::Kind::DurableWrite : Transaction::Kind::Write;
    MQLONG reason = inWriteTransaction(m_connection, kind, [&](Transaction&) -> MQLONG {
        if (MQLONG broken = m_catalog.checkRunningNow(epoch))
            return broken;
        if (MQLONG held = insertHeld(work, Stored::Committed))
            return held;
        if (work.id()) {
            remove(work.id(), Held::Gets);
            m_makeAvailable.use(work.id()).run();
        }
        return MQRC_NONE;
    });
    if (reason == MQRC_NONE)
        work.heldPutsStored();
    return reason;
}

void StoreMessages::remove(std::int64_t unitOfWork, Held held)
{
    const std::int64_t taken = held == Held::Gets;
    std::int64_t highest = 0;
    {
        auto row = m_highestHeld.use(unitOfWork, taken);
        row.step();
        highest = row.integer(0); // 0 when there is none
    }
    m_deleteHeld.use(unitOfWork, taken).run();
    if (highest)
        m_keepLastMessageId.use(highest).run();
}

void StoreMessages::backOut(std::int64_t unitOfWork)
{
    m_backOutDepths.use(unitOfWork).run();
    remove(unitOfWork, Held::Puts);
    std::int64_t highest = 0;
    {
        auto row = m_highestHeldPut.use(unitOfWork);
        row.step();
        highest = row.integer(0);
    }
    m_deleteHeldPuts.use(unitOfWork).run();
    if (highest)
        m_keepLastMessageId.use(highest).run();
    m_restoreTaken.use(unitOfWork).run();
}

void StoreMessages::backOut(UnitOfWork& work)
{
    work.heldPutsStored(); // dropped: their rows, if any, go with the rest
    if (work.id() == 0)
        return;
    inWriteTransaction(m_connection, Transaction::Kind::Write, [&](Transaction&) -> MQLONG {
        backOut(work.id());
        return MQRC_NONE;
    });
}

void StoreMessages::backOutAll()
{
    for (std::int64_t id : m_units.all())
        backOut(id);
}

void StoreMessages::backOutAbandoned()
{
    inWriteTransaction(m_connection, Transaction::Kind::Write, [&](Transaction&) -> MQLONG {
        for (std::int64_t id : m_units.abandoned())
            backOut(id);
        return MQRC_NONE;
    });
    m_units.releaseAbandoned();
}

std::int64_t StoreMessages::removeAll(std::int64_t queueId)
{
    m_keepHighestMessageId.use().run();
    m_deleteMessages.use(queueId).run();
    return sqlite3_changes64(m_connection.handle());
}

} // namespace qmgr
