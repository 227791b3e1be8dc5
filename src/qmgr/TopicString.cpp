// SPDX-License-Identifier: Apache-2.0
#include "qmgr/TopicString.h"

#include <vector>

namespace qmgr {

namespace {

// Splits at each "/" and keeps empty levels: "/a" gives "" and "a", and an empty string gives one
// empty level. The views point into the caller's characters, which must outlive the result.
std::vector<std::string_view> levels(std::string_view topic)
{
    std::vector<std::string_view> result;
    for (;;) {
        std::size_t slash = topic.find('/');
        result.push_back(topic.substr(0, slash));
        if (slash == std::string_view::npos)
            return result;
        topic.remove_prefix(slash + 1);
    }
}

// Levels from p of the pattern against levels from t of the topic. A "#" tries every number of
// levels; the patterns people write have few, so the search stays small.
bool levelsMatch(const std::vector<std::string_view>& pattern, std::size_t p,
                 const std::vector<std::string_view>& topic, std::size_t t)
{
    for (; p < pattern.size(); ++p, ++t) {
        if (pattern[p] == "#") {
            // Starting at t lets "#" stand for no level, so "a/#" matches "a"; ending at
            // topic.size() lets it take all that remain.
            for (std::size_t rest = t; rest <= topic.size(); ++rest)
                if (levelsMatch(pattern, p + 1, topic, rest))
                    return true;
            return false;
        }
        // The size test comes first, as it guards topic[t]. A "+" needs a level, though an empty
        // one will do: "a/+" matches "a/" but not "a".
        if (t == topic.size() || (pattern[p] != "+" && pattern[p] != topic[t]))
            return false;
    }
    return t == topic.size();
}

bool charactersMatch(std::string_view pattern, std::string_view topic)
{
    while (!pattern.empty()) {
        char c = pattern.front();
        if (c == '*') {
            pattern.remove_prefix(1);
            // Tries each suffix of the topic, the empty one last, so "a*" matches "a" too.
            for (std::size_t skip = 0; skip <= topic.size(); ++skip)
                if (charactersMatch(pattern, topic.substr(skip)))
                    return true;
            return false;
        }
        if (topic.empty())
            return false;
        // The escaped character goes straight to the comparison below, past the wildcard tests:
        // "%*" matches just "*". A "%" that ends the pattern stands for itself.
        if (c == '%' && pattern.size() > 1) {
            pattern.remove_prefix(1);
            c = pattern.front();
        } else if (c == '?') {
            pattern.remove_prefix(1);
            topic.remove_prefix(1);
            continue;
        }
        if (c != topic.front())
            return false;
        pattern.remove_prefix(1);
        topic.remove_prefix(1);
    }
    return topic.empty();
}

} // namespace

std::string joinTopicStrings(std::string_view objectTopic, std::string_view objectString)
{
    if (objectTopic.empty())
        return std::string(objectString);
    if (objectString.empty())
        return std::string(objectTopic);
    // A slash already there is kept: "a/" and "b" give "a//b", with an empty level between.
    std::string joined(objectTopic);
    joined += '/';
    joined += objectString;
    return joined;
}

bool isPublishableTopic(std::string_view topic)
{
    if (topic.empty())
        return false;
    for (std::string_view level : levels(topic))
        if (level == "#" || level == "+")
            return false;
    return true;
}

bool topicMatches(std::string_view pattern, std::string_view topic, WildcardScheme scheme)
{
    if (scheme == WildcardScheme::Character)
        return charactersMatch(pattern, topic);
    return levelsMatch(levels(pattern), 0, levels(topic), 0);
}

} // namespace qmgr
