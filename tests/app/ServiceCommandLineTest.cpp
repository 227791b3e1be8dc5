// SPDX-License-Identifier: Apache-2.0
// The Windows service's command line: what it asks for, what the service will run, or why it is
// refused; and the command line that the service control manager keeps, as Windows reads it back.

#include "RunningProgram.h"

#include "app/ServiceCommandLine.h"
#include "platform/ServiceRegistration.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
// windows.h first
#include <shellapi.h>
#endif

using app::ServiceCommandLine;
using Action = ServiceCommandLine::Action;

namespace {

// Checks how a service command line is parsed, refused, turned into the relay's own options and
// quoted for Windows, and finally how the built program answers such lines. The parsing tests need
// no service manager and register nothing: they build a ServiceCommandLine from a list of words
// and read its answers. The quoting test works on wide strings, with a second check by Windows
// itself where that is available. The last test starts real processes, and its expected results
// depend on whether the platform has a service manager.
ServiceCommandLine parse(QStringList arguments)
{
    // The list is taken by value, so the caller's is untouched. ServiceCommandLine::parse expects
    // the program's name first, as in argv.
    arguments.prepend(QStringLiteral("twinfeed"));
    return ServiceCommandLine::parse(arguments);
}

QString absolute(const QString& path)
{
    // The result depends on the test's current folder, which the parser has to use too. On Windows
    // the separators become backslashes; a path that is already absolute keeps its place.
    return QDir::toNativeSeparators(QDir::current().absoluteFilePath(path));
}

struct Refusal {
    const char* name;
    QStringList arguments;
    const char* says;
};

class RefusedServiceLineTest : public ::testing::TestWithParam<Refusal> {};

TEST_P(RefusedServiceLineTest, IsOneLineSayingWhy)
{
    const ServiceCommandLine line = parse(GetParam().arguments);
    // The whole text is compared, so a second line or a trailing newline in the error would fail
    // as well.
    EXPECT_EQ(line.error(), QStringLiteral("twinfeed: ") + QLatin1String(GetParam().says));
}

// A value missing at the end of the line and one left empty after "=" get the same message for
// --store. Some rows depend on the action: --store is refused beside --headless alone, yet a line
// with --service may carry it, whereas --service-start belongs to installing only and is refused
// there too.
INSTANTIATE_TEST_SUITE_P(
    ServiceCommandLine, RefusedServiceLineTest,
    ::testing::Values(
        Refusal{"TwoActions",
                {"--install-service", "--uninstall-service"},
                "--install-service, --uninstall-service and --service go one at a time"},
        Refusal{"ActionWithAValue", {"--install-service=yes"}, "--install-service takes no value"},
        Refusal{"StartTypeUnknown",
                {"--install-service", "--service-start", "boot"},
                "--service-start \"boot\": auto (at boot) or demand is allowed"},
        Refusal{"StartTypeMissing",
                {"--install-service", "--service-start"},
                "--service-start \"\": auto (at boot) or demand is allowed"},
        Refusal{"StoreMissing", {"--install-service", "--store"}, "--store needs a value FILE"},
        Refusal{"StoreEmpty", {"--install-service", "--store="}, "--store needs a value FILE"},
        Refusal{"StoreWithoutService",
                {"--headless", "--store", "q.db"},
                "--store and --service-start are options of --install-service"},
        Refusal{"UninstallWithOptions",
                {"--uninstall-service", "--log", "x.log"},
                "--uninstall-service takes no other option"},
        Refusal{"StartTypeOfTheRunningService",
                {"--service", "--service-start", "auto"},
                "--service-start is an option of --install-service"}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

// The relay's options as the service runs them, from any folder: paths absolute, the settings
// where the service keeps them unless named; what CommandLine checks is that headless run.
TEST(ServiceCommandLine, InstallGivesTheRelayHeadlessWithAbsolutePaths)
{
    // The service's own options are mixed in among the relay's on purpose: they must be taken out
    // while the rest keep their order. "-log=relay.log" also has to come out in the normal form,
    // as "--log" and its value in two separate words.
    const ServiceCommandLine line =
        parse({"--interval", "50", "-log=relay.log", "--install-service", "--log-copy", "old.log",
               "--store", "queues.db", "--service-start", "demand", "--restart-after", "0"});
    ASSERT_EQ(line.error(), "");
    EXPECT_EQ(line.action(), Action::Install);
    EXPECT_EQ(line.start(), ServiceCommandLine::Start::OnDemand);
    EXPECT_EQ(line.store(), absolute("queues.db"));
    EXPECT_FALSE(line.settingsGiven());
    const QStringList options = {"--interval",          "50",         "--log",
                                 absolute("relay.log"), "--log-copy", absolute("old.log"),
                                 "--restart-after",     "0"};
    // The path passed in is used only because the line names no settings; it goes in front of the
    // relay's options.
    EXPECT_EQ(line.relayOptions("C:\\ProgramData\\Twinfeed\\twinfeed.ini"),
              QStringList({"--settings", "C:\\ProgramData\\Twinfeed\\twinfeed.ini"}) + options);
    // This line is for checking the options, so it has --headless and --start added but not the
    // default settings path.
    EXPECT_EQ(line.relayLine(), QStringList({"twinfeed", "--headless", "--start"}) + options);

    // Without --service-start the service starts automatically, and a settings file named on the
    // line wins over the path passed to relayOptions().
    const ServiceCommandLine named = parse({"--install-service", "--settings", "relay.ini"});
    EXPECT_EQ(named.start(), ServiceCommandLine::Start::Automatic);
    EXPECT_TRUE(named.settingsGiven());
    EXPECT_EQ(named.relayOptions("unused"), QStringList({"--settings", absolute("relay.ini")}));
    EXPECT_EQ(named.store(), "");
    // An empty path stays empty, for CommandLine to refuse; a value missing at the end too.
    EXPECT_EQ(parse({"--install-service", "--log", ""}).relayOptions("s").mid(2),
              QStringList({"--log", ""}));
    // mid(2) drops the leading --settings and its path. The lone "--log" must not gain an empty
    // value here, or the relay could not tell the two mistakes apart.
    EXPECT_EQ(parse({"--install-service", "--log"}).relayOptions("s").mid(2),
              QStringList({"--log"}));
}

TEST(ServiceCommandLine, TheServiceRunsTheOptionsAsRegistered)
{
    // A registered line is taken literally. On Linux these paths do not count as absolute, so
    // making them absolute again would put the current folder in front and fail the test. --store
    // is kept for the service and left out of the relay's options, while --start goes through to
    // the relay.
    const ServiceCommandLine line =
        parse({"--service", "--store", "C:\\work\\qmgr.db", "--settings", "C:\\s.ini", "--start"});
    ASSERT_EQ(line.error(), "");
    EXPECT_EQ(line.action(), Action::Run);
    EXPECT_EQ(line.store(), "C:\\work\\qmgr.db");
    EXPECT_EQ(line.relayOptions("unused"), QStringList({"--settings", "C:\\s.ini", "--start"}));
}

TEST(ServiceCommandLine, WithoutAServiceOptionTheLineIsTheRelays)
{
    const QStringList arguments = {"twinfeed", "--headless", "--log", "relay.log", "-h"};
    // The list already starts with the program's name, so the local helper, which would add it a
    // second time, is passed by.
    const ServiceCommandLine line = ServiceCommandLine::parse(arguments);
    EXPECT_EQ(line.action(), Action::None);
    EXPECT_EQ(line.error(), "");
    EXPECT_EQ(line.relayLine(), arguments) << "relative paths stay for the relay itself";
    EXPECT_EQ(parse({"--uninstall-service"}).action(), Action::Uninstall);
}

// Each argument comes back whole from the command line that the manager runs, as the C library
// (and CommandLineToArgvW) split it: blanks, quotes and backslashes before them.
TEST(ServiceCommandLine, TheManagersCommandLineGivesEachArgumentBack)
{
    const std::vector<std::wstring> arguments = {
        L"--service", L"C:\\Program Files\\Twinfeed\\s.ini",
        L"",          L"say \"hi\"",
        L"a\\\\b\\",  L"C:\\trailing\\ folder\\",
        L"\\\"",      L"tab\there"};
    const std::wstring line =
        platform::commandLine(L"C:\\Program Files\\Twinfeed\\twinfeed.exe", arguments);
    EXPECT_EQ(line, L"\"C:\\Program Files\\Twinfeed\\twinfeed.exe\" --service "
                    L"\"C:\\Program Files\\Twinfeed\\s.ini\" \"\" \"say \\\"hi\\\"\" a\\\\b\\ "
                    L"\"C:\\trailing\\ folder\\\\\" \"\\\\\\\"\" \"tab\there\"");
#ifdef _WIN32
    int count = 0;
    wchar_t** split = CommandLineToArgvW(line.c_str(), &count);
    ASSERT_TRUE(split);
    // The program's path is entry 0, so there is one more entry than arguments. Stopping here on a
    // mismatch keeps split[i + 1] within the array.
    ASSERT_EQ(count, int(arguments.size()) + 1);
    EXPECT_EQ(std::wstring(split[0]), L"C:\\Program Files\\Twinfeed\\twinfeed.exe");
    for (std::size_t i = 0; i < arguments.size(); ++i)
        EXPECT_EQ(std::wstring(split[i + 1]), arguments[i]) << i;
    // CommandLineToArgvW returns the pointers and strings as one block, which the caller releases
    // with LocalFree.
    LocalFree(split);
#endif
}

// The program says what a service line cannot do before it does anything: on Linux there is no
// service, on Windows the relay's options are checked first (nothing is registered here).
TEST(ServiceCommandLine, TheProgramRefusesBeforeItRegistersAnything)
{
    QTemporaryDir folder;
    // Asked at run time, so that one table serves both platforms: each row picks its status and
    // message by it.
    const bool windows = platform::hasServiceManager();
    struct Case {
        QStringList arguments;
        int status;
        const char* errors;
    };
    // The rows show which check comes first. A badly formed service line is refused alike
    // everywhere, before the platform matters. A well-formed one is refused elsewhere for the
    // platform, before its interval is looked at; on Windows the bad interval is what stops it.
    const Case cases[] = {
        {{"--install-service", "--interval", "fast"},
         2,
         windows ? "twinfeed: --interval \"fast\""
                 : "twinfeed: the service options are for Windows"},
        {{"--uninstall-service", "--start"},
         2,
         "twinfeed: --uninstall-service takes no other option"},
        {{"--install-service", "--help"}, windows ? 0 : 2, windows ? "" : "twinfeed: the service"},
    };
    for (const Case& test : cases) {
        RunningProgram program(TWINFEED_PROGRAM, test.arguments, programEnvironment(folder.path()),
                               folder.path());
        EXPECT_EQ(program.finish(), test.status) << test.arguments.join(' ').toStdString();
        // Only the start of the message is compared, so the table need not repeat the relay's full
        // wording.
        EXPECT_TRUE(program.errors().startsWith(test.errors)) << program.errors().toStdString();
    }
    RunningProgram help(TWINFEED_PROGRAM, {"--help"}, programEnvironment(folder.path()),
                        folder.path());
    EXPECT_EQ(help.finish(), 0);
    // Comparing with the flag works both ways: the service section must be in the help on Windows
    // and must be missing elsewhere.
    EXPECT_EQ(help.out().contains("\nWindows service:\n  --install-service "), windows);
    EXPECT_EQ(help.out().contains("%ProgramData%\\Twinfeed\\twinfeed.ini"), windows);
}

} // namespace
