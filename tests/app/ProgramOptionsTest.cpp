// SPDX-License-Identifier: Apache-2.0
// The programs' command lines as processes: help and version on standard output with status 0, a
// refused line on standard error with status 2 and nothing started.

#include "RunningProgram.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Runs the two programs as child processes and compares exit status, standard output and standard
// error with what is expected. Most cases are rows of a table: for each Line, ProgramLineTest
// starts the program with a fresh temporary folder, waits for its end, then checks both streams
// and the folder. A separate test covers the queue tool's command list and its answer to an
// unknown command.
struct Line {
    const char* name;
    const char* program;
    QStringList arguments;
    int status;
    const char* out;    // what standard output begins with, when it is expected to hold anything
    const char* errors; // what standard error begins with
};

class ProgramLineTest : public ::testing::TestWithParam<Line> {};

TEST_P(ProgramLineTest, AnswersOnTheRightStreamWithItsStatus)
{
    QTemporaryDir folder;
    RunningProgram program(GetParam().program, GetParam().arguments,
                           programEnvironment(folder.path()), folder.path());
    EXPECT_EQ(program.finish(), GetParam().status);
    EXPECT_TRUE(program.out().startsWith(GetParam().out)) << program.out().toStdString();
    // Any output starts with the empty string, so the prefix check above cannot fail for an
    // expected "". Silence on the stream needs this exact comparison.
    if (*GetParam().out == '\0') {
        EXPECT_EQ(program.out(), "");
    }
    EXPECT_TRUE(program.errors().startsWith(GetParam().errors)) << program.errors().toStdString();
    if (*GetParam().errors == '\0') {
        EXPECT_EQ(program.errors(), "");
    } else {
        // A refusal that went on to print the usage text would hold more than one newline and fail
        // here.
        EXPECT_EQ(program.errors().count('\n'), 1) << "one line";
    }
    // Must come after finish(): only once the program has ended is it certain that it writes
    // nothing more into the folder.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList{})
        << "no log, no store, nothing written";
}

const char* const kTwinfeed = TWINFEED_PROGRAM;
const char* const kQueueTool = TWINFEED_QM_TOOL;

// The lambda at the end turns each Line's name into the test's suffix, as in "/BadInterval".
// GoogleTest wants these names unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Program, ProgramLineTest,
    ::testing::Values(
        Line{"Help", kTwinfeed, {"--help"}, 0, "Usage: twinfeed [options]", ""},
        Line{"ShortHelpHeadless", kTwinfeed, {"--headless", "-h"}, 0, "Usage: twinfeed", ""},
        Line{"Version",
             kTwinfeed,
             {"-v"},
             0,
             "twinfeed " TWINFEED_VERSION " (Apache License 2.0)\n",
             ""},
        Line{"UnknownOption",
             kTwinfeed,
             {"--headless", "--bogus"},
             2,
             "",
             "twinfeed: unknown option --bogus"},
        Line{"BadInterval",
             kTwinfeed,
             {"--headless", "--start", "--interval", "5x"},
             2,
             "",
             "twinfeed: --interval \"5x\""},
        Line{"BadValueWithAWindow",
             kTwinfeed,
             {"--clear-time", "24:00"},
             2,
             "",
             "twinfeed: --clear-time \"24:00\""},
        Line{"QueueToolHelp", kQueueTool, {"--help"}, 0, "usage: twinfeed-qm COMMAND", ""},
        Line{"QueueToolVersion",
             kQueueTool,
             {"--version"},
             0,
             "twinfeed-qm " TWINFEED_VERSION "\n",
             ""}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST(Program, TheQueueToolsHelpHoldsTheCommandTableAndUnknownCommandsStayUsageErrors)
{
    QTemporaryDir folder;
    RunningProgram help(kQueueTool, {"-h"}, programEnvironment(folder.path()), folder.path());
    EXPECT_EQ(help.finish(), 0);
    // Looks for each entry anywhere in the help text, so the table's order and layout may change
    // freely.
    for (const char* command : {"define QUEUE", "alter QUEUE", "delete QUEUE", "list", "depth",
                                "put QUEUE", "browse", "get QUEUE", "clear", "stop", "start"})
        EXPECT_TRUE(help.out().contains(command)) << command;
    RunningProgram unknown(kQueueTool, {"frobnicate"}, programEnvironment(folder.path()),
                           folder.path());
    EXPECT_EQ(unknown.finish(), 2);
    EXPECT_TRUE(unknown.errors().startsWith("twinfeed-qm: unknown command frobnicate"));
}

} // namespace
