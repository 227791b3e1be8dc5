// SPDX-License-Identifier: Apache-2.0
#include "qmgr/MessageProperties.h"

#include "qmgr/StoreError.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <sqlite3.h>

namespace qmgr {

using namespace mq;

namespace {

// Keeps an ordered list of properties with two positions in it: the cursor and the index where the
// next inquiry goes on. A successful search in inquire() moves both, insertAt() and remove() shift
// them when the list changes around them, and replace() clears them. find() is the one name
// search, behind inquiring, deleting and the default way of setting. set() stores names as given,
// so they must come in canonical form: a property stored as "usr.x" is not found when asked for as
// "usr.x". encoded() and decode() carry the list, without the positions, to bytes and back.
constexpr std::string_view kUserFolder = "usr.";

// substr() clamps the length, so a text shorter than the prefix compares unequal instead of
// throwing.
bool startsWith(std::string_view text, std::string_view prefix)
{
    return text.substr(0, prefix.size()) == prefix;
}

// Folds only A to Z, whatever the locale; Latin-1 letters keep their case.
char lower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool equalsIgnoringCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [](char x, char y) { return lower(x) == lower(y); });
}

// The characters that may begin and continue a Java identifier, in the single-byte ISO 8859-1 of
// the queue manager's names: letters (the Latin-1 ones too), '_' and '$'; digits after the first.
bool identifierStart(unsigned char c)
{
    // Takes an unsigned char because a plain char may be negative for bytes from 0x80 up, and
    // these ranges would then miss. In ISO 8859-1, 0xD7 and 0xF7 are the multiplication and
    // division signs amid the letters.
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == '$' || c == 0xAA ||
           c == 0xB5 || c == 0xBA || (c >= 0xC0 && c != 0xD7 && c != 0xF7);
}

bool identifierPart(unsigned char c)
{
    return identifierStart(c) || (c >= '0' && c <= '9');
}

// Properties outside the user folder: the queue manager's, JMS's and the message descriptor's.
bool inUserFolder(std::string_view name)
{
    return !(equalsIgnoringCase(name.substr(0, 2), "mq") || startsWith(name, "JMS") ||
             startsWith(name, "jms.") || startsWith(name, "mcd.") || startsWith(name, "Root."));
}

// The value's bytes in the stored form: fixed-size numbers of the properties' encoding.
void append32(std::string& out, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<char>(value >> (8 * i)));
}

// Consumes the bytes from the front. It holds only a view, so the bytes must outlive the reader
// and the fields it returns.
class Reader {
public:
    explicit Reader(std::string_view bytes) : m_bytes(bytes) {}
    bool atEnd() const { return m_bytes.empty(); }
    std::uint32_t u32()
    {
        std::string_view field = take(4);
        std::uint32_t value = 0;
        // From the highest byte down, the reverse of append32(): bytes 04 03 02 01 give 0x01020304
        // on a host of either byte order.
        for (int i = 3; i >= 0; --i)
            value = (value << 8) | static_cast<unsigned char>(field[static_cast<std::size_t>(i)]);
        return value;
    }
    MQLONG mqlong() { return static_cast<MQLONG>(u32()); }
    // The one bounds check of decoding: each read goes through here, so a damaged length ends in
    // StoreError and not in a read past the end.
    std::string_view take(std::size_t size)
    {
        if (size > m_bytes.size())
            throw StoreError(SQLITE_CORRUPT, "a message's properties are damaged");
        std::string_view field = m_bytes.substr(0, size);
        m_bytes.remove_prefix(size);
        return field;
    }

private:
    std::string_view m_bytes;
};

// decode() refuses other values, so a change to the layout needs a new one, or bytes already
// stored would be misread.
constexpr char kFormat = 1; // the first byte of encoded(): its layout
} // namespace

std::string_view MessageProperties::canonicalName(std::string_view name)
{
    return startsWith(name, kUserFolder) ? name.substr(kUserFolder.size()) : name;
}

MQLONG MessageProperties::checkName(std::string_view name)
{
    // Segments between dots: none empty, each a Java identifier.
    std::size_t start = 0;
    for (;;) {
        // Without a further dot, find() gives npos, and min() makes that the end of the name. "a."
        // thus yields "a" and then an empty segment, which is refused, as is an empty name.
        std::size_t end = std::min(name.find('.', start), name.size());
        std::string_view segment = name.substr(start, end - start);
        if (segment.empty() || !identifierStart(static_cast<unsigned char>(segment[0])) ||
            !std::all_of(segment.begin() + 1, segment.end(),
                         [](char c) { return identifierPart(static_cast<unsigned char>(c)); }))
            return MQRC_PROPERTY_NAME_ERROR;
        if (end == name.size())
            break;
        start = end + 1;
    }
    // Reserved names: JMS's (but for the synonyms an application may set), the selector
    // language's keywords, the message body's and tree's, and the queue manager's own.
    const std::array<std::string_view, 5> jmsSynonyms = {"JMSCorrelationID", "JMSReplyTo",
                                                         "JMSType", "JMSXGroupID", "JMSXGroupSeq"};
    // The synonyms pass only without the prefix: "JMSType" is accepted, "usr.JMSType" is not.
    if (startsWith(name, "usr.JMS") ||
        (startsWith(name, "JMS") &&
         std::find(jmsSynonyms.begin(), jmsSynonyms.end(), name) == jmsSynonyms.end()))
        return MQRC_PROPERTY_NAME_ERROR;
    const std::array<std::string_view, 11> keywords = {
        "NULL", "TRUE", "FALSE", "NOT", "AND", "OR", "BETWEEN", "LIKE", "IN", "IS", "ESCAPE"};
    // Only a whole name is compared with the keywords: "null" and "usr.null" are refused, "a.null"
    // is not.
    std::string_view base = canonicalName(name);
    if (std::any_of(keywords.begin(), keywords.end(),
                    [&](std::string_view keyword) { return equalsIgnoringCase(base, keyword); }))
        return MQRC_PROPERTY_NAME_ERROR;
    if (startsWith(name, "Body") || (startsWith(name, "Root") && !startsWith(name, "Root.MQMD.")))
        return MQRC_PROPERTY_NAME_ERROR;
    // Such names may have one dot at most: "mq.a" passes, "mq.a.b" does not, "mq_usr.a.b" does.
    if (equalsIgnoringCase(name.substr(0, 2), "mq") &&
        !equalsIgnoringCase(name.substr(0, 6), "mq_usr") &&
        std::count(name.begin(), name.end(), '.') > 1)
        return MQRC_PROPERTY_NAME_ERROR;
    return MQRC_NONE;
}

std::optional<std::size_t> MessageProperties::find(std::string_view pattern, std::size_t from) const
{
    auto matches = [&](const MessageProperty& property) {
        if (pattern.empty() || pattern.back() != '%')
            return property.name == canonicalName(pattern);
        std::string_view prefix = pattern.substr(0, pattern.size() - 1);
        // Stored names have lost their "usr.", so "usr.%" cannot be matched as a text prefix; it
        // selects by exclusion, whatever lies in none of the other folders.
        if (prefix == kUserFolder)
            return inUserFolder(property.name);
        return startsWith(property.name, canonicalName(prefix));
    };
    for (std::size_t i = from; i < m_properties.size(); ++i)
        if (matches(m_properties[i]))
            return i;
    return std::nullopt;
}

void MessageProperties::insertAt(std::size_t index, MessageProperty property)
{
    m_properties.insert(m_properties.begin() + static_cast<std::ptrdiff_t>(index),
                        std::move(property));
    // An insertion at the cursor's own index pushes its property back by one, and the cursor
    // follows it.
    if (m_cursor && *m_cursor >= index)
        ++*m_cursor;
    // Strictly greater, unlike the cursor: a property inserted just where the next inquiry starts
    // is still to be visited. With the cursor at 2 and m_nextFrom at 3, one set after the cursor
    // lands at 3 and comes next.
    if (m_nextFrom > index)
        ++m_nextFrom;
}

MQLONG MessageProperties::set(MessageProperty property, MQLONG options)
{
    const std::string& name = property.name;
    // Checked before the options act, so a refusal leaves the list as it was. "a" conflicts with
    // "a.b", in either order of setting, but not with "ab": the character after the group must be
    // a dot.
    for (const MessageProperty& other : m_properties) {
        auto groupOf = [](std::string_view group, std::string_view member) {
            return member.size() > group.size() && startsWith(member, group) &&
                   member[group.size()] == '.';
        };
        if (groupOf(name, other.name) || groupOf(other.name, name))
            return MQRC_MIXED_CONTENT_NOT_ALLOWED;
    }
    switch (options) {
    case MQSMPO_SET_PROP_UNDER_CURSOR:
        if (!m_cursor || m_properties[*m_cursor].name != name)
            return MQRC_PROPERTY_NOT_AVAILABLE;
        m_properties[*m_cursor] = std::move(property);
        return MQRC_NONE;
    case MQSMPO_SET_PROP_BEFORE_CURSOR:
    case MQSMPO_SET_PROP_AFTER_CURSOR:
        if (!m_cursor)
            return MQRC_PROPERTY_NOT_AVAILABLE;
        // The comparison adds 1 for "after" and 0 for "before".
        insertAt(*m_cursor + (options == MQSMPO_SET_PROP_AFTER_CURSOR), std::move(property));
        return MQRC_NONE;
    case MQSMPO_APPEND_PROPERTY:
        insertAt(m_properties.size(), std::move(property));
        return MQRC_NONE;
    default: // MQSMPO_SET_FIRST
        // Overwriting keeps the property's place in the order, and so the cursor and m_nextFrom
        // stay valid.
        if (auto existing = find(name, 0))
            m_properties[*existing] = std::move(property);
        else
            insertAt(m_properties.size(), std::move(property));
        return MQRC_NONE;
    }
}

MQLONG MessageProperties::inquire(std::string_view name, MQLONG options,
                                  const MessageProperty*& found)
{
    // The name is not looked at here, and neither position moves. The pointer handed out, here and
    // below, points into the vector and holds only until the list next changes.
    if (options & MQIMPO_INQ_PROP_UNDER_CURSOR) {
        if (!m_cursor)
            return MQRC_PROPERTY_NOT_AVAILABLE;
        found = &m_properties[*m_cursor];
        return MQRC_NONE;
    }
    // MQIMPO_INQ_NEXT goes on from the cursor while the name stays the same; otherwise, and as
    // the first inquiry, it begins at the first property.
    const bool next = (options & MQIMPO_INQ_NEXT) && name == m_inquired;
    std::optional<std::size_t> index = find(name, next ? m_nextFrom : 0);
    m_inquired = name;
    if (!index) {
        // A search that ran out leaves the cursor on the last property found. A repeated
        // MQIMPO_INQ_NEXT fails again, unless a property appended since then matches.
        m_nextFrom = m_properties.size();
        return MQRC_PROPERTY_NOT_AVAILABLE;
    }
    m_cursor = *index;
    m_nextFrom = *index + 1;
    found = &m_properties[*index];
    return MQRC_NONE;
}

MQLONG MessageProperties::remove(std::string_view name, MQLONG options)
{
    std::optional<std::size_t> index;
    if (options == MQDMPO_DEL_PROP_UNDER_CURSOR) {
        if (m_cursor && m_properties[*m_cursor].name == canonicalName(name))
            index = m_cursor;
    } else {
        index = find(name, 0);
    }
    if (!index)
        return MQRC_PROPERTY_NOT_AVAILABLE;
    m_properties.erase(m_properties.begin() + static_cast<std::ptrdiff_t>(*index));
    // Deleting the property under the cursor leaves no cursor until the next successful search;
    // deleting an earlier one moves the cursor down with its property.
    if (m_cursor == index)
        m_cursor.reset();
    else if (m_cursor && *m_cursor > *index)
        --*m_cursor;
    // Keeps iteration whole while deleting: after an inquiry at 2, m_nextFrom is 3; deleting 2
    // makes it 2, where the successor now lies, so none is skipped.
    if (m_nextFrom > *index)
        --m_nextFrom;
    return MQRC_NONE;
}

void MessageProperties::replace(const MessageProperties& other)
{
    m_properties = other.m_properties;
    m_cursor.reset();
    m_nextFrom = 0;
    m_inquired.clear();
}

std::string MessageProperties::encoded() const
{
    if (m_properties.empty())
        return {};
    std::string out(1, kFormat);
    for (const MessageProperty& property : m_properties) {
        append32(out, static_cast<std::uint32_t>(property.name.size()));
        out += property.name;
        // decode() reads the fields back in just this order. A property "a" with a 4-byte value
        // takes 4 + 1 + 20 + 4 + 4 = 33 bytes after the format byte.
        for (MQLONG field : {property.type, property.ccsid, property.support, property.context,
                             property.copyOptions})
            append32(out, static_cast<std::uint32_t>(field));
        append32(out, static_cast<std::uint32_t>(property.value.size()));
        out += property.value;
    }
    return out;
}

MessageProperties MessageProperties::decode(std::string_view bytes)
{
    MessageProperties properties;
    if (bytes.empty())
        return properties;
    Reader reader(bytes);
    if (reader.take(1)[0] != kFormat)
        throw StoreError(SQLITE_CORRUPT, "a message's properties are of an unknown format");
    while (!reader.atEnd()) {
        MessageProperty property;
        property.name = reader.take(reader.u32());
        property.type = reader.mqlong();
        property.ccsid = reader.mqlong();
        property.support = reader.mqlong();
        property.context = reader.mqlong();
        property.copyOptions = reader.mqlong();
        property.value = reader.take(reader.u32());
        properties.m_properties.push_back(std::move(property));
    }
    return properties;
}

} // namespace qmgr
