// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace cli {

// The arguments of one twinfeed-qm command: its name, its positional arguments and its options.
// Parsed from the raw bytes of argv: a message text passes through unchanged.
class CommandLine {
public:
    // Parses argv[1..]: the command first, then "--name value", "--name=value", flags, and
    // positional arguments (everything after "--" is positional). Throws UsageError.
    CommandLine(int argc, char** argv, const std::set<std::string>& valueOptions,
                const std::set<std::string>& flags);

    const std::string& command() const { return m_command; }
    const std::vector<std::string>& arguments() const { return m_arguments; }
    bool has(const std::string& option) const { return m_options.count(option) != 0; }
    std::optional<std::string> value(const std::string& option) const;
    // The option's value as a number from minimum to maximum, or fallback when absent.
    long long number(const std::string& option, long long minimum, long long maximum,
                     long long fallback) const;

    // Throws UsageError unless the command has between minimum and maximum positional arguments
    // and no option outside allowed ("store" and "help" are always allowed).
    void expect(std::size_t minimum, std::size_t maximum,
                const std::set<std::string>& allowed = {}) const;

private:
    std::string m_command;
    std::vector<std::string> m_arguments;
    std::map<std::string, std::string> m_options;
};

// A mistake in the arguments of the command named (empty when no command could be told).
struct UsageError {
    std::string command;
    std::string message;
};

} // namespace cli
