// SPDX-License-Identifier: Apache-2.0
#include "qmgr/StoreProperties.h"

namespace qmgr {

// The trigger removes a message's properties with the message, whichever statement removes it (a
// get, a commit, a backout, a clear): a lookup in this small table for each removal, no write for
// a message without properties. A migration that renames the messages table takes the trigger
// with it, and must make it anew on the new table.
const char* const kMessagePropertiesSchema = R"(
CREATE TABLE message_properties(
    message_id INTEGER PRIMARY KEY,
    properties BLOB NOT NULL);
CREATE TRIGGER message_properties_removed AFTER DELETE ON messages BEGIN
    DELETE FROM message_properties WHERE message_id = OLD.id;
END;
)";

StoreProperties::StoreProperties(sqlite3* db)
    : m_insert(db,
               "INSERT OR REPLACE INTO message_properties(message_id, properties) VALUES (?1, ?2)"),
      m_read(db, "SELECT properties FROM message_properties WHERE message_id = ?1")
{
}

void StoreProperties::insert(std::int64_t messageId, std::string_view encoded)
{
    m_insert.use(messageId, Blob{encoded.data(), encoded.size()}).run();
}

std::string StoreProperties::read(std::int64_t messageId)
{
    auto row = m_read.use(messageId);
    if (!row.step())
        return {};
    return std::string(static_cast<const char*>(row.blob(0)),
                       static_cast<std::size_t>(row.blobSize(0)));
}

} // namespace qmgr
