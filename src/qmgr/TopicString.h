// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <string>
#include <string_view>

namespace qmgr {

// Topic strings: bytes, case-sensitive, at most MQ_TOPIC_STR_LENGTH long.

// How a subscription's topic string names topics. Topic: "/" separates levels, a level "#" stands
// for any number of levels (none too), a level "+" for exactly one; either within a level is an
// ordinary character. Character: "*" stands for any characters ("/" too), "?" for one, "%"
// makes the character after it ordinary.
enum class WildcardScheme { Topic, Character };

// The full topic string of a topic object's string and an object string: joined by "/" when both
// are given, else the one given.
std::string joinTopicStrings(std::string_view objectTopic, std::string_view objectString);

// Whether a publisher may name the topic: not empty, and without a level that is a wildcard of
// the topic scheme.
bool isPublishableTopic(std::string_view topic);

// Whether a subscription's topic string names the topic a publication was put to.
bool topicMatches(std::string_view pattern, std::string_view topic, WildcardScheme scheme);

} // namespace qmgr
