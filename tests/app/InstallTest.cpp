// The installed tree and the Debian package: everything in its place, and the programs run from
// there without the build folder.

#include "QueueScene.h"
#include "ReadFile.h"
#include "RunningProgram.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <csignal>

namespace {

// Runs a tool to its end; its standard output, or nothing when it failed.
std::optional<QByteArray>
run(const QString& program, const QStringList& arguments,
    const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment())
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        ADD_FAILURE() << program.toStdString() << " " << arguments.join(' ').toStdString() << ": "
                      << process.readAllStandardError().toStdString();
        return std::nullopt;
    }
    return process.readAllStandardOutput();
}

class InstallTest : public ::testing::Test {
protected:
    InstallTest() { QDir(scene.path()).mkpath("run"); }
#ifdef _WIN32
    void SetUp() override
    {
        GTEST_SKIP() << "POSIX only: installs with the build machine's cmake, cpack and dpkg; "
                        "scripts/package-windows makes the Windows zip";
    }
#endif

    // Relays a message with the program at root/bin headless, with the window, and headless
    // through the installed MQI library under the name an MQI program loads; checks that every
    // file of the project that it mapped comes from root.
    void relaysFrom(const QString& root)
    {
        enum class Way { Headless, Window, InstalledLibrary };
        for (const Way way : {Way::Headless, Way::Window, Way::InstalledLibrary}) {
            const QByteArray message = QByteArray("way ") + QByteArray::number(int(way));
            SCOPED_TRACE(message.toStdString());
            scene.put("TEMP", message);
            QProcessEnvironment environment = programEnvironment(scene.path("state"));
            QStringList arguments = {"--start", "--interval", "1", "--log",
                                     scene.path("relay.log")};
            if (way == Way::Window)
                environment.insert("QT_QPA_PLATFORM", "offscreen");
            else
                arguments << "--headless";
            const QString library = root + "/" TWINFEED_LIBRARY_DIR "/twinfeed/mqi/libmqm_r.so";
            if (way == Way::InstalledLibrary) {
                ASSERT_TRUE(QFile::exists(library)) << library.toStdString();
                environment.insert("TWINFEED_MQI_LIBRARY", library);
            }
            RunningProgram program(root + "/bin/twinfeed", arguments, environment,
                                   scene.path("run"));
            EXPECT_TRUE(program.waitFor([&] { return scene.depth("TEMP") == 0; }))
                << program.errors().toStdString();
            const QByteArray maps =
                readFile(QString("/proc/%1/maps").arg(program.process().processId()));
            EXPECT_EQ(program.end(SIGTERM), 0) << program.errors().toStdString();
            for (const QByteArray& line : maps.split('\n')) {
                if (line.contains("twinfeed")) {
                    EXPECT_TRUE(line.contains(QDir(root).absolutePath().toLocal8Bit()))
                        << line.toStdString();
                }
            }
            EXPECT_FALSE(maps.contains(TWINFEED_BINARY_DIR)) << "nothing of the build folder";
            EXPECT_EQ(maps.contains("libQt6Widgets"), way == Way::Window)
                << "GUI libraries only for the window";
            EXPECT_EQ(maps.contains("libtwinfeed_mqi"), way == Way::InstalledLibrary);
            EXPECT_EQ(scene.get("TEMP_TAGET1"), message);
            EXPECT_EQ(scene.get("TEMP_TAGET2"), message);
        }
    }

    QueueScene scene;
};

TEST_F(InstallTest, PutsEverythingInPlaceAndTheInstalledProgramsRun)
{
    const QString prefix = scene.path("prefix");
    ASSERT_TRUE(run(TWINFEED_CMAKE, {"--install", TWINFEED_BINARY_DIR, "--prefix", prefix}));

    for (const char* file :
         {"bin/twinfeed", "bin/twinfeed-qm", TWINFEED_MODULE_DIR "/twinfeed-window.so",
          "share/applications/twinfeed.desktop", "share/icons/hicolor/scalable/apps/twinfeed.svg",
          "share/man/man1/twinfeed.1", "share/man/man1/twinfeed-qm.1",
          "lib/systemd/user/twinfeed.service", TWINFEED_LIBRARY_DIR "/libtwinfeed_mqi.so"})
        EXPECT_TRUE(QFile::exists(prefix + "/" + file)) << file;

    const QString validate = QStandardPaths::findExecutable("desktop-file-validate");
    ASSERT_FALSE(validate.isEmpty()) << "scripts/setup installs desktop-file-utils";
    EXPECT_EQ(run(validate, {prefix + "/share/applications/twinfeed.desktop"}), "");

    const QString unit = prefix + "/lib/systemd/user/twinfeed.service";
    const QByteArray unitText = readFile(unit);
    EXPECT_TRUE(unitText.contains("\nExecStart=" + prefix.toLocal8Bit() +
                                  "/bin/twinfeed --headless --start --settings "
                                  "%E/twinfeed/twinfeed.ini\n"))
        << unitText.toStdString();
    EXPECT_TRUE(unitText.contains("\nRestart=on-failure\n"));
    // systemd's own check, where systemd is there: the program exists, the manual page too.
    const QString analyze = QStandardPaths::findExecutable("systemd-analyze");
    if (!analyze.isEmpty()) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("MANPATH", prefix + "/share/man");
        EXPECT_TRUE(run(analyze, {"verify", unit}, environment));
    }

    EXPECT_EQ(run(prefix + "/bin/twinfeed", {"--version"}), "twinfeed " TWINFEED_VERSION "\n");
    EXPECT_EQ(run(prefix + "/bin/twinfeed-qm", {"--version"}),
              "twinfeed-qm " TWINFEED_VERSION "\n");
    EXPECT_EQ(run(prefix + "/bin/twinfeed-qm", {"depth", "TEMP"}), "0\n");
    relaysFrom(prefix);
}

TEST_F(InstallTest, TheDebianPackageDependsOnItsLibrariesAndRunsUnpacked)
{
    const QString packages = scene.path("packages");
    ASSERT_TRUE(run("cpack", {"-G", "DEB", "--config", TWINFEED_BINARY_DIR "/CPackConfig.cmake",
                              "-B", packages}));
    const QStringList found = QDir(packages).entryList({"twinfeed_*.deb"});
    ASSERT_EQ(found.size(), 1);
    const QString package = packages + "/" + found.first();

    const std::optional<QByteArray> depends = run("dpkg-deb", {"-f", package, "Depends"});
    ASSERT_TRUE(depends);
    for (const char* library : {"libqt6core6", "libqt6gui6", "libqt6widgets6", "libsqlite3-0"})
        EXPECT_TRUE(depends->contains(library)) << library << " in " << depends->toStdString();

    const QString root = scene.path("unpacked");
    ASSERT_TRUE(run("dpkg-deb", {"-x", package, root}));
    EXPECT_TRUE(readFile(root + "/usr/lib/systemd/user/twinfeed.service")
                    .contains("\nExecStart=/usr/bin/twinfeed --headless --start"));
    relaysFrom(root + "/usr");
}

} // namespace
