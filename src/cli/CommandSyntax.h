// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstddef>
#include <set>
#include <string>

namespace cli {

// What one twinfeed-qm command takes: its positional arguments, its options, its usage line and
// its help. The table of them is the one source of the usage, each command's --help, the parsing
// and the argument fuzzer's option lists.
struct CommandSyntax {
    std::string name;
    std::string usage; // the command's usage line, after "twinfeed-qm "
    std::string help;  // what it does, lines of at most 100 characters
    std::size_t minimumArguments = 0;
    std::size_t maximumArguments = 0;
    std::set<std::string> options; // beside --store and --help
    // How many of the first arguments name the objects an error names.
    std::size_t objects = 1;

    // The command of that name, or nullptr.
    static const CommandSyntax* find(const std::string& name);
    // Every command's usage line and the common options, as --help prints them.
    static std::string programUsage();
    // Options that take a value, and flags, over all commands.
    static const std::set<std::string>& valueOptions();
    static const std::set<std::string>& flags();
};

} // namespace cli
