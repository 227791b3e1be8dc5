// SPDX-License-Identifier: Apache-2.0
#include "cli/CommandLine.h"

#include <charconv>

namespace cli {

// Splits argv into a command, positional arguments and options, which later calls examine: expect
// tests them against one command's limits, and number turns an option's text into a bounded
// number. Mistakes are thrown as UsageError with the command's name. The constructor must be told
// beforehand which options take a value, because an option may precede the command. A repeated
// option keeps its last value, and a flag is stored with an empty one.
CommandLine::CommandLine(int argc, char** argv, const std::set<std::string>& valueOptions,
                         const std::set<std::string>& flags)
{
    // The first mistake is reported, once the command is known, so that its error can name it.
    std::optional<std::string> mistake;
    bool positionalOnly = false;
    for (int i = 1; i < argc; ++i) {
        std::string argument = argv[i];
        if (positionalOnly || argument.rfind("--", 0) != 0) {
            if (m_command.empty())
                m_command = argument;
            else
                m_arguments.push_back(argument);
            continue;
        }
        if (argument == "--") {
            positionalOnly = true;
            continue;
        }
        std::string name = argument.substr(2);
        std::optional<std::string> value;
        if (std::size_t equals = name.find('='); equals != std::string::npos) {
            value = name.substr(equals + 1);
            name.resize(equals);
        }
        if (valueOptions.count(name)) {
            if (!value) {
                // The next argument is taken whole, even one that begins with two dashes.
                if (++i == argc) {
                    mistake = mistake.value_or("option --" + name + " needs a value");
                    break;
                }
                value = argv[i];
            }
        } else if (!flags.count(name) || value) {
            // A flag written with =value also ends here.
            mistake = mistake.value_or("unknown option " + argument);
            continue;
        }
        m_options[name] = value.value_or("");
    }
    if (m_command.empty())
        throw UsageError{{}, mistake.value_or("no command given")};
    if (mistake)
        throw UsageError{m_command, *mistake};
}

std::optional<std::string> CommandLine::value(const std::string& option) const
{
    auto found = m_options.find(option);
    return found == m_options.end() ? std::nullopt : std::optional(found->second);
}

long long CommandLine::number(const std::string& option, long long minimum, long long maximum,
                              long long fallback) const
{
    std::optional<std::string> text = value(option);
    if (!text)
        return fallback;
    long long result = 0;
    // The end check rejects trailing characters, so 12x fails; from_chars itself rejects empty
    // text, a leading blank or plus sign, and overflow.
    auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), result);
    if (error != std::errc() || end != text->data() + text->size() || result < minimum ||
        result > maximum)
        throw UsageError{m_command, "--" + option + " needs a number from " +
                                        std::to_string(minimum) + " to " + std::to_string(maximum)};
    return result;
}

void CommandLine::expect(std::size_t minimum, std::size_t maximum,
                         const std::set<std::string>& allowed) const
{
    if (m_arguments.size() < minimum)
        throw UsageError{m_command, "missing argument"};
    // With maximum 1 and arguments A B C, index 1 exists and names B, the first one too many.
    if (m_arguments.size() > maximum)
        throw UsageError{m_command, "unexpected argument " + m_arguments[maximum]};
    // The map is sorted, so of several misplaced options the alphabetically first is named.
    for (const auto& [name, value] : m_options) {
        if (name != "store" && name != "help" && !allowed.count(name))
            throw UsageError{m_command, "option --" + name + " does not apply"};
    }
}

} // namespace cli
