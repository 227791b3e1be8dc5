// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "mq/MqiDefinitions.h"
#include "qmgr/MessageProperties.h"

#include <optional>
#include <string>
#include <vector>

namespace qmgr {
struct QueueAttributes;
struct QueueInfo;
} // namespace qmgr

// How twinfeed-qm shows a message: its descriptor field by field, its data as text or as a hex
// dump, or both as one JSON object; and a queue as a JSON object.
namespace cli::messageText {

// Upper-case hex digits, two a byte.
std::string hex(const void* bytes, std::size_t size);
// The bytes of hex digits (either case), or nullopt unless text is an even number of them.
std::optional<std::string> fromHex(const std::string& text);

// Whether data can go to a terminal as it is: no control bytes but tab, line feed and carriage
// return, and no C1 control bytes (0x80 to 0x9F) unless it is valid UTF-8, so that single-byte
// text and UTF-8 text both pass and nothing can be taken for a terminal's control sequence.
bool printable(const std::string& data);

// The lines browse has always printed: MsgId, Format, Priority, Persistence, CodedCharSetId,
// BackoutCount, UserIdentifier, PutApplName, PutDate, PutTime, Length.
std::string summary(const mq::MQMD& md, std::size_t length);
// Every field of the descriptor by name, "Name: value" a line, MsgId, CorrelId and
// AccountingToken in hex, then the Length.
std::string description(const mq::MQMD& md, std::size_t length);
// A message's properties, "Property: name = value (MQTYPE_...)" a line: numbers and booleans as
// MQINQMP converts them to text, strings as they are, byte strings in hex; a null has no value.
std::string propertyLines(const std::vector<qmgr::MessageProperty>& properties);
// 16 bytes a line: the offset (8 hex digits), the bytes in hex, the printable ones as they are
// and the others as dots.
std::string hexDump(const std::string& data);
// One line of JSON: the descriptor's fields by name (texts as ISO 8859-1, the byte fields in
// hex), Length, and Data as text when it is valid UTF-8 ("DataEncoding": "utf-8"), else in
// base64 ("DataEncoding": "base64"); with properties, "Properties": a list of objects with their
// Name, Type and Value (text as in propertyLines, null for a null).
std::string json(const mq::MQMD& md, const std::string& data,
                 const std::vector<qmgr::MessageProperty>& properties = {});
// One line of JSON: the queue's name, depth and its parts, and attributes as MQINQ names them.
std::string queueJson(const qmgr::QueueInfo& queue);
// The attributes beyond the first that a queue's line in list shows where they are not the
// defaults, each after a blank: " trigger on type T depth D priority P [data TEXT]" while
// its trigger control is on, " backout-threshold N backout-queue Q" while either is set.
std::string extraAttributesText(const qmgr::QueueAttributes& attributes);
// One line of JSON: the queue's name, depth and its parts, and its open handles.
std::string queueStatusJson(const qmgr::QueueInfo& queue);

} // namespace cli::messageText
