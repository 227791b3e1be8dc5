// SPDX-License-Identifier: Apache-2.0
#include "cli/MessageText.h"

#include "qmgr/MessageProperties.h"
#include "qmgr/MessagePropertyConversion.h"
#include "qmgr/QueueAdmin.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <QStringDecoder>

#include <algorithm>
#include <cstdio>

using namespace mq;

namespace cli::messageText {

namespace {

// An MQCHAR field has a fixed size and no closing NUL, so the length comes from the array type.
// The result keeps all N characters, trailing blanks included, which is why the lines of summary
// and description can end in blanks.
template <std::size_t N> std::string text(const MQCHAR (&field)[N])
{
    return std::string(field, N);
}

bool validUtf8(const std::string& data)
{
    // Stateless makes a sequence cut off at the end of data an error. Otherwise the decoder would
    // hold it back for a next call, and text ending in half a character would pass.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The decoder converts only when its result is turned into a QString, so this variable is
    // needed although nothing reads it: without it hasError would be asked before any byte was
    // decoded.
    QString decoded = decoder.decode(QByteArrayView(data.data(), qsizetype(data.size())));
    return !decoder.hasError();
}

// Single-byte text: each byte one character, as CodedCharSetId 819 has it.
template <std::size_t N> QString latin1(const MQCHAR (&field)[N])
{
    return QString::fromLatin1(field, N);
}

// The same byte-for-character reading for text of variable length, such as queue names. No byte
// can fail to convert, unlike with UTF-8.
QString latin1(const std::string& text)
{
    return QString::fromLatin1(text.data(), qsizetype(text.size()));
}

// A record of --json output: one line.
std::string jsonLine(const QJsonObject& object)
{
    // Compact output has no line breaks of its own and JSON escapes those inside strings, so the
    // one added here is the only one and a reader can split records at line feeds.
    return QJsonDocument(object).toJson(QJsonDocument::Compact).toStdString() + "\n";
}

// `object` with what list and status say alike of a queue: its name, and its depth with the
// depth's parts.
QJsonObject withDepth(QJsonObject object, const qmgr::QueueInfo& queue)
{
    object["Name"] = latin1(queue.name);
    object["CurrentQDepth"] = qint64(queue.depth);
    // The depth counts messages put but not yet committed, so they are taken off here: depth 5
    // with 2 uncommitted puts gives Available 3. Uncommitted gets are reported beside it and not
    // subtracted.
    object["Available"] = qint64(queue.depth - queue.uncommittedPuts);
    object["UncommittedPuts"] = qint64(queue.uncommittedPuts);
    object["UncommittedGets"] = qint64(queue.uncommittedGets);
    return object;
}

} // namespace

std::string hex(const void* bytes, std::size_t size)
{
    static constexpr char digits[] = "0123456789ABCDEF";
    // Unsigned, so that the shift gives an index from 0 to 15. A negative char would index before
    // the digits. Byte 0xAF gives digits[10] and digits[15], "AF".
    const auto* data = static_cast<const unsigned char*>(bytes);
    std::string result;
    result.reserve(2 * size);
    for (std::size_t i = 0; i < size; ++i) {
        result.push_back(digits[data[i] >> 4]);
        result.push_back(digits[data[i] & 0xf]);
    }
    return result;
}

std::optional<std::string> fromHex(const std::string& text)
{
    // Besides refusing half a byte, this keeps text[i + 1] below within the text. Empty text
    // passes and gives empty bytes, not nullopt, so a caller that needs a certain length must
    // check it, as main.cpp does for identifiers.
    if (text.size() % 2 != 0)
        return std::nullopt;
    auto digit = [](char c) -> int {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        // Marks a character that is no hex digit. One such character makes the whole text nullopt;
        // no partial result is returned.
        return -1;
    };
    std::string bytes;
    for (std::size_t i = 0; i < text.size(); i += 2) {
        const int high = digit(text[i]);
        const int low = digit(text[i + 1]);
        if (high < 0 || low < 0)
            return std::nullopt;
        // "4d" gives 4 * 16 + 13 = 77, the byte 0x4D.
        bytes.push_back(static_cast<char>(high * 16 + low));
    }
    return bytes;
}

bool printable(const std::string& data)
{
    // Remembers a byte from 0x80 to 0x9F rather than refusing it at once, since it may be the
    // continuation byte of a UTF-8 character. Only the whole text can settle that.
    bool c1 = false;
    for (unsigned char byte : data) {
        if ((byte < 0x20 && byte != '\t' && byte != '\n' && byte != '\r') || byte == 0x7f)
            return false;
        c1 = c1 || (byte >= 0x80 && byte <= 0x9f);
    }
    // The text is decoded only if such a byte was seen. C3 89, a UTF-8 letter, passes because the
    // whole is valid; a lone 0x89 fails; a lone 0xE9 passes without decoding. Empty data is
    // printable.
    return !c1 || validUtf8(data);
}

// The length is a parameter because the descriptor does not hold it; callers pass the size of the
// data.
std::string summary(const MQMD& md, std::size_t length)
{
    return "MsgId: " + hex(md.MsgId, sizeof md.MsgId) + "\nFormat: " + text(md.Format) +
           "\nPriority: " + std::to_string(md.Priority) +
           "\nPersistence: " + std::to_string(md.Persistence) +
           "\nCodedCharSetId: " + std::to_string(md.CodedCharSetId) +
           "\nBackoutCount: " + std::to_string(md.BackoutCount) +
           "\nUserIdentifier: " + text(md.UserIdentifier) +
           "\nPutApplName: " + text(md.PutApplName) + "\nPutDate: " + text(md.PutDate) +
           "\nPutTime: " + text(md.PutTime) + "\nLength: " + std::to_string(length) + "\n";
}

std::string description(const MQMD& md, std::size_t length)
{
    // The descriptor's numbers are shown as plain decimals, not as the names of their constants,
    // so a special value such as an unlimited expiry appears as its number.
    auto number = [](MQLONG value) { return std::to_string(value); };
    // sizeof gives the full length here because these members are arrays. The text must end with a
    // line feed: main.cpp appends propertyLines directly to it.
    return "MsgId: " + hex(md.MsgId, sizeof md.MsgId) +
           "\nCorrelId: " + hex(md.CorrelId, sizeof md.CorrelId) +
           "\nMsgType: " + number(md.MsgType) + "\nPriority: " + number(md.Priority) +
           "\nPersistence: " + number(md.Persistence) + "\nExpiry: " + number(md.Expiry) +
           "\nReport: " + number(md.Report) + "\nFeedback: " + number(md.Feedback) +
           "\nFormat: " + text(md.Format) + "\nEncoding: " + number(md.Encoding) +
           "\nCodedCharSetId: " + number(md.CodedCharSetId) + "\nReplyToQ: " + text(md.ReplyToQ) +
           "\nReplyToQMgr: " + text(md.ReplyToQMgr) +
           "\nUserIdentifier: " + text(md.UserIdentifier) +
           "\nAccountingToken: " + hex(md.AccountingToken, sizeof md.AccountingToken) +
           "\nApplIdentityData: " + text(md.ApplIdentityData) +
           "\nPutApplType: " + number(md.PutApplType) + "\nPutApplName: " + text(md.PutApplName) +
           "\nPutDate: " + text(md.PutDate) + "\nPutTime: " + text(md.PutTime) +
           "\nApplOriginData: " + text(md.ApplOriginData) +
           "\nBackoutCount: " + number(md.BackoutCount) + "\nLength: " + std::to_string(length) +
           "\n";
}

namespace {

const char* typeName(MQLONG type)
{
    switch (type) {
    case MQTYPE_NULL: return "MQTYPE_NULL";
    case MQTYPE_BOOLEAN: return "MQTYPE_BOOLEAN";
    case MQTYPE_BYTE_STRING: return "MQTYPE_BYTE_STRING";
    case MQTYPE_INT8: return "MQTYPE_INT8";
    case MQTYPE_INT16: return "MQTYPE_INT16";
    case MQTYPE_INT32: return "MQTYPE_INT32";
    case MQTYPE_INT64: return "MQTYPE_INT64";
    case MQTYPE_FLOAT32: return "MQTYPE_FLOAT32";
    case MQTYPE_FLOAT64: return "MQTYPE_FLOAT64";
    // Takes in MQTYPE_STRING and also every value not listed above, so a type added later is shown
    // as a string until it gets its own case.
    default: return "MQTYPE_STRING";
    }
}

// The value as text; nullopt for a null.
std::optional<std::string> valueText(const qmgr::MessageProperty& property)
{
    // Kept apart from an empty string, which is a value: propertyLines leaves out the " = " only
    // for a null, and json writes null only for it.
    if (property.type == MQTYPE_NULL)
        return std::nullopt;
    // Handled before the conversion below, so that the bytes are shown by the same hex function as
    // the descriptor's identifiers.
    if (property.type == MQTYPE_BYTE_STRING)
        return hex(property.value.data(), property.value.size());
    // Passed because the call takes it, and not read afterwards: the callers name property.type,
    // the type the property has, rather than the string type asked for here.
    MQLONG type = 0;
    std::string text;
    qmgr::returnedValue(property, MQTYPE_STRING, true, MQENC_NATIVE, type, text);
    return text;
}

} // namespace

// No properties give an empty string, so a description followed by it is unchanged.
std::string propertyLines(const std::vector<qmgr::MessageProperty>& properties)
{
    std::string lines;
    for (const qmgr::MessageProperty& property : properties) {
        const std::optional<std::string> value = valueText(property);
        // A string property colour of value red gives "Property: colour = red (MQTYPE_STRING)"; a
        // null one gives "Property: colour (MQTYPE_NULL)".
        lines += "Property: " + property.name + (value ? " = " + *value : std::string()) + " (" +
                 typeName(property.type) + ")\n";
    }
    return lines;
}

std::string hexDump(const std::string& data)
{
    std::string dump;
    // 20 bytes give two lines, at offsets 00000000 and 00000010, the second with a count of 4.
    // Empty data gives no line at all.
    for (std::size_t offset = 0; offset < data.size(); offset += 16) {
        const std::size_t count = std::min<std::size_t>(16, data.size() - offset);
        // Holds the longest case: 16 hex digits of a 64-bit offset, the blank and the closing NUL
        // are 18 characters.
        char line[24];
        std::snprintf(line, sizeof line, "%08llX ", static_cast<unsigned long long>(offset));
        std::string text = line;
        std::string characters;
        for (std::size_t i = 0; i < 16; ++i) {
            // The wider gap before byte 8 splits the line into two groups of eight.
            text += i == 8 ? "  " : " ";
            if (i < count) {
                const unsigned char byte = static_cast<unsigned char>(data[offset + i]);
                text += hex(&byte, 1);
                characters.push_back(byte >= 0x20 && byte < 0x7f ? char(byte) : '.');
            } else {
                // Two blanks stand for each absent byte, so that the text column of a short last
                // line starts under the others. The text itself is not padded.
                text += "  ";
            }
        }
        dump += text + "  |" + characters + "|\n";
    }
    return dump;
}

std::string json(const MQMD& md, const std::string& data,
                 const std::vector<qmgr::MessageProperty>& properties)
{
    // QJsonObject keeps its keys sorted, so the output is in alphabetical order whatever the order
    // here. Text fields keep their trailing blanks, as latin1 takes the whole field.
    QJsonObject object{
        {"MsgId", QString::fromStdString(hex(md.MsgId, sizeof md.MsgId))},
        {"CorrelId", QString::fromStdString(hex(md.CorrelId, sizeof md.CorrelId))},
        {"MsgType", md.MsgType},
        {"Priority", md.Priority},
        {"Persistence", md.Persistence},
        {"Expiry", md.Expiry},
        {"Report", md.Report},
        {"Feedback", md.Feedback},
        {"Format", latin1(md.Format)},
        {"Encoding", md.Encoding},
        {"CodedCharSetId", md.CodedCharSetId},
        {"ReplyToQ", latin1(md.ReplyToQ)},
        {"ReplyToQMgr", latin1(md.ReplyToQMgr)},
        {"UserIdentifier", latin1(md.UserIdentifier)},
        {"AccountingToken",
         QString::fromStdString(hex(md.AccountingToken, sizeof md.AccountingToken))},
        {"ApplIdentityData", latin1(md.ApplIdentityData)},
        {"PutApplType", md.PutApplType},
        {"PutApplName", latin1(md.PutApplName)},
        {"PutDate", latin1(md.PutDate)},
        {"PutTime", latin1(md.PutTime)},
        {"ApplOriginData", latin1(md.ApplOriginData)},
        {"BackoutCount", md.BackoutCount},
        {"Length", qint64(data.size())},
    };
    const QByteArray bytes(data.data(), qsizetype(data.size()));
    // The test uses the bytes alone and does not look at CodedCharSetId or Format. Base64 carries
    // the bytes that could not be decoded as UTF-8, and DataEncoding tells the reader which form
    // Data has.
    if (validUtf8(data)) {
        object["DataEncoding"] = "utf-8";
        object["Data"] = QString::fromUtf8(bytes);
    } else {
        object["DataEncoding"] = "base64";
        object["Data"] = QString::fromLatin1(bytes.toBase64());
    }
    // Without properties the key is left out altogether; readers must not expect an empty list.
    if (!properties.empty()) {
        QJsonArray list;
        for (const qmgr::MessageProperty& property : properties) {
            const std::optional<std::string> value = valueText(property);
            list.append(QJsonObject{{"Name", QString::fromLatin1(property.name.data(),
                                                                 qsizetype(property.name.size()))},
                                    {"Type", typeName(property.type)},
                                    {"Value", value ? QJsonValue(QString::fromLatin1(
                                                          value->data(), qsizetype(value->size())))
                                                    : QJsonValue(QJsonValue::Null)}});
        }
        object["Properties"] = list;
    }
    return jsonLine(object);
}

std::string queueJson(const qmgr::QueueInfo& queue)
{
    const qmgr::QueueAttributes& a = queue.attributes;
    // Inhibit, persistence and trigger control become booleans by comparison with one constant, so
    // any other value reads as false. TriggerType stays a number here, while extraAttributesText
    // names it.
    return jsonLine(withDepth(
        {
            {"MaxQDepth", a.maxQDepth},
            {"MaxMsgLength", a.maxMsgLength},
            {"InhibitPut", a.inhibitPut == MQQA_PUT_INHIBITED},
            {"InhibitGet", a.inhibitGet == MQQA_GET_INHIBITED},
            {"DefPriority", a.defPriority},
            {"DefPersistence", a.defPersistence == MQPER_PERSISTENT},
            {"TriggerControl", a.triggerControl == MQTC_ON},
            {"TriggerType", a.triggerType},
            {"TriggerDepth", a.triggerDepth},
            {"TriggerMsgPriority", a.triggerMsgPriority},
            {"TriggerData", latin1(a.triggerData)},
            {"BackoutThreshold", a.backoutThreshold},
            {"BackoutRequeueQName", latin1(a.backoutRequeueQName)},
            {"CreationDate", latin1(queue.creationDate)},
            {"CreationTime", latin1(queue.creationTime)},
        },
        queue));
}

std::string extraAttributesText(const qmgr::QueueAttributes& a)
{
    std::string text;
    if (a.triggerControl == MQTC_ON) {
        static const char* const kTypes[] = {"none", "first", "every", "depth"};
        // Guards the index into kTypes, whose order follows MQTT_NONE (0) to MQTT_DEPTH (3). Type
        // 1 prints "first"; a value outside the range prints as its number.
        const bool named = a.triggerType >= MQTT_NONE && a.triggerType <= MQTT_DEPTH;
        text += " trigger on type " +
                (named ? std::string(kTypes[a.triggerType]) : std::to_string(a.triggerType)) +
                " depth " + std::to_string(a.triggerDepth) + " priority " +
                std::to_string(a.triggerMsgPriority);
        if (!a.triggerData.empty())
            text += " data " + a.triggerData;
    }
    // Either setting brings out both: threshold 3 without a queue prints " backout-threshold 3
    // backout-queue none".
    if (a.backoutThreshold > 0 || !a.backoutRequeueQName.empty())
        text += " backout-threshold " + std::to_string(a.backoutThreshold) + " backout-queue " +
                (a.backoutRequeueQName.empty() ? "none" : a.backoutRequeueQName);
    return text;
}

std::string queueStatusJson(const qmgr::QueueInfo& queue)
{
    return jsonLine(withDepth({{"OpenInputCount", qint64(queue.openInputCount)},
                               {"OpenOutputCount", qint64(queue.openOutputCount)}},
                              queue));
}

} // namespace cli::messageText
