// The messages' SQL: how MQPUT stores a message and MQGET finds, returns and removes one.

#include "qmgr/StoreMessages.h"

#include "qmgr/MessageRow.h"
#include "qmgr/StoreCatalog.h"
#include "qmgr/StoreConnection.h"
#include "qmgr/Transaction.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <sqlite3.h>
#include <string>
#include <utility>

namespace qmgr {

using namespace mq;

namespace {

constexpr const char* kMessageColumns = "id, rank, persistent, descriptor, data";

// The first message in delivery order on queue ?1, with the CorrelId ?4 unless it is NULL, and
// matching `condition`: from the head (?2 and ?3 unused), or after the cursor (?2, ?3). SQLite
// seeks a row-value comparison such as (rank, id) > (?2, ?3) on the rank alone and scans every
// message of that rank from the head; as two seeks, one for the rest of the cursor's rank and one
// for the ranks after it, each lookup through the index costs the same at any depth.
enum class From { Head, Cursor };

std::string firstInOrder(From start, const std::string& table, const std::string& condition)
{
    auto part = [&](const char* range, const char* order) {
        return std::string("SELECT ") + kMessageColumns + " FROM " + table +
               " WHERE queue_id = ?1 " + range + " AND (?4 IS NULL OR correl_id = ?4) " +
               condition + " ORDER BY " + order + " LIMIT 1";
    };
    if (start == From::Head)
        return part("", "rank, id");
    return "SELECT * FROM (" + part("AND rank = ?2 AND id > ?3", "id") +
           ") UNION ALL SELECT * FROM (" + part("AND rank > ?2", "rank, id") + ") LIMIT 1";
}

// MsgId (and CorrelId when asked for): "AMQ ", the queue manager name in 12 blank-padded
// characters, then the message's id in the store (8 bytes, big-endian): unique within the store,
// and in put order.
constexpr char kIdPrefix[] = "AMQ TWINFEED    ";
constexpr std::size_t kIdPrefixLength = sizeof kIdPrefix - 1;

void generateId(MQBYTE (&id)[MQ_MSG_ID_LENGTH], std::int64_t messageId)
{
    std::memcpy(id, kIdPrefix, kIdPrefixLength);
    for (std::size_t i = 0; i < 8; ++i)
        id[kIdPrefixLength + i] =
            static_cast<MQBYTE>(static_cast<std::uint64_t>(messageId) >> (56 - 8 * i));
}

// The message id that a MsgId of generateId's making encodes; 0 for any other MsgId.
std::int64_t generatedMessageId(const MQBYTE* msgId)
{
    if (std::memcmp(msgId, kIdPrefix, kIdPrefixLength) != 0)
        return 0;
    std::uint64_t id = 0;
    for (std::size_t i = kIdPrefixLength; i < MQ_MSG_ID_LENGTH; ++i)
        id = (id << 8) | msgId[i];
    return id <= static_cast<std::uint64_t>(INT64_MAX) ? static_cast<std::int64_t>(id) : 0;
}

// Binds a MsgId or CorrelId to select by; NULL matches any.
void bindSelector(Statement::Use& use, int index, const MQBYTE* id)
{
    if (id)
        use.bind(index, Blob{id, MQ_MSG_ID_LENGTH});
    else
        use.bind(index, nullptr);
}

} // namespace

StoreMessages::StoreMessages(StoreConnection& connection, StoreCatalog& catalog)
    : m_connection(connection), m_catalog(catalog),
      // The hot statements change one row each and say OR FAIL: SQLite then needs no statement
      // journal (and its allocations) inside the transaction.
      // A put takes its place in the depth count first; a refused put rolls it back.
      m_claimSlot(connection.handle(),
                  "UPDATE OR FAIL queues SET depth = depth + 1 WHERE id = ?1 RETURNING "
                  "max_depth, max_msg_length, inhibit_put, def_priority, def_persistence, depth"),
      m_nextMessageId(connection.handle(),
                      "SELECT max(coalesce((SELECT max(id) FROM messages), 0), "
                      "last_message_id) + 1 FROM queue_manager WHERE id = 1"),
      m_insertMessage(connection.handle(),
                      "INSERT OR FAIL INTO messages(id, queue_id, rank, correl_id, persistent, "
                      "descriptor, data, msg_id) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)"),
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
                               "msg_id IS NULL"),
      // Changes nothing, but begins the write of a transaction that only read so far.
      m_takeWriteLock(connection.handle(), "UPDATE queues SET depth = depth WHERE 0"),
      m_deleteMessage(connection.handle(), "DELETE FROM messages WHERE id = ?1"),
      // After the removal of the message ?1: kept when it was the highest, so that its id is not
      // given again. Changes nothing (and writes nothing) otherwise.
      m_keepLastMessageId(connection.handle(),
                          "UPDATE queue_manager SET last_message_id = ?1 WHERE id = 1 "
                          "AND last_message_id < ?1 AND "
                          "?1 > coalesce((SELECT max(id) FROM messages), 0)"),
      m_releaseSlot(connection.handle(),
                    "UPDATE OR FAIL queues SET depth = depth - 1 WHERE id = ?1"),
      // Before removing many messages.
      m_keepHighestMessageId(connection.handle(),
                             "UPDATE queue_manager SET last_message_id = "
                             "max(last_message_id, coalesce((SELECT max(id) FROM "
                             "messages), 0)) WHERE id = 1"),
      m_deleteMessages(connection.handle(), "DELETE FROM messages WHERE queue_id = ?1")
{
}

MQLONG StoreMessages::put(std::int64_t queueId, PutRequest& request)
{
    MQMD& md = request.md;
    auto kind = md.Persistence == MQPER_PERSISTENT ? Transaction::Kind::DurableWrite
                                                   : Transaction::Kind::Write;
    return inWriteTransaction(m_connection, kind, [&](Transaction& write) -> MQLONG {
        if (MQLONG broken = m_catalog.checkRunningNow(request.epoch))
            return broken;
        MQLONG reason = MQRC_NONE;
        {
            auto queue = m_claimSlot.use(queueId);
            if (!queue.step()) {
                m_catalog.invalidate();
                return MQRC_UNKNOWN_OBJECT_NAME;
            }
            if (queue.integer(2) != MQQA_PUT_ALLOWED)
                return MQRC_PUT_INHIBITED;
            if (request.length > queue.integer(1))
                return MQRC_MSG_TOO_BIG_FOR_Q;
            if (queue.integer(5) > queue.integer(0))
                return MQRC_Q_FULL;
            if (md.Priority == MQPRI_PRIORITY_AS_Q_DEF)
                md.Priority = static_cast<MQLONG>(queue.integer(3));
            if (md.Persistence == MQPER_PERSISTENCE_AS_Q_DEF)
                md.Persistence = static_cast<MQLONG>(queue.integer(4));
        }
        if (md.Persistence == MQPER_PERSISTENT && !write.durable())
            return kNeedsDurable;
        if (md.Priority > MQPRI_MAX)
            reason = MQRC_PRIORITY_EXCEEDS_MAXIMUM; // queued at MQPRI_MAX, the descriptor keeps it

        std::int64_t id = 0;
        {
            auto next = m_nextMessageId.use();
            next.step();
            id = next.integer(0);
        }
        static constexpr MQBYTE kNone[MQ_MSG_ID_LENGTH] = {};
        bool madeMsgId = request.newMsgId || std::memcmp(md.MsgId, kNone, MQ_MSG_ID_LENGTH) == 0;
        if (madeMsgId)
            generateId(md.MsgId, id);
        if (request.newCorrelId)
            generateId(md.CorrelId, id);

        auto insert = m_insertMessage.use(
            id, queueId, std::int64_t{MQPRI_MAX - std::min(md.Priority, MQPRI_MAX)},
            Blob{md.CorrelId, MQ_CORREL_ID_LENGTH},
            std::int64_t{md.Persistence == MQPER_PERSISTENT}, Blob{&md, sizeof md},
            Blob{request.data, static_cast<std::size_t>(request.length)});
        if (madeMsgId)
            insert.bind(8, nullptr); // the id encodes it
        else
            insert.bind(8, Blob{md.MsgId, MQ_MSG_ID_LENGTH});
        insert.run();
        return reason;
    });
}

MQLONG StoreMessages::get(std::int64_t queueId, const GetRequest& request, GetResult& result)
{
    auto body = [&](Transaction& transaction) -> MQLONG {
        if (MQLONG broken = m_catalog.checkRunningNow(request.epoch))
            return broken;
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
        if (!request.browse && message.integer(2) != 0 && !transaction.durable())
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
        result.position = {message.integer(1), message.integer(0)};
        found.reset();
        if (!request.browse) {
            m_deleteMessage.use(result.position.id).run();
            m_keepLastMessageId.use(result.position.id).run();
            m_releaseSlot.use(queueId).run();
        }
        return reason;
    };
    if (request.browse)
        return inReadTransaction(m_connection, body);
    // The store's write lock only for a message to remove: a get that finds none, such as a
    // waiting get woken by a change to another queue, only reads, and so never keeps the
    // writers of other processes waiting.
    return inWriteTransaction(m_connection, Transaction::Kind::WriteWhenNeeded, body);
}

std::int64_t StoreMessages::removeAll(std::int64_t queueId)
{
    m_keepHighestMessageId.use().run();
    m_deleteMessages.use(queueId).run();
    return sqlite3_changes64(m_connection.handle());
}

} // namespace qmgr
