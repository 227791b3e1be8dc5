// SPDX-License-Identifier: Apache-2.0
// The SQL of topic objects, subscriptions and retained publications.

#include "qmgr/StoreTopics.h"

#include "qmgr/Statement.h"
#include "qmgr/StoreConnection.h"

#include <cstring>
#include <sqlite3.h>

namespace qmgr {

using namespace mq;

// Topic strings, subscription names and the subscriptions' bytes are blobs: bytes as given.
// Subscription ids are never given again: an id names the byte of the lock file that the
// subscription's handle holds (see Subscriptions).
const char* const StoreTopics::kTables = R"(
CREATE TABLE topics(
    name TEXT PRIMARY KEY,
    topic_string BLOB NOT NULL);
CREATE TABLE subscriptions(
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    name BLOB UNIQUE,
    topic_string BLOB NOT NULL,
    options INTEGER NOT NULL,
    queue_name TEXT NOT NULL,
    correl_id BLOB NOT NULL,
    pub_priority INTEGER NOT NULL,
    accounting_token BLOB NOT NULL,
    appl_identity_data BLOB NOT NULL,
    user_data BLOB NOT NULL);
CREATE TABLE retained_publications(
    topic_string BLOB PRIMARY KEY,
    descriptor BLOB NOT NULL,
    data BLOB NOT NULL);
)";

namespace {

// readSubscription takes these columns by position, 0 for id to 9 for user_data. A column added,
// dropped or moved here must change there too, or fields are filled from the wrong column without
// an error. The SELECTs of subscriptions share this list, so they cannot drift apart.
constexpr const char* kSubscriptionColumns =
    "id, name, topic_string, options, queue_name, correl_id, pub_priority, accounting_token, "
    "appl_identity_data, user_data";

// The length goes along with the pointer, so zero bytes inside a topic string or a CorrelId are
// kept. SQLite does not count text and a blob as equal even when their bytes agree, so a blob
// column has to be written and searched through this.
Blob blobOf(std::string_view bytes)
{
    return {bytes.data(), bytes.size()};
}

// Copies the column, because SQLite's pointer is good only until the row is left. SQLite gives a
// null pointer for NULL and for a blob of no bytes, and both come back as an empty string: so a
// subscription stored with a NULL name reads as one without a name. It serves the TEXT columns as
// well.
std::string bytesOf(const Statement::Use& row, int column)
{
    const void* data = row.blob(column);
    return data ? std::string(static_cast<const char*>(data), row.blobSize(column)) : std::string();
}

SubscriptionInfo readSubscription(const Statement::Use& row)
{
    SubscriptionInfo info;
    info.id = row.integer(0);
    info.name = bytesOf(row, 1);
    info.topicString = bytesOf(row, 2);
    info.options = static_cast<MQLONG>(row.integer(3));
    info.queueName = bytesOf(row, 4);
    info.correlId = bytesOf(row, 5);
    info.pubPriority = static_cast<MQLONG>(row.integer(6));
    info.accountingToken = bytesOf(row, 7);
    info.applIdentityData = bytesOf(row, 8);
    info.userData = bytesOf(row, 9);
    return info;
}

} // namespace

StoreTopics::StoreTopics(StoreConnection& connection) : m_connection(connection) {}

// A name already in the table makes OR IGNORE skip the row instead of failing, and the count of
// changed rows tells the two apart: 1 for a new topic, 0 for one that is there, whose topic string
// stays as it was. The count is of the connection's last write, so no other write may come between
// run and sqlite3_changes.
MQLONG StoreTopics::defineTopic(std::string_view name, std::string_view topicString)
{
    Statement define(m_connection.handle(),
                     "INSERT OR IGNORE INTO topics(name, topic_string) VALUES (?1, ?2)");
    define.use(name, blobOf(topicString)).run();
    return sqlite3_changes(m_connection.handle()) ? MQRC_NONE : MQRC_OBJECT_ALREADY_EXISTS;
}

// Subscriptions and retained publications carry the topic string itself, not the topic object's
// name, so they stay when the topic object goes.
MQLONG StoreTopics::deleteTopic(std::string_view name)
{
    Statement remove(m_connection.handle(), "DELETE FROM topics WHERE name = ?1");
    remove.use(name).run();
    return sqlite3_changes(m_connection.handle()) ? MQRC_NONE : MQRC_UNKNOWN_OBJECT_NAME;
}

// No value means that no topic object has the name, which differs from a topic whose string is
// empty.
std::optional<std::string> StoreTopics::topicString(std::string_view name)
{
    Statement select(m_connection.handle(), "SELECT topic_string FROM topics WHERE name = ?1");
    auto row = select.use(name);
    if (!row.step())
        return std::nullopt;
    return bytesOf(row, 0);
}

std::vector<TopicInfo> StoreTopics::topics()
{
    Statement select(m_connection.handle(), "SELECT name, topic_string FROM topics ORDER BY name");
    std::vector<TopicInfo> result;
    auto row = select.use();
    while (row.step())
        result.push_back({bytesOf(row, 0), bytesOf(row, 1)});
    return result;
}

// The id is left out of the columns so that AUTOINCREMENT chooses it. s.id is written only on
// success; after a refusal the caller's structure is unchanged.
MQLONG StoreTopics::insert(SubscriptionInfo& s)
{
    Statement insert(m_connection.handle(),
                     "INSERT OR IGNORE INTO subscriptions(name, topic_string, options, queue_name, "
                     "correl_id, pub_priority, accounting_token, appl_identity_data, user_data) "
                     "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)");
    auto use = Statement::Use(insert);
    // The name column is UNIQUE, and SQLite lets any number of rows hold NULL there but only one
    // hold an empty blob. Bound as NULL, two subscriptions without a name can exist side by side.
    if (s.name.empty())
        use.bind(1, nullptr);
    else
        use.bind(1, blobOf(s.name));
    use.bind(2, blobOf(s.topicString));
    use.bind(3, std::int64_t{s.options});
    // queue_name is a TEXT column, so it is bound as text, unlike the blobs around it.
    use.bind(4, std::string_view(s.queueName));
    use.bind(5, blobOf(s.correlId));
    use.bind(6, std::int64_t{s.pubPriority});
    use.bind(7, blobOf(s.accountingToken));
    use.bind(8, blobOf(s.applIdentityData));
    use.bind(9, blobOf(s.userData));
    use.run();
    // This test has to come before the id is read: an ignored insert leaves
    // sqlite3_last_insert_rowid at the row of an earlier insert, and the caller would get another
    // row's id.
    if (!sqlite3_changes(m_connection.handle()))
        return MQRC_SUB_ALREADY_EXISTS;
    s.id = sqlite3_last_insert_rowid(m_connection.handle());
    return MQRC_NONE;
}

// The id picks the row. Name and topic string are not written, so a change of either in s is not
// stored. An id that is not in the table changes nothing, and the caller is not told.
void StoreTopics::update(const SubscriptionInfo& s)
{
    Statement update(m_connection.handle(),
                     "UPDATE subscriptions SET options = ?2, queue_name = ?3, correl_id = ?4, "
                     "pub_priority = ?5, accounting_token = ?6, appl_identity_data = ?7, "
                     "user_data = ?8 WHERE id = ?1");
    update
        .use(s.id, std::int64_t{s.options}, std::string_view(s.queueName), blobOf(s.correlId),
             std::int64_t{s.pubPriority}, blobOf(s.accountingToken), blobOf(s.applIdentityData),
             blobOf(s.userData))
        .run();
}

// Removing an id that is not there does nothing and is not reported.
void StoreTopics::remove(std::int64_t id)
{
    Statement remove(m_connection.handle(), "DELETE FROM subscriptions WHERE id = ?1");
    remove.use(id).run();
}

std::optional<SubscriptionInfo> StoreTopics::subscription(std::int64_t id)
{
    Statement select(m_connection.handle(), std::string("SELECT ") + kSubscriptionColumns +
                                                " FROM subscriptions WHERE id = ?1");
    auto row = select.use(id);
    if (!row.step())
        return std::nullopt;
    return readSubscription(row);
}

std::optional<SubscriptionInfo> StoreTopics::subscriptionNamed(std::string_view name)
{
    Statement select(m_connection.handle(), std::string("SELECT ") + kSubscriptionColumns +
                                                " FROM subscriptions WHERE name = ?1");
    // Bound as a blob, as insert stored it; bound as text it would match no row. An empty name
    // does not find the nameless subscriptions, since NULL equals nothing in SQL.
    auto row = select.use(blobOf(name));
    if (!row.step())
        return std::nullopt;
    return readSubscription(row);
}

std::vector<SubscriptionInfo> StoreTopics::subscriptions()
{
    Statement select(m_connection.handle(), std::string("SELECT ") + kSubscriptionColumns +
                                                " FROM subscriptions ORDER BY id");
    std::vector<SubscriptionInfo> result;
    auto row = select.use();
    while (row.step())
        result.push_back(readSubscription(row));
    return result;
}

// The topic string is the primary key, so REPLACE deletes the row in its way and at most one
// publication per topic string remains. The descriptor is stored as the raw bytes of MQMD, which
// ties the stored rows to that structure's size and layout.
void StoreTopics::retain(const RetainedPublication& publication)
{
    Statement retain(m_connection.handle(),
                     "INSERT OR REPLACE INTO retained_publications(topic_string, descriptor, data) "
                     "VALUES (?1, ?2, ?3)");
    retain
        .use(blobOf(publication.topicString), Blob{&publication.md, sizeof publication.md},
             blobOf(publication.data))
        .run();
}

std::vector<RetainedPublication> StoreTopics::retained()
{
    Statement select(m_connection.handle(),
                     "SELECT topic_string, descriptor, data FROM retained_publications "
                     "ORDER BY topic_string");
    std::vector<RetainedPublication> result;
    auto row = select.use();
    while (row.step()) {
        RetainedPublication publication;
        publication.topicString = bytesOf(row, 0);
        // The size is compared before the copy so that memcpy cannot read past a shorter blob. A
        // descriptor of another size is passed over: the publication is still returned, with its
        // data and the default MQMD.
        if (row.blobSize(1) == sizeof publication.md)
            std::memcpy(&publication.md, row.blob(1), sizeof publication.md);
        publication.data = bytesOf(row, 2);
        result.push_back(std::move(publication));
    }
    return result;
}

} // namespace qmgr
