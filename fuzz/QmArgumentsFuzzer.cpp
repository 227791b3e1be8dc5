// SPDX-License-Identifier: Apache-2.0
// twinfeed-qm's argument parsing on any argv (the input's NUL bytes separate the arguments): it
// either refuses with a UsageError or gives a command whose parts, written out again as
// arguments, parse to the same; the number and expect checks refuse with UsageError alone.

#include "FuzzCheck.h"
#include "cli/CommandLine.h"
#include "cli/CommandSyntax.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace {

// Options of both kinds, as twinfeed-qm has them.
const std::set<std::string>& kValueOptions = cli::CommandSyntax::valueOptions();
const std::set<std::string>& kFlags = cli::CommandSyntax::flags();

std::optional<cli::CommandLine> parse(std::vector<std::string> arguments)
{
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    try {
        return cli::CommandLine(int(argv.size() - 1), argv.data(), kValueOptions, kFlags);
    } catch (const cli::UsageError& error) {
        FUZZ_CHECK(!error.message.empty());
        // Named by its command once one is there: one of the arguments.
        FUZZ_CHECK(error.command.empty() || std::find(arguments.begin() + 1, arguments.end(),
                                                      error.command) != arguments.end());
        return std::nullopt;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size)
{
    std::vector<std::string> arguments = {"twinfeed-qm"};
    std::string current;
    for (std::size_t i = 0; i < size; ++i) {
        if (bytes[i] == 0) {
            arguments.push_back(current);
            current.clear();
        } else {
            current.push_back(char(bytes[i]));
        }
    }
    arguments.push_back(current);

    const std::optional<cli::CommandLine> line = parse(arguments);
    if (!line)
        return 0;
    FUZZ_CHECK(!line->command().empty());

    // Options first (each as --name=value or --name), then the command and its arguments after
    // "--", so that none of them can be taken for an option.
    std::vector<std::string> again = {"twinfeed-qm"};
    for (const std::set<std::string>* names : {&kValueOptions, &kFlags}) {
        for (const std::string& name : *names) {
            if (!line->has(name))
                continue;
            std::optional<std::string> value = line->value(name);
            FUZZ_CHECK(value.has_value());
            FUZZ_CHECK(names == &kValueOptions || value->empty());
            again.push_back("--" + name + (names == &kValueOptions ? "=" + *value : ""));
        }
    }
    again.push_back("--");
    again.push_back(line->command());
    again.insert(again.end(), line->arguments().begin(), line->arguments().end());
    const std::optional<cli::CommandLine> reparsed = parse(again);
    FUZZ_CHECK(reparsed.has_value());
    FUZZ_CHECK(reparsed->command() == line->command());
    FUZZ_CHECK(reparsed->arguments() == line->arguments());
    for (const std::set<std::string>* names : {&kValueOptions, &kFlags})
        for (const std::string& name : *names)
            FUZZ_CHECK(reparsed->value(name) == line->value(name));

    for (const std::string& name : kValueOptions) {
        try {
            const long long number = line->number(name, -5, 1000, 7);
            FUZZ_CHECK(number >= -5 && number <= 1000);
            FUZZ_CHECK(line->has(name) || number == 7);
        } catch (const cli::UsageError&) {
            FUZZ_CHECK(line->has(name));
        }
    }
    try {
        line->expect(1, 2, {"count", "all"});
        FUZZ_CHECK(line->arguments().size() >= 1 && line->arguments().size() <= 2);
    } catch (const cli::UsageError&) {
    }
    return 0;
}
