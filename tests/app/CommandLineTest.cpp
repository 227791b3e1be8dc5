// SPDX-License-Identifier: Apache-2.0
// twinfeed's command line as a table: what each line asks for, or why it is refused.

#include "app/CommandLine.h"
#include "files/DefaultPaths.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using app::CommandLine;
using Outcome = CommandLine::Outcome;

namespace {

// Runs argument lists through CommandLine::parse in the test's own process and checks the outcome,
// the output text and the options it hands back. The parse helper puts the program's name in
// front, so a test lists only what follows it. Refusals are rows of a table that one parameterized
// test walks; the accepted lines, with their defaults and the ends of their ranges, have tests of
// their own. The tests share no state, and the one for settings writes its files into a temporary
// folder.
CommandLine parse(QStringList arguments)
{
    arguments.prepend(QStringLiteral("twinfeed"));
    return CommandLine::parse(arguments);
}

struct Refusal {
    // Becomes the last part of the test's name through the lambda at the table's end. GoogleTest
    // needs it to be unique in the table and free of blanks and punctuation.
    const char* name;
    QStringList arguments;
    const char* says; // what the one line must hold: the option and what is allowed
};

class RefusedLineTest : public ::testing::TestWithParam<Refusal> {};

TEST_P(RefusedLineTest, IsOneLineNamingTheOptionAndWhatIsAllowed)
{
    const CommandLine line = parse(GetParam().arguments);
    // An assertion that ends the row: with another outcome the checks of the output below would
    // say nothing about a refusal.
    ASSERT_EQ(line.outcome(), Outcome::UsageError);
    EXPECT_TRUE(line.output().startsWith("twinfeed: ")) << line.output().toStdString();
    // A part is enough: one row of an option spells out the allowed range, and its other rows hold
    // just the option and the refused value.
    EXPECT_TRUE(line.output().contains(QLatin1String(GetParam().says)))
        << line.output().toStdString();
    // Not even a newline at the end, unlike the version text, whose own \n the test below expects.
    EXPECT_FALSE(line.output().contains('\n')) << line.output().toStdString();
}

// The numeric rows stand one step outside a range: 2147483648 after 2147483647, 86401 after 86400,
// 1001 after 1000, 0 before 1, and 49 characters where 48 are allowed. The accepted ends 1000 and
// 86400 are checked in the tests for the modes and the restart delay. A negative interval is
// written with "=", which ties -1 to its option although it begins with a dash. An option that
// needs --syncpoint is given a valid value, so that only the missing switch can be the cause.
INSTANTIATE_TEST_SUITE_P(
    CommandLine, RefusedLineTest,
    ::testing::Values(
        Refusal{
            "UnknownOption", {"--bogus"}, "unknown option --bogus; usage: twinfeed [-h|--help]"},
        Refusal{"UnknownShortOption", {"-x"}, "unknown option -x"},
        Refusal{"Positional", {"start"}, "unexpected argument \"start\""},
        Refusal{"ValueMissing", {"--start", "--interval"}, "--interval needs a value MS"},
        Refusal{"ValueGivenToASwitch", {"--start=yes"}, "--start"},
        Refusal{"IntervalLetters",
                {"--interval", "fast"},
                "--interval \"fast\": a whole number of milliseconds from 0 to 2147483647"},
        Refusal{"IntervalFraction", {"--interval", "1.5"}, "--interval \"1.5\""},
        Refusal{"IntervalNegative", {"--interval=-1"}, "--interval \"-1\""},
        Refusal{"IntervalBlanks", {"--interval", " 200"}, "--interval \" 200\""},
        Refusal{"IntervalTooLarge", {"--interval", "2147483648"}, "--interval \"2147483648\""},
        Refusal{"ClearTimeHours",
                {"--clear-time", "24:00"},
                "--clear-time \"24:00\": a time h:mm or hh:mm from 0:00 to 23:59"},
        Refusal{"ClearTimeMinutes", {"--clear-time", "7:60"}, "--clear-time \"7:60\""},
        Refusal{"ClearTimeShort", {"--clear-time", "7:0"}, "--clear-time \"7:0\""},
        Refusal{"ClearTimeThreeDigits", {"--clear-time", "007:00"}, "--clear-time \"007:00\""},
        Refusal{"EmptyStatusFile", {"--status-file", ""}, "--status-file: a file path is needed"},
        Refusal{"RestartLetters",
                {"--restart-after", "soon"},
                "--restart-after \"soon\": a whole number of seconds from 0 to 86400"},
        Refusal{"RestartTooLarge", {"--restart-after", "86401"}, "--restart-after \"86401\""},
        Refusal{"EmptyLog", {"--log", ""}, "--log: a file path is needed"},
        Refusal{"EmptyLogCopy", {"--log-copy="}, "--log-copy: a file path is needed"},
        Refusal{"MissingSettings",
                {"--settings", "/nonexistent/twinfeed.ini"},
                "--settings: cannot read \"/nonexistent/twinfeed.ini\""},
        // A file that opens but cannot be read (Linux: reading at offset 0 fails) is not a file
        // that holds too few lines.
        Refusal{"UnreadableSettings",
                {"--settings", "/proc/self/mem"},
                "--settings: cannot read \"/proc/self/mem\""},
        Refusal{"BatchZero", {"--batch", "0"}, "--batch \"0\": a whole number from 1 to 1000"},
        Refusal{"BatchTooLarge", {"--batch", "1001"}, "--batch \"1001\""},
        Refusal{"BackoutThresholdLetters",
                {"--syncpoint", "--backout-threshold", "five"},
                "--backout-threshold \"five\": a whole number from 0 to 999999999"},
        Refusal{"BackoutQueueTooLong",
                {"--syncpoint", "--backout-queue", QString(49, 'Q')},
                "a queue name of 1 to 48 characters"},
        Refusal{"BackoutQueueWithoutSyncpoint",
                {"--backout-queue", "DEAD"},
                "--backout-queue needs --syncpoint"},
        Refusal{"BackoutThresholdWithoutSyncpoint",
                {"--backout-threshold", "3"},
                "--backout-threshold needs --syncpoint"},
        Refusal{"KeepDescriptorWithoutSyncpoint",
                {"--keep-descriptor"},
                "--keep-descriptor needs --syncpoint"},
        Refusal{"QtOptionHeadless",
                {"--headless", "--start", "-platform", "offscreen"},
                "-platform is an option of the window; --headless runs without one"}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST(CommandLine, HelpAndVersionAreForStandardOutput)
{
    // The third line has --start before --help: a request for help wins over an option that asks
    // for a run.
    for (const QStringList& arguments :
         {QStringList{"-h"}, QStringList{"--help"}, QStringList{"--start", "--help"}}) {
        const CommandLine line = parse(arguments);
        EXPECT_EQ(line.outcome(), Outcome::Help);
        EXPECT_TRUE(line.output().startsWith("Usage: twinfeed [options]"));
        for (const char* option :
             {"--settings <FILE>", "--interval <MS>", "--log <FILE>", "--log-copy <FILE>",
              "--clear-time <H:MM>", "--start", "--headless", "--restart-after <SECONDS>",
              "--status-file <FILE>", "-v, --version"})
            EXPECT_TRUE(line.output().contains(QLatin1String(option))) << option;
        // Where the settings are looked for, in order.
        const qsizetype current = line.output().indexOf("current folder");
        const qsizetype program = line.output().indexOf("program's folder");
        const qsizetype user = line.output().indexOf(
            QDir::toNativeSeparators(files::userSettingsFolder() + "/twinfeed.ini"));
        // indexOf gives -1 for a text that is absent, so this one condition checks presence as
        // well as order: with current at 40 and program at -1, 40 < -1 fails.
        EXPECT_TRUE(current > 0 && current < program && program < user)
            << line.output().toStdString();
        EXPECT_FALSE(line.output().contains("platform")) << "Qt's options stay out of the help";
    }
    for (const char* option : {"-v", "--version"}) {
        const CommandLine line = parse({option});
        EXPECT_EQ(line.outcome(), Outcome::Version);
        // The literals around TWINFEED_VERSION are joined at compile time, so the macro must be a
        // string literal. The comparison is of the whole output, its newline included.
        EXPECT_EQ(line.output(), "twinfeed " TWINFEED_VERSION " (Apache License 2.0)\n");
    }
}

TEST(CommandLine, TheValuesAreTheTextsAnOperatorWouldType)
{
    // Both ways to give a value are mixed here: as the next argument (--log relay.log) and after
    // "=" (--log-copy=old.log).
    const CommandLine line =
        parse({"--interval", "1", "--log", "relay.log", "--log-copy=old.log", "--clear-time",
               "23:30", "--start", "--restart-after", "0", "--status-file", "relay.prom"});
    ASSERT_EQ(line.outcome(), Outcome::Run) << line.output().toStdString();
    const app::StartOptions& options = line.options();
    // The interval stays the typed text, "1", though it was checked as a number; restartAfter
    // below is compared as the number 0.
    EXPECT_EQ(options.interval, "1");
    EXPECT_EQ(options.logPath, "relay.log");
    EXPECT_EQ(options.logCopyPath, "old.log");
    EXPECT_EQ(options.clearTime, "23:30");
    EXPECT_EQ(options.statusFile, "relay.prom");
    EXPECT_TRUE(options.start);
    EXPECT_FALSE(options.headless);
    EXPECT_EQ(options.restartAfter, 0);
    EXPECT_FALSE(options.settings);

    const CommandLine bare = parse({});
    ASSERT_EQ(bare.outcome(), Outcome::Run);
    // Unset, not a default filled in: whoever reads the options can tell an option left out from
    // one that was given.
    EXPECT_FALSE(bare.options().interval) << "the window's own 200 stays";
    EXPECT_FALSE(bare.options().logPath);
    EXPECT_FALSE(bare.options().clearTime);
    EXPECT_FALSE(bare.options().start);
    EXPECT_FALSE(bare.options().statusFile);
}

TEST(CommandLine, TheModesAreTodaysUnlessAsked)
{
    using engine::RelayModes;
    // Copied, because the CommandLine that parse returns is a temporary and ends with this
    // statement. The reference to the modes further down is taken from line, which lives to the
    // end of the test.
    const RelayModes bare = parse({}).options().modes;
    EXPECT_EQ(bare.delivery, RelayModes::Delivery::AtLeastOnce);
    EXPECT_EQ(bare.descriptor, RelayModes::Descriptor::Fresh);
    EXPECT_EQ(bare.batch, 1);
    EXPECT_EQ(bare.backoutThreshold, 5);
    EXPECT_TRUE(bare.backoutQueue.isEmpty());

    // Each option here asks for something other than its default (batch 100 for 1, threshold 0 for
    // 5), so one that was accepted but not stored would show. 0 is also the lowest threshold
    // allowed.
    const CommandLine line = parse({"--syncpoint", "--batch", "100", "--backout-threshold", "0",
                                    "--backout-queue", "RELAY.BACKOUT", "--keep-descriptor"});
    ASSERT_EQ(line.outcome(), Outcome::Run) << line.output().toStdString();
    const RelayModes& modes = line.options().modes;
    EXPECT_EQ(modes.delivery, RelayModes::Delivery::ExactlyOnce);
    EXPECT_EQ(modes.descriptor, RelayModes::Descriptor::Kept);
    EXPECT_EQ(modes.batch, 100);
    EXPECT_EQ(modes.backoutThreshold, 0);
    EXPECT_EQ(modes.backoutQueue, "RELAY.BACKOUT");
    EXPECT_EQ(parse({"--batch", "1000"}).options().modes.batch, 1000);
}

TEST(CommandLine, TheRestartDelayIsTenHeadlessAndNoneWithAWindow)
{
    // --headless alone decides the default, 0 without it and 10 with it; a value that is given
    // replaces it either way, as 1 does for 10.
    EXPECT_EQ(parse({}).options().restartAfter, 0);
    EXPECT_EQ(parse({"--headless", "--start"}).options().restartAfter, 10);
    EXPECT_EQ(parse({"--headless", "--restart-after", "1"}).options().restartAfter, 1);
    EXPECT_EQ(parse({"--restart-after", "86400"}).options().restartAfter, 86400);
}

// Qt's own options of a window pass, for QApplication to act on.
TEST(CommandLine, QtsWindowOptionsPass)
{
    // -platform and -style take the argument after them. Were "offscreen" or "Fusion" not taken as
    // a value, it would be refused as a positional argument, as "start" is in the table.
    const CommandLine line = parse({"-platform", "offscreen", "-style", "Fusion", "-reverse"});
    EXPECT_EQ(line.outcome(), Outcome::Run) << line.output().toStdString();
}

TEST(CommandLine, SettingsAreReadFromTheNamedFileAsBytes)
{
    QTemporaryDir folder;
    const QString path = folder.filePath("relay.conf");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // A lone \xe9 is not valid UTF-8 and would not survive decoding as such. The blank after T2
    // belongs to the queue name and must be kept, while the \r\n must go. The fourth line, AVTO,
    // is what makes autoStart() true.
    file.write("SRC\xe9\r\nT1\r\nT2 \r\nAVTO\r\n");
    // Closed before parse opens the same path, so that the buffered bytes are in the file by then.
    file.close();
    const CommandLine line = parse({"--settings", path});
    ASSERT_EQ(line.outcome(), Outcome::Run) << line.output().toStdString();
    // Two levels to check before the dereference below: that --settings was given, and that its
    // file yielded settings.
    ASSERT_TRUE(line.options().settings && line.options().settings->settings);
    const files::Settings& settings = *line.options().settings->settings;
    EXPECT_EQ(settings.sourceQueue, "SRC\xe9");
    EXPECT_EQ(settings.targetQueue2, "T2 ");
    EXPECT_TRUE(settings.autoStart());
    EXPECT_EQ(line.options().settings->path, path);

    // Three lines are settings that wait for Start; two are a usage error.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // Truncated on opening, or the rest of the longer first text would stay behind these lines and
    // could still supply an AVTO.
    file.write("SRC\r\nT1\r\nT2\r\n");
    file.close();
    const CommandLine three = parse({"--settings", path});
    ASSERT_EQ(three.outcome(), Outcome::Run) << three.output().toStdString();
    EXPECT_EQ(three.options().settings->settings->targetQueue2, "T2");
    EXPECT_FALSE(three.options().settings->settings->autoStart());

    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("SRC\r\nT1\r\n");
    file.close();
    const CommandLine two = parse({"--settings", path});
    EXPECT_EQ(two.outcome(), Outcome::UsageError);
    // The file can be read, so the cause must be its two lines and not the "cannot read" of the
    // table's rows.
    EXPECT_TRUE(two.output().contains("holds fewer than three lines"))
        << two.output().toStdString();
}

} // namespace
