// SPDX-License-Identifier: Apache-2.0
// Where twinfeed finds its settings and what it makes of them, as a process: the first
// twinfeed.ini of the current folder, the program's folder and the user's settings folder; a file
// of three lines is used as it stands, one that cannot be used gives the default queues and says
// so on standard error and in the start line.

#include "QueueScene.h"
#include "RunningProgram.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>

namespace {

enum class Place { Current, Program, User };

// The user's settings folder below the folder that the environment names.
#ifdef _WIN32
constexpr const char* kUserFolder = "config/Twinfeed"; // %APPDATA%\Twinfeed
#else
constexpr const char* kUserFolder = "config/twinfeed"; // $XDG_CONFIG_HOME/twinfeed
#endif

struct SettingsCase {
    const char* name;
    std::vector<std::pair<Place, QByteArray>> files; // a null text: a folder by the file's name
    const char* source;                              // the queues relayed
    const char* target1;
    const char* target2;
    std::optional<Place> read; // the file whose settings are taken, or are not used
    const char* problem;       // why it is not used; nullptr when it is
};

void PrintTo(const SettingsCase& c, std::ostream* os)
{
    *os << c.name;
}

class SettingsPlacesTest : public ::testing::TestWithParam<SettingsCase> {
protected:
    SettingsPlacesTest()
    {
        for (const char* folder : {"run", "bin", kUserFolder, "state"})
            QDir(scene.path()).mkpath(folder);
        for (const char* queue : {"S.Q", "T1.Q", "T2.Q", "X.Q"})
            EXPECT_EQ(scene.admin().defineQueue(queue), mq::MQRC_NONE);
    }

    QString settingsPath(Place place) const
    {
        const char* folders[] = {"run", "bin", kUserFolder};
        return scene.path(QString(folders[int(place)]) + "/twinfeed.ini");
    }

    QueueScene scene;
};

TEST_P(SettingsPlacesTest, RelaysTheQueuesOfTheFirstFileFoundOrSaysWhyNot)
{
    const SettingsCase& c = GetParam();
    // A settings file in the program's own folder goes beside a copy of the program, which runs
    // headless on its own; the build's folder stays as it is for the other tests.
    QString program = TWINFEED_PROGRAM;
    if (std::any_of(c.files.begin(), c.files.end(),
                    [](const auto& file) { return file.first == Place::Program; })) {
#ifdef _WIN32
        GTEST_SKIP() << "a copy of the program runs without its DLLs on Windows";
#endif
        program = scene.path("bin/twinfeed");
        ASSERT_TRUE(QFile::copy(TWINFEED_PROGRAM, program));
    }
    for (const auto& [place, text] : c.files) {
        if (text.isNull()) {
            ASSERT_TRUE(QDir().mkpath(settingsPath(place)));
            continue;
        }
        QFile file(settingsPath(place));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }
    scene.put(c.source, "relayed");

    QProcessEnvironment environment = programEnvironment(scene.path("state"));
    // The user's settings folder, as XDG_CONFIG_HOME or APPDATA (Windows) names it.
    environment.insert("XDG_CONFIG_HOME", scene.path("config"));
    environment.insert("APPDATA", QDir::toNativeSeparators(scene.path("config")));
    RunningProgram running(program,
                           {"--headless", "--start", "--interval", "1", "--log",
                            scene.path("relay.log"), "--restart-after", "0", "--clear-time",
                            clearTimeAwayFromNow()},
                           environment, scene.path("run"));
    ASSERT_TRUE(running.waitFor([&] { return scene.depth(c.target2) == 1; }))
        << running.out().toStdString() << running.errors().toStdString();
    EXPECT_EQ(running.end(SIGTERM), 0);

    const QByteArray path =
        c.read ? QDir::toNativeSeparators(settingsPath(*c.read)).toLocal8Bit() : QByteArray();
    const QByteArray said = !c.read     ? QByteArray("no settings file: the default queues")
                            : c.problem ? "settings " + path + " not used: the default queues"
                                        : "settings " + path;
    EXPECT_TRUE(running.out().contains(QByteArray("relaying ") + c.source + " to " + c.target1 +
                                       " and " + c.target2 + " every 1 ms, log "))
        << running.out().toStdString();
    EXPECT_TRUE(running.out().contains("; " + said + "\n")) << running.out().toStdString();
    if (c.problem) {
        EXPECT_TRUE(running.errors().contains("the settings file " + path + " is not used: " +
                                              c.problem + "; the default queues instead\n"))
            << running.errors().toStdString();
    } else {
        EXPECT_EQ(running.errors(), "");
    }
    EXPECT_EQ(scene.depth(c.target1), 1);
}

const QByteArray kThreeLines = "S.Q\r\nT1.Q\r\nT2.Q\r\n";
const char* const kFewerThanThree =
    "it holds fewer than three lines: the source queue, target queue 1 and target queue 2";

INSTANTIATE_TEST_SUITE_P(
    Places, SettingsPlacesTest,
    ::testing::Values(
        SettingsCase{"ThreeLinesInTheCurrentFolder",
                     {{Place::Current, kThreeLines}},
                     "S.Q",
                     "T1.Q",
                     "T2.Q",
                     Place::Current,
                     nullptr},
        SettingsCase{"ThreeLinesInTheProgramsFolder",
                     {{Place::Program, kThreeLines}},
                     "S.Q",
                     "T1.Q",
                     "T2.Q",
                     Place::Program,
                     nullptr},
        SettingsCase{"ThreeLinesInTheUsersFolder",
                     {{Place::User, kThreeLines}},
                     "S.Q",
                     "T1.Q",
                     "T2.Q",
                     Place::User,
                     nullptr},
        SettingsCase{"ByteOrderMarkAndAvtoInTheUsersFolder",
                     {{Place::User, "\xEF\xBB\xBFS.Q\r\nT1.Q\r\nT2.Q\r\nAVTO\r\n"}},
                     "S.Q",
                     "T1.Q",
                     "T2.Q",
                     Place::User,
                     nullptr},
        SettingsCase{"TheCurrentFolderBeforeTheOthers",
                     {{Place::Current, kThreeLines},
                      {Place::Program, "X.Q\r\nX.Q\r\nX.Q\r\n"},
                      {Place::User, "X.Q\r\nX.Q\r\nX.Q\r\n"}},
                     "S.Q",
                     "T1.Q",
                     "T2.Q",
                     Place::Current,
                     nullptr},
        // Found, and not passed over for a usable one further on.
        SettingsCase{"TwoLinesInTheCurrentFolder",
                     {{Place::Current, "S.Q\r\nT1.Q\r\n"}, {Place::User, kThreeLines}},
                     "TEMP",
                     "TEMP_TAGET1",
                     "TEMP_TAGET2",
                     Place::Current,
                     kFewerThanThree},
        SettingsCase{"UnreadableInTheUsersFolder",
                     {{Place::User, QByteArray()}},
                     "TEMP",
                     "TEMP_TAGET1",
                     "TEMP_TAGET2",
                     Place::User,
                     "it cannot be read: it is a folder"},
        SettingsCase{"None", {}, "TEMP", "TEMP_TAGET1", "TEMP_TAGET2", std::nullopt, nullptr}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

} // namespace
