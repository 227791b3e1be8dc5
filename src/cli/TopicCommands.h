// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <string>

namespace cli {

class CommandLine;

// twinfeed-qm's commands of publish/subscribe: define-topic, delete-topic, list-topics,
// list-subs and delete-sub.
bool isTopicCommand(const std::string& command);
// Runs one (its arguments checked against its syntax already); throws Refused, UsageError.
void runTopicCommand(const CommandLine& line);

} // namespace cli
