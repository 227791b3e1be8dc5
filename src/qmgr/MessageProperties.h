// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "mq/MqiDefinitions.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qmgr {

// One property of a message. Its value is kept in one form whatever the caller's encoding:
// integers and floats as little-endian bytes of their size, a boolean as one byte 0 or 1, strings
// and byte strings as given, a null as nothing.
struct MessageProperty {
    std::string name; // as the MQI returns it: a user property without its "usr." prefix
    mq::MQLONG type = mq::MQTYPE_NULL;
    std::string value;
    mq::MQLONG ccsid = 0; // a string's
    mq::MQLONG support = mq::MQPD_SUPPORT_OPTIONAL;
    mq::MQLONG context = mq::MQPD_NO_CONTEXT;
    mq::MQLONG copyOptions = mq::MQCOPY_DEFAULT;
};

// The properties of a message handle, in the order they were set, with the handle's property
// cursor: the property that the last MQINQMP returned, from which MQIMPO_INQ_NEXT goes on and on
// which the "under cursor" options act. Names are case-sensitive; "usr.x" and "x" are one
// property. encoded() is what the store keeps with a message, decode() reads it back.
class MessageProperties {
public:
    bool empty() const { return m_properties.empty(); }
    const std::vector<MessageProperty>& all() const { return m_properties; }

    // The MQI's naming rules (with MQCMHO validation): MQRC_PROPERTY_NAME_ERROR when broken.
    static mq::MQLONG checkName(std::string_view name);
    // A name as properties keep it: "usr." dropped.
    static std::string_view canonicalName(std::string_view name);

    // MQSETMP with these MQSMPO options; MQRC_PROPERTY_NOT_AVAILABLE for an option on the cursor
    // when no property of that name is under it, MQRC_MIXED_CONTENT_NOT_ALLOWED when the name
    // would be a group and a value at once.
    mq::MQLONG set(MessageProperty property, mq::MQLONG options);
    // MQINQMP: the property that name (ending in '%': any name that begins so) and these MQIMPO
    // options select, which then lies under the cursor; MQRC_PROPERTY_NOT_AVAILABLE when none.
    mq::MQLONG inquire(std::string_view name, mq::MQLONG options, const MessageProperty*& found);
    // MQDLTMP with these MQDMPO options; MQRC_PROPERTY_NOT_AVAILABLE when there is none to delete.
    mq::MQLONG remove(std::string_view name, mq::MQLONG options);
    // All properties replaced (a get into the handle), the cursor reset.
    void replace(const MessageProperties& other);

    // Empty when there are no properties.
    std::string encoded() const;
    // Throws StoreError (SQLITE_CORRUPT) for bytes that encoded() did not make.
    static MessageProperties decode(std::string_view bytes);

private:
    // The first property from index `from` on whose name matches the pattern.
    std::optional<std::size_t> find(std::string_view pattern, std::size_t from) const;
    void insertAt(std::size_t index, MessageProperty property);

    std::vector<MessageProperty> m_properties;
    std::optional<std::size_t> m_cursor; // the property under the cursor
    std::size_t m_nextFrom = 0;          // where MQIMPO_INQ_NEXT looks from
    std::string m_inquired;              // the name of the last inquiry
};

} // namespace qmgr
