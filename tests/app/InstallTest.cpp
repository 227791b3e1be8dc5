// SPDX-License-Identifier: Apache-2.0
// The installed tree and the Debian package: everything in its place, Debian's layout and
// checker satisfied, and the programs and the MQI libraries working from there without the build
// folder.

#include "QueueScene.h"
#include "ReadFile.h"
#include "RunningProgram.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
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

// The text of a file that gzip compressed, or nothing.
QByteArray gunzipped(const QString& path)
{
    return run("gzip", {"--decompress", "--stdout", path}).value_or(QByteArray());
}

// The dynamic section's entries of one kind (SONAME, NEEDED) in an ELF file, as objdump shows them.
QStringList dynamicEntries(const QString& file, const QString& kind)
{
    const QString dump = QString::fromLocal8Bit(run("objdump", {"-p", file}).value_or(""));
    const QRegularExpression entry("^\\s*" + kind + "\\s+(\\S+)$",
                                   QRegularExpression::MultilineOption);
    QStringList values;
    for (auto match = entry.globalMatch(dump); match.hasNext();)
        values << match.next().captured(1);
    return values;
}

// A C program written for an MQ product: it connects to the default queue manager and
// disconnects, and prints both results.
constexpr const char* kMqiProgram = R"(#include <stdio.h>
typedef int MQLONG;
void MQCONN(char*, MQLONG*, MQLONG*, MQLONG*);
void MQDISC(MQLONG*, MQLONG*, MQLONG*);
int main(void)
{
    char name[48] = "";
    MQLONG hconn = -1, cc = -1, rc = -1, discCc = -1, discRc = -1;
    MQCONN(name, &hconn, &cc, &rc);
    MQDISC(&hconn, &discCc, &discRc);
    printf("MQCONN %d %d MQDISC %d %d\n", (int)cc, (int)rc, (int)discCc, (int)discRc);
    return 0;
}
)";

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

    // Makes the Debian package of the build tree; its path, or empty.
    QString makePackage()
    {
        const QString packages = scene.path("packages");
        if (!run("cpack", {"-G", "DEB", "--config", TWINFEED_BINARY_DIR "/CPackConfig.cmake", "-B",
                           packages}))
            return {};
        const QStringList found = QDir(packages).entryList({"twinfeed_*.deb"});
        EXPECT_EQ(found.size(), 1) << found.join(' ').toStdString();
        return found.size() == 1 ? packages + "/" + found.first() : QString();
    }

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
            const QString library = root + "/" TWINFEED_MODULE_DIR "/mqi/libmqm_r.so";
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
            EXPECT_EQ(maps.contains("/mqi/libmqm_r.so"), way == Way::InstalledLibrary);
            EXPECT_EQ(scene.get("TEMP_TAGET1"), message);
            EXPECT_EQ(scene.get("TEMP_TAGET2"), message);
        }
    }

    // Builds kMqiProgram against the MQI folder as an MQ product's C programs are built
    // (-L folder -lNAME); the program's path, or empty. With the build's sanitizers, whose
    // runtime the libraries need.
    QString linkMqiProgram(const QString& folder, const QString& name)
    {
        const QString source = scene.path("mqi-program.c");
        QFile file(source);
        if (!file.open(QIODevice::WriteOnly) || file.write(kMqiProgram) < 0)
            return {};
        file.close();
        const QString program = scene.path("mqi-program-" + name);
        QStringList arguments = {source, "-o", program, "-L" + folder, "-l" + name};
        arguments << QString(TWINFEED_C_LINK_OPTIONS).split(' ', Qt::SkipEmptyParts);
        return run(TWINFEED_C_COMPILER, arguments) ? program : QString();
    }

    QueueScene scene;
};

TEST_F(InstallTest, PutsEverythingInPlaceAndTheInstalledProgramsRun)
{
    const QString prefix = scene.path("prefix");
    ASSERT_TRUE(run(TWINFEED_CMAKE, {"--install", TWINFEED_BINARY_DIR, "--prefix", prefix}));

    for (const char* file :
         {"bin/twinfeed", "bin/twinfeed-qm", TWINFEED_MODULE_DIR "/twinfeed-window.so",
          TWINFEED_MODULE_DIR "/libtwinfeed_mqi.so.1", TWINFEED_MODULE_DIR "/mqi/libmqm_r.so",
          TWINFEED_MODULE_DIR "/mqi/libmqm.so", "share/applications/twinfeed.desktop",
          "share/icons/hicolor/scalable/apps/twinfeed.svg", "share/man/man1/twinfeed.1.gz",
          "share/man/man1/twinfeed-qm.1.gz", "share/bash-completion/completions/twinfeed-qm",
          "share/doc/twinfeed/copyright",
          "lib/systemd/user/twinfeed.service"})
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

    EXPECT_EQ(run(prefix + "/bin/twinfeed", {"--version"}),
              "twinfeed " TWINFEED_VERSION " (Apache License 2.0)\n");
    EXPECT_EQ(run(prefix + "/bin/twinfeed-qm", {"--version"}),
              "twinfeed-qm " TWINFEED_VERSION "\n");
    EXPECT_EQ(run(prefix + "/bin/twinfeed-qm", {"depth", "TEMP"}), "0\n");
    relaysFrom(prefix);
}

TEST_F(InstallTest, TheDebianPackageDependsOnItsLibrariesAndRunsUnpacked)
{
    const QString package = makePackage();
    ASSERT_FALSE(package.isEmpty());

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

// The documentation where Debian looks for it, compressed, and each change log's newest entry for
// this version.
TEST_F(InstallTest, TheDebianPackageCarriesTheLicenceAndTheChangeLogs)
{
    const QString package = makePackage();
    ASSERT_FALSE(package.isEmpty());
    const QString root = scene.path("unpacked");
    ASSERT_TRUE(run("dpkg-deb", {"-x", package, root}));
    const QByteArray version = run("dpkg-deb", {"-f", package, "Version"}).value_or("").trimmed();
    ASSERT_TRUE(version.startsWith(TWINFEED_VERSION "-")) << version.toStdString();

    const QString docs = root + "/usr/share/doc/twinfeed";
    const QByteArray copyright = readFile(docs + "/copyright");
    EXPECT_TRUE(copyright.startsWith(
        "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"));
    EXPECT_TRUE(copyright.contains("\nLicense: Apache-2.0\n"));
    EXPECT_TRUE(gunzipped(docs + "/changelog.Debian.gz").startsWith("twinfeed (" + version + ") "))
        << "dist/debian/changelog's newest entry is not for " << version.toStdString();
    const QRegularExpressionMatch newest =
        QRegularExpression("^Twinfeed (\\S+) ", QRegularExpression::MultilineOption)
            .match(QString::fromUtf8(gunzipped(docs + "/changelog.gz")));
    EXPECT_EQ(newest.captured(1), TWINFEED_VERSION) << "NEWS's newest entry";

    EXPECT_EQ(QDir(root + "/usr/share/man/man1").entryList(QDir::Files),
              QStringList({"twinfeed-qm.1.gz", "twinfeed.1.gz"}));
}

// The libraries in Debian's multiarch folder, private to the package: libtwinfeed_mqi.so.1 with
// its version and links, and the MQI folder's libraries under their own names, which is what a
// program linked against that folder records and so needs.
TEST_F(InstallTest, TheDebianPackageKeepsItsLibrariesInTheMultiarchFolder)
{
    const QString package = makePackage();
    ASSERT_FALSE(package.isEmpty());
    const QString root = scene.path("unpacked");
    ASSERT_TRUE(run("dpkg-deb", {"-x", package, root}));
    const QString multiarch =
        QString::fromLocal8Bit(run("dpkg-architecture", {"-qDEB_HOST_MULTIARCH"}).value_or(""))
            .trimmed();
    ASSERT_FALSE(multiarch.isEmpty());
    const QString libraries = root + "/usr/lib/" + multiarch;
    EXPECT_EQ(QDir(libraries).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              QStringList({"twinfeed"}))
        << "nothing in the folder of the dynamic linker's cache";
    const QString folder = libraries + "/twinfeed";

    struct Library {
        const char* file;
        const char* soname;
    };
    for (const Library& library :
         {Library{"libtwinfeed_mqi.so.1", "libtwinfeed_mqi.so.1"},
          Library{"mqi/libmqm_r.so", "libmqm_r.so"}, Library{"mqi/libmqm.so", "libmqm.so"}}) {
        SCOPED_TRACE(library.file);
        EXPECT_EQ(dynamicEntries(folder + "/" + library.file, "SONAME"),
                  QStringList(library.soname));
    }
    const QString real = folder + "/libtwinfeed_mqi.so." TWINFEED_VERSION;
    for (const char* link : {"libtwinfeed_mqi.so", "libtwinfeed_mqi.so.1"}) {
        const QFileInfo file(folder + "/" + link);
        EXPECT_TRUE(file.isSymLink()) << link;
        EXPECT_EQ(file.canonicalFilePath(), QFileInfo(real).canonicalFilePath()) << link;
    }

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("LD_LIBRARY_PATH", folder + "/mqi");
    for (const QString name : {"mqm_r", "mqm"}) {
        SCOPED_TRACE(name.toStdString());
        const QString program = linkMqiProgram(folder + "/mqi", name);
        ASSERT_FALSE(program.isEmpty());
        const QStringList needed = dynamicEntries(program, "NEEDED");
        EXPECT_TRUE(needed.contains("lib" + name + ".so")) << needed.join(' ').toStdString();
        EXPECT_FALSE(needed.join(' ').contains("twinfeed")) << needed.join(' ').toStdString();
        EXPECT_EQ(run(program, {}, environment), "MQCONN 0 0 MQDISC 0 0\n");
    }
}

// Debian's package checker at its most demanding level finds no error and no warning; the tags
// that stay on purpose are overridden in dist/debian/lintian-overrides, with their reasons.
TEST_F(InstallTest, TheDebianPackagePassesLintian)
{
    const QString lintian = QStandardPaths::findExecutable("lintian");
    if (lintian.isEmpty())
        GTEST_SKIP() << "lintian is not installed (scripts/setup installs it)";
    const QString package = makePackage();
    ASSERT_FALSE(package.isEmpty());

    QProcess process;
    process.start(lintian, {"--pedantic", "--info", "--fail-on", "error,warning", package});
    ASSERT_TRUE(process.waitForFinished(300000));
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardOutput().toStdString()
                                     << process.readAllStandardError().toStdString();
}

} // namespace
