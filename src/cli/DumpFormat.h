// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "mq/MqiDefinitions.h"

#include <cstddef>
#include <string>
#include <vector>

// twinfeed-qm's dump file: text a person can read and edit, one line a field. It begins with the
// line "TWINFEED-QM-DUMP 1" (the format and its version) and ends with "END N", N the number of
// messages; between them each message is a record, "MESSAGE I" then every MQMD field as
// "Name: value" and the data, as "Text: " lines (the data split at its line feeds, one line a
// piece) or "Hex: " lines (32 bytes a line). Character fields and text lines keep the bytes from
// 0x20 to 0x7E but the backslash as they are and write every other byte as \xHH; a character
// field's trailing blanks are left out and put back on reading. Lines that begin with "#" are
// comments.
namespace cli::dumpFormat {

inline constexpr int kVersion = 1;

struct Message {
    mq::MQMD md = mq::MQMD_DEFAULT;
    std::string data;
};

// A file that is not a dump of this version, or a damaged record: the line and what is wrong.
struct Damaged {
    std::size_t line;
    std::string what;
};

std::string header(const std::string& queue);
std::string record(const mq::MQMD& md, const std::string& data, long long number);
std::string trailer(long long count);

// Every message of a whole dump, or Damaged thrown.
std::vector<Message> parse(const std::string& text);

} // namespace cli::dumpFormat
