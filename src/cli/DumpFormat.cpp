// SPDX-License-Identifier: Apache-2.0
#include "cli/DumpFormat.h"

#include "cli/MessageText.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstring>
#include <map>
#include <optional>

using namespace mq;

namespace cli::dumpFormat {

namespace {

// Turns messages into a line-based text and back, working on strings alone. A dump is the header,
// one record per message and the trailer, and parse accepts just that sequence, returning the
// messages or throwing Damaged with a line number. fieldsOf drives both directions: record writes
// the fields in its order, while parse takes them in any order but needs each exactly once. The
// record numbers, each Length and the END count let parse notice a dump that was cut short or
// altered in size.
const std::string kMagic = "TWINFEED-QM-DUMP";
// Gives lines of 64 hex digits. parse joins Hex lines of whatever length, so another value here
// leaves existing dumps readable.
constexpr std::size_t kHexBytesPerLine = 32;

// One MQMD field: a number, blank-padded characters, or bytes written in hex.
struct Field {
    enum class Kind { Number, Characters, Bytes };
    const char* name;
    Kind kind;
    // Points into the MQMD given to fieldsOf, so a Field may be used only while that MQMD exists
    // and stays in place.
    void* address;
    std::size_t size;
};

// A field absent from this list is neither written nor read. One added here becomes required, so
// parse would refuse earlier dumps that lack it. Names must be unique, contain no colon and differ
// from Length, Text and Hex, which parse tests first.
std::vector<Field> fieldsOf(MQMD& md)
{
    using Kind = Field::Kind;
    auto number = [](const char* name, MQLONG& value) {
        return Field{name, Kind::Number, &value, sizeof value};
    };
    // The reference keeps the array type, so sizeof gives the full field length; a parameter taken
    // by value would decay to a pointer and give the pointer's size.
    auto characters = [](const char* name, auto& value) {
        return Field{name, Kind::Characters, value, sizeof value};
    };
    auto bytes = [](const char* name, auto& value) {
        return Field{name, Kind::Bytes, value, sizeof value};
    };
    return {bytes("MsgId", md.MsgId),
            bytes("CorrelId", md.CorrelId),
            number("MsgType", md.MsgType),
            number("Priority", md.Priority),
            number("Persistence", md.Persistence),
            number("Expiry", md.Expiry),
            number("Report", md.Report),
            number("Feedback", md.Feedback),
            characters("Format", md.Format),
            number("Encoding", md.Encoding),
            number("CodedCharSetId", md.CodedCharSetId),
            characters("ReplyToQ", md.ReplyToQ),
            characters("ReplyToQMgr", md.ReplyToQMgr),
            characters("UserIdentifier", md.UserIdentifier),
            bytes("AccountingToken", md.AccountingToken),
            characters("ApplIdentityData", md.ApplIdentityData),
            number("PutApplType", md.PutApplType),
            characters("PutApplName", md.PutApplName),
            characters("PutDate", md.PutDate),
            characters("PutTime", md.PutTime),
            characters("ApplOriginData", md.ApplOriginData),
            number("BackoutCount", md.BackoutCount)};
}

// The result is printable ASCII without line feeds, so it fits on one line of the dump. The bytes
// a, tab, b become a\x09b, and a backslash is doubled so that unescaped can tell it from the start
// of an escape.
std::string escaped(const char* bytes, std::size_t size)
{
    std::string text;
    for (std::size_t i = 0; i < size; ++i) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        if (byte >= 0x20 && byte <= 0x7e && byte != '\\')
            text.push_back(char(byte));
        else if (byte == '\\')
            text += "\\\\";
        else
            text += "\\x" + messageText::hex(&byte, 1);
    }
    return text;
}

// The bytes that escaped wrote, or nullopt for a stray backslash or a bad \x.
std::optional<std::string> unescaped(const std::string& text)
{
    std::string bytes;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            bytes.push_back(text[i]);
        } else if (text.compare(i, 2, "\\\\") == 0) {
            bytes.push_back('\\');
            ++i;
        } else if (text.compare(i, 2, "\\x") == 0 && i + 4 <= text.size()) {
            // The length test above ensures that both digits are there. An escape is four
            // characters: three are skipped below and the loop's own step passes the fourth.
            std::optional<std::string> byte = messageText::fromHex(text.substr(i + 2, 2));
            if (!byte)
                return std::nullopt;
            bytes += *byte;
            i += 3;
        } else {
            return std::nullopt;
        }
    }
    return bytes;
}

std::optional<long long> numberOf(const std::string& text, long long minimum, long long maximum)
{
    long long value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value < minimum ||
        value > maximum)
        return std::nullopt;
    return value;
}

// The lines of a dump, numbered from 1, each without its line feed and a carriage return an
// editor may have put before it.
class Lines {
public:
    explicit Lines(const std::string& text) : m_text(text) {}

    // The next line that is not a comment; false at the end.
    bool next(std::string& line)
    {
        while (m_at < m_text.size()) {
            std::size_t end = m_text.find('\n', m_at);
            if (end == std::string::npos)
                end = m_text.size();
            line = m_text.substr(m_at, end - m_at);
            // After a last line without a line feed this lies one past the size, which ends the
            // loop. A final line feed yields no extra empty line.
            m_at = end + 1;
            // Comment lines are counted too, so that the number in an error matches the one an
            // editor shows.
            ++m_number;
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            // An empty line is returned, not skipped, and parse rejects it.
            if (line.empty() || line[0] != '#')
                return true;
        }
        return false;
    }
    std::size_t number() const { return m_number; }

private:
    const std::string& m_text;
    std::size_t m_at = 0;
    std::size_t m_number = 0;
};

// "Name: value" into name and value (the blank after the colon is not part of the value).
bool split(const std::string& line, std::string& name, std::string& value)
{
    // Cutting at the first colon leaves later ones in the value: "Text: a:b" gives Text and a:b.
    const std::size_t colon = line.find(':');
    if (colon == std::string::npos)
        return false;
    name = line.substr(0, colon);
    value = line.substr(colon + 1);
    if (!value.empty() && value[0] == ' ')
        value.erase(0, 1);
    return true;
}

void setField(const Field& field, const std::string& value, std::size_t line)
{
    switch (field.kind) {
    case Field::Kind::Number: {
        // The 32-bit limits make the narrowing to MQLONG below lossless.
        std::optional<long long> number = numberOf(value, INT32_MIN, INT32_MAX);
        if (!number)
            throw Damaged{line, std::string(field.name) + " is not a number"};
        *static_cast<MQLONG*>(field.address) = static_cast<MQLONG>(*number);
        return;
    }
    case Field::Kind::Characters: {
        std::optional<std::string> bytes = unescaped(value);
        if (!bytes || bytes->size() > field.size)
            throw Damaged{line, std::string(field.name) + " is not a text of at most " +
                                    std::to_string(field.size) + " bytes"};
        // Blanks first, then the text over them: MQSTR in the 8-byte Format gets three trailing
        // blanks, and an empty value gives a blank field. This restores what record trimmed.
        std::memset(field.address, ' ', field.size);
        std::memcpy(field.address, bytes->data(), bytes->size());
        return;
    }
    case Field::Kind::Bytes: {
        // Byte fields are not padded, so the size must match exactly: 48 digits for the 24 bytes
        // of MsgId.
        std::optional<std::string> bytes = messageText::fromHex(value);
        if (!bytes || bytes->size() != field.size)
            throw Damaged{line, std::string(field.name) + " is not " +
                                    std::to_string(2 * field.size) + " hex digits"};
        std::memcpy(field.address, bytes->data(), bytes->size());
        return;
    }
    }
}

} // namespace

std::string header(const std::string& queue)
{
    // The second line is a comment to Lines. Escaping the queue name keeps a line feed in it from
    // starting a line that parse would read.
    return kMagic + " " + std::to_string(kVersion) + "\n# the messages of the queue " +
           escaped(queue.data(), queue.size()) + ", by twinfeed-qm dump\n";
}

// The caller has to number the messages 1, 2, 3 and so on, because parse expects each number to
// follow the last.
std::string record(const MQMD& md, const std::string& data, long long number)
{
    // fieldsOf needs an MQMD it may point into for writing, which the const md is not.
    MQMD copy = md;
    std::string text = "MESSAGE " + std::to_string(number) + "\n";
    for (const Field& field : fieldsOf(copy)) {
        std::string value;
        if (field.kind == Field::Kind::Number) {
            value = std::to_string(*static_cast<const MQLONG*>(field.address));
        } else if (field.kind == Field::Kind::Bytes) {
            value = messageText::hex(field.address, field.size);
        } else {
            std::string characters(static_cast<const char*>(field.address), field.size);
            // For an all-blank field find_last_not_of returns npos, and npos + 1 wraps to 0, so
            // everything is erased and the line becomes the bare name and colon.
            characters.erase(characters.find_last_not_of(' ') + 1);
            value = escaped(characters.data(), characters.size());
        }
        text += std::string(field.name) + (value.empty() ? ":\n" : ": " + value + "\n");
    }
    text += "Length: " + std::to_string(data.size()) + "\n";
    if (messageText::printable(data)) {
        // Each line feed in the data ends one Text line and starts another, so n of them give n +
        // 1 lines. The data "a\nb\n" gives Text lines a, b and an empty one; parse puts line feeds
        // between them and gets the same 4 bytes.
        for (std::size_t start = 0;;) {
            const std::size_t end = data.find('\n', start);
            const std::size_t stop = end == std::string::npos ? data.size() : end;
            const std::string piece = escaped(data.data() + start, stop - start);
            text += piece.empty() ? "Text:\n" : "Text: " + piece + "\n";
            if (end == std::string::npos)
                break;
            start = end + 1;
        }
    } else {
        // 70 bytes give lines of 32, 32 and 6 bytes.
        for (std::size_t start = 0; start < data.size(); start += kHexBytesPerLine)
            text += "Hex: " +
                    messageText::hex(data.data() + start,
                                     std::min(kHexBytesPerLine, data.size() - start)) +
                    "\n";
    }
    return text;
}

std::string trailer(long long count)
{
    return "END " + std::to_string(count) + "\n";
}

std::vector<Message> parse(const std::string& text)
{
    Lines lines(text);
    std::string line;
    if (!lines.next(line) || line.rfind(kMagic + " ", 0) != 0)
        throw Damaged{lines.number(), "not a twinfeed-qm dump (no " + kMagic + " line)"};
    if (line != kMagic + " " + std::to_string(kVersion))
        throw Damaged{lines.number(), "a dump of format " + line.substr(kMagic.size() + 1) +
                                          ", this twinfeed-qm reads format " +
                                          std::to_string(kVersion)};
    std::vector<Message> messages;
    // From here on, line holds one line read ahead: at the top of the loop it should be a MESSAGE
    // or END line. The inner loop stops on the next such line without consuming it.
    bool more = lines.next(line);
    for (;;) {
        if (!more)
            throw Damaged{lines.number(), "the dump ends without its END line"};
        if (line.rfind("END ", 0) == 0) {
            // numberOf gives nullopt for text that is no number, which compares unequal to the
            // count and is refused as well.
            if (numberOf(line.substr(4), 0, LLONG_MAX) != static_cast<long long>(messages.size()))
                throw Damaged{lines.number(), "END counts " + line.substr(4) +
                                                  " messages, the dump holds " +
                                                  std::to_string(messages.size())};
            if (lines.next(line))
                throw Damaged{lines.number(), "a line after END"};
            return messages;
        }
        if (line != "MESSAGE " + std::to_string(messages.size() + 1))
            throw Damaged{lines.number(),
                          "MESSAGE " + std::to_string(messages.size() + 1) + " or END expected"};
        // Kept for the checks after the inner loop, when lines already stands on the following
        // record.
        const std::size_t recordLine = lines.number();
        Message message;
        std::vector<Field> fields = fieldsOf(message.md);
        // Starts with all fields and loses each one as it is set. A name not found is therefore
        // unknown or repeated, and what remains at the end was not given. The pointers lead into
        // fields, which must not change meanwhile.
        std::map<std::string, const Field*> missing;
        for (const Field& field : fields)
            missing[field.name] = &field;
        std::optional<long long> length;
        // Tells an empty Text line from no data line at all; without it, a first empty line would
        // lose the line feed that follows it.
        bool hasData = false;
        bool hex = false;
        while ((more = lines.next(line)) && line.rfind("MESSAGE ", 0) != 0 &&
               line.rfind("END ", 0) != 0) {
            std::string name;
            std::string value;
            if (!split(line, name, value))
                throw Damaged{lines.number(), "a line that is not \"Name: value\""};
            if (name == "Length") {
                length = numberOf(value, 0, INT32_MAX);
                if (!length)
                    throw Damaged{lines.number(), "Length is not a number"};
            } else if (name == "Text" || name == "Hex") {
                if (hasData && hex != (name == "Hex"))
                    throw Damaged{lines.number(), "Text and Hex lines in one message"};
                std::optional<std::string> bytes =
                    name == "Hex" ? messageText::fromHex(value) : unescaped(value);
                if (!bytes)
                    throw Damaged{lines.number(), name == "Hex" ? "Hex is not hex digits"
                                                                : "Text has a stray backslash"};
                if (hasData && !hex)
                    message.data.push_back('\n');
                message.data += *bytes;
                hasData = true;
                hex = name == "Hex";
            } else if (auto field = missing.find(name); field != missing.end()) {
                setField(*field->second, value, lines.number());
                missing.erase(field);
            } else {
                throw Damaged{lines.number(), "unknown or repeated field " + name};
            }
        }
        if (!missing.empty())
            throw Damaged{recordLine, "MESSAGE without " + missing.begin()->first};
        if (!length)
            throw Damaged{recordLine, "MESSAGE without Length"};
        // A message of Length 0 needs no data line, since record may write none for empty data.
        if (!hasData && *length > 0)
            throw Damaged{recordLine, "MESSAGE without its data"};
        if (static_cast<long long>(message.data.size()) != *length)
            throw Damaged{recordLine, "MESSAGE of Length " + std::to_string(*length) + " holds " +
                                          std::to_string(message.data.size()) + " bytes"};
        // The move comes last because fields points into message.md until here.
        messages.push_back(std::move(message));
    }
}

} // namespace cli::dumpFormat
