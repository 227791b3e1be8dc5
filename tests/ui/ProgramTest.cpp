// SPDX-License-Identifier: Apache-2.0
// The built twinfeed program as an operator runs it on a server: without a display, started by
// its settings file, ended by a signal.

#include "RunningProgram.h"
#include "Scene.h"
#include "Termination.h"

#include <QDateTime>
#include <QFile>
#include <QProcess>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

// A library that loads but has no MQI: one that every system of its kind has.
#ifdef _WIN32
constexpr char kLibraryWithoutMqi[] = "kernel32.dll";
#else
constexpr char kLibraryWithoutMqi[] = "libm.so.6";
#endif

// twinfeed-qm on the scene's store; its standard output.
QByteArray queueTool(const QStringList& arguments)
{
    QProcess tool;
    tool.start(TWINFEED_QM_TOOL, arguments);
    EXPECT_TRUE(tool.waitForFinished(10000));
    EXPECT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
    return tool.readAllStandardOutput();
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

class ProgramTest : public ::testing::Test {
protected:
    // Starts twinfeed in the scene's folder, with this "twinfeed.ini" and the scene's log paths,
    // under Qt's platform of this name.
    void start(const QByteArray& settings, const QString& platform = "offscreen")
    {
        writeFile(scene.path("twinfeed.ini"), settings);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("QT_QPA_PLATFORM", platform);
        // Qt's own messages on standard error also on Windows, which gives them to the debugger
        // when the program has no console window.
        environment.insert("QT_FORCE_STDERR_LOGGING", "1");
        // The program runs on the real clock with the window's clear time 7:00, whose daily clear
        // would empty target queue 2 under the test: near 7 o'clock UTC its local time is moved
        // twelve hours away.
        const int hour = QDateTime::currentDateTimeUtc().time().hour();
        environment.insert("TZ", hour == 6 || hour == 7 ? "TST-12" : "UTC0");
        program = std::make_unique<RunningProgram>(
            TWINFEED_PROGRAM,
            QStringList{"--log", scene.logPath(), "--log-copy", scene.logCopyPath()}, environment,
            scene.path(""));
        ASSERT_TRUE(program->started());
    }

    void endWith(int signal)
    {
        ASSERT_TRUE(sendTermination(program->process(), signal));
        ASSERT_TRUE(program->waitForEnd(10000));
        EXPECT_EQ(program->process().exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program->process().exitCode(), 0) << program->errors().toStdString();
    }

    Scene scene;
    std::unique_ptr<RunningProgram> program;
};

class SignalTest : public ProgramTest, public ::testing::WithParamInterface<int> {};

TEST_P(SignalTest, AnAutoStartRelaysUntilTheSignalEndsItLikeExit)
{
    const QByteArrayList messages = {"first message", "second | with a pipe", "caf\xe9 au lait"};
    queueTool({"put", "TEMP", QString::fromLatin1(messages[0]), QString::fromLatin1(messages[1])});
    writeFile(scene.path("third.txt"), messages[2]);
    queueTool({"put", "TEMP", "--file", scene.path("third.txt")});
    ASSERT_EQ(scene.depth("TEMP"), 3);

    start("TEMP\r\nTEMP_TAGET1\r\nTEMP_TAGET2\r\nAVTO\r\n");
    EXPECT_TRUE(QTest::qWaitFor(
        [this] { return scene.depth("TEMP") == 0 && scene.depth("TEMP_TAGET2") == 3; }, 20000));
    const QByteArray library = qgetenv("TWINFEED_MQI_LIBRARY");
    // Linux only: the libraries that a process has mapped, from /proc.
#ifdef __linux__
    if (!library.isEmpty()) {
        QFile maps(QString("/proc/%1/maps").arg(program->process().processId()));
        ASSERT_TRUE(maps.open(QIODevice::ReadOnly));
        EXPECT_TRUE(maps.readAll().contains(library)) << "relays through " << library.data();
    }
#endif
    endWith(GetParam());

    for (const char* target : {"TEMP_TAGET1", "TEMP_TAGET2"}) {
        for (const QByteArray& message : messages) {
            EXPECT_EQ(scene.get(target), message) << target;
        }
        EXPECT_EQ(scene.get(target), std::nullopt) << target;
    }
    const QByteArrayList lines = scene.log().split('\n');
    ASSERT_EQ(lines.size(), 5) << scene.log().toStdString();
    EXPECT_TRUE(lines[0].startsWith("START EXECUTION with logging ")) << lines[0].toStdString();
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(lines[i + 1].endsWith("|" + messages[i] + "||\r\r")) << lines[i + 1].data();
    }
    EXPECT_EQ(lines[4], "") << "no STOP line";
}

INSTANTIATE_TEST_SUITE_P(Program, SignalTest, ::testing::Values(SIGTERM, SIGINT),
                         [](const auto& testCase) {
                             return std::string(testCase.param == SIGTERM ? "SIGTERM" : "SIGINT");
                         });

// Without a display nobody could close a hint box: its text goes to stderr and the relay goes on
// as after OK, here into the idle state.
TEST_F(ProgramTest, AHintWithoutADisplayGoesToStderr)
{
    start("NO_SUCH_QUEUE\r\nTEMP_TAGET1\r\nTEMP_TAGET2\r\nAVTO\r\n");
    EXPECT_TRUE(program->errorsHave("HINT: Check the spelling of the SOURCE Queue name"))
        << program->errors().toStdString();
    EXPECT_TRUE(program->errors().contains("ReasonCode = (2085) - MQRC_UNKNOWN_OBJECT_NAME"));
    EXPECT_EQ(program->process().state(), QProcess::Running);
    endWith(SIGTERM);
    EXPECT_EQ(scene.log(), "") << "no START line";
}

// A window that no platform can show (no display, a platform that is not installed) is a program
// that could not start: status 1, and the way to run without a window, not Qt's abort.
TEST_F(ProgramTest, AWindowThatCannotBeShownEndsWithStatusOne)
{
    scene.put("TEMP", "stays");
    start("TEMP\r\nTEMP_TAGET1\r\nTEMP_TAGET2\r\nAVTO\r\n", "no-such-platform");
    ASSERT_TRUE(program->waitForEnd(10000));
    EXPECT_EQ(program->process().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program->process().exitCode(), 1);
    const QByteArray errors = program->errors();
    EXPECT_TRUE(errors.contains("no-such-platform")) << errors.toStdString();
    EXPECT_TRUE(errors.contains("--headless runs without one")) << errors.toStdString();
    EXPECT_EQ(scene.depth("TEMP"), 1);
    EXPECT_EQ(scene.log(), "");
}

struct UnusableLibrary {
    const char* name;
    const char* path;
    const char* named; // what the error names
};

class UnusableLibraryTest : public ProgramTest,
                            public ::testing::WithParamInterface<UnusableLibrary> {};

// The program says which library or entry point it could not use and ends before any relaying,
// without falling back to the embedded queue manager.
TEST_P(UnusableLibraryTest, EndsTheProgramBeforeAnyRelaying)
{
    scene.put("TEMP", "stays");
    qputenv("TWINFEED_MQI_LIBRARY", GetParam().path);
    start("TEMP\r\nTEMP_TAGET1\r\nTEMP_TAGET2\r\nAVTO\r\n");
    qunsetenv("TWINFEED_MQI_LIBRARY");
    ASSERT_TRUE(program->waitForEnd(10000));
    EXPECT_EQ(program->process().exitStatus(), QProcess::NormalExit);
    EXPECT_NE(program->process().exitCode(), 0);
    EXPECT_TRUE(program->errors().contains(GetParam().named));
    EXPECT_EQ(scene.depth("TEMP"), 1);
    EXPECT_EQ(scene.log(), "");
}

INSTANTIATE_TEST_SUITE_P(Program, UnusableLibraryTest,
                         ::testing::Values(UnusableLibrary{"Missing", "/nonexistent/libmqm.so",
                                                           "/nonexistent/libmqm.so"},
                                           UnusableLibrary{"WithoutMqi", kLibraryWithoutMqi,
                                                           "MQCONN"}),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

} // namespace
