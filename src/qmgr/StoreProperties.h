// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "qmgr/Statement.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace qmgr {

// The table of the messages' properties and its trigger, for new stores and for the migration
// from the format before them.
extern const char* const kMessagePropertiesSchema;

// The properties of the messages that have some (MessageProperties::encoded()), one row each,
// keyed on the message's id: a message without properties costs no write here, and a get of one
// a lookup in this table alone. A row goes with its message, however the message is removed.
class StoreProperties {
public:
    explicit StoreProperties(sqlite3* db);

    // Inside the write transaction that inserts the message.
    void insert(std::int64_t messageId, std::string_view encoded);
    // Empty when the message has none.
    std::string read(std::int64_t messageId);

private:
    Statement m_insert;
    Statement m_read;
};

} // namespace qmgr
