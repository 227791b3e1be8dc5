// SPDX-License-Identifier: Apache-2.0
// twinfeed-qm on a store that cannot be opened: MQRC_Q_MGR_NOT_AVAILABLE, as the MQI has it, then
// why, and nothing left behind that keeps the store unusable once the cause is mended.

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <functional>
#include <string>

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

// Brings a store into a state in which it cannot be opened, runs the command-line program on it,
// and compares the whole error message. The table-driven tests cover bad paths and contents, while
// the POSIX ones use file modes, other users and a full file system. Where a cause can be mended,
// the test mends it and checks that the store works again with its message intact. The helpers
// build the bad state from outside the program, with plain file writes, SQL or shell commands.
const QString kProgram = TWINFEED_BINARY_DIR "/src/cli/twinfeed-qm";
// The start of the error of the command (with its queue) when the store cannot be opened.
QByteArray notAvailable(const QByteArray& command)
{
    // Ends before the cause, so that each test adds its own text and the final line feed.
    return "twinfeed-qm " + command + ": MQRC_Q_MGR_NOT_AVAILABLE (2059): ";
}

struct Outcome {
    // Stays -1 until a program has ended normally, so it matches none of the exit codes expected
    // here.
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// Also runs tools such as setpriv and mount, hence the program as a parameter. The environment
// applies to the child alone.
Outcome
runProgram(const QString& program, const QStringList& arguments,
           const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment())
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    EXPECT_TRUE(process.waitForFinished(30000));
    // After a crash exitCode() has no meaning, so -1 is returned instead and a crash cannot pass
    // for an ordinary refusal with exit code 1.
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            process.readAllStandardOutput(), process.readAllStandardError()};
}

// Opening creates the database if there is none. It is closed before returning, so no connection
// of the test is left when the program opens the file.
void execSql(const QString& path, const char* sql)
{
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.toUtf8().constData(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
}

// Overwrites in place from offset at and keeps the other bytes, because the file is opened without
// truncation. A file that does not exist is created, so empty bytes make an empty file.
void writeFile(const QString& path, const QByteArray& bytes, qint64 at = 0)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    file.seek(at);
    file.write(bytes);
}

class StoreProblemTest : public ::testing::Test {
public:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }

    QString path(const QString& name) const { return m_dir.filePath(name); }

    // Appends the store to a copy of the arguments and runs the program as the current user.
    Outcome run(const QString& store, QStringList arguments) const
    {
        return runProgram(kProgram, arguments << "--store" << store);
    }

    QTemporaryDir m_dir;
};

// One bad store and the cause the program must name for it.
struct ProblemCase {
    const char* name;
    // Makes the store at the path given; the cause expected, with {} for the path.
    std::function<void(const QString&)> make;
    const char* cause;
    // When true, the path reaches the program through TWINFEED_QM_STORE and --store is left out.
    bool byEnvironment = false;
};

// The first two entries make nothing, since the test gives them a path in a folder that does not
// exist. A valid SQLite database with a foreign table must be told apart from a store, just like
// 5000 bytes of text.
const ProblemCase kProblems[] = {
    {"FolderMissing", [](const QString&) {}, "the folder of the store {} is missing"},
    {"FolderMissingByEnvironment", [](const QString&) {}, "the folder of the store {} is missing",
     true},
    {"NotAStore", [](const QString& store) { writeFile(store, QByteArray(5000, 'x')); },
     "{} is not a store"},
    {"AnotherProgramsDatabase",
     [](const QString& store) { execSql(store, "CREATE TABLE notes(text TEXT)"); },
     "{} is not a store"},
    {"AFolder", [](const QString& store) { QDir().mkpath(store); }, "{} is not a store"},
    {"Damaged",
     [](const QString& store) {
         ASSERT_EQ(runProgram(kProgram, {"define", "Q", "--store", store}).exitCode, 0);
         // SQLite's file header takes the first 100 bytes. Writing over bytes 100 to 299 leaves it
         // intact, so the file is still recognized as a database but its content is broken, which
         // gives "damaged" and not "is not a store".
         writeFile(store, QByteArray(200, '\xff'), 100); // the first page's tree
     },
     "the store {} is damaged"},
};

class StoreProblemCaseTest : public StoreProblemTest,
                             public ::testing::WithParamInterface<ProblemCase> {};

TEST_P(StoreProblemCaseTest, SaysWhyAfterTheReasonAndMakesNothing)
{
    const ProblemCase& problem = GetParam();
    // The folder is chosen by the wording of the cause: a new case whose cause contains "missing"
    // gets a path under "gone", which is not created.
    bool missingFolder = std::string(problem.cause).find("missing") != std::string::npos;
    QString store = path(missingFolder ? "gone/qmgr.db" : "qmgr.db");
    problem.make(store);
    // Listed after make has run, so the bad store itself is part of the picture and the final
    // comparison shows just what the program added, such as a side file or the folder.
    QStringList before = QDir(m_dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);

    Outcome outcome;
    if (problem.byEnvironment) {
        // A copy of the test's own environment with the variable added, which leaves later tests
        // unaffected.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("TWINFEED_QM_STORE", store);
        outcome = runProgram(kProgram, {"define", "Q"}, environment);
    } else {
        outcome = run(store, {"define", "Q"});
    }
    EXPECT_EQ(outcome.exitCode, 1);
    EXPECT_EQ(outcome.err, notAvailable("define Q") +
                               QByteArray(problem.cause).replace("{}", store.toUtf8()) + "\n");
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
}

// The name of a case becomes the end of its test's name, so names must be unique and made of
// letters and digits.
INSTANTIATE_TEST_SUITE_P(Stores, StoreProblemCaseTest, ::testing::ValuesIn(kProblems),
                         [](const auto& test) { return std::string(test.param.name); });

#ifndef _WIN32
// POSIX only: other users by setpriv, file modes and a tmpfs mount.

// As a user other than root, for whom file modes count: as uid 65534 when the tests run as root.
class OtherUserTest : public StoreProblemTest {
public:
    // Root passes permission checks whatever the mode, so under root these tests need another
    // user. The temporary folder is private to its owner at first and has to be opened to others
    // before uid 65534 can make a store in it. The probe then finds out whether the program runs
    // as that user at all; if it exits with an error the test is skipped.
    void SetUp() override
    {
        StoreProblemTest::SetUp();
        if (::geteuid() == 0) {
            QFile::setPermissions(m_dir.path(), QFile::ReadOwner | QFile::WriteOwner |
                                                    QFile::ExeOwner | QFile::ReadOther |
                                                    QFile::WriteOther | QFile::ExeOther);
            Outcome probe = runAsUser({"--version"});
            if (probe.exitCode != 0)
                GTEST_SKIP() << "twinfeed-qm cannot be run as uid 65534 here (setpriv missing, "
                                "or its folder closed to other users): "
                             << probe.err.toStdString();
        }
    }

    // Runs the program directly unless the tests run as root. Under setpriv the supplementary
    // groups are dropped too, since access through one of root's groups would blur the result.
    Outcome runAsUser(QStringList arguments) const
    {
        if (::geteuid() != 0)
            return runProgram(kProgram, arguments);
        return runProgram(
            "setpriv",
            QStringList{"--reuid=65534", "--regid=65534", "--clear-groups", kProgram} + arguments);
    }
    Outcome runAsUser(const QString& store, QStringList arguments) const
    {
        return runAsUser(arguments << "--store" << store);
    }
};

TEST_F(OtherUserTest, AReadOnlyStoreIsRefusedAndUsableOnceItsModeIsMended)
{
    QString store = path("qmgr.db");
    // Defined by the same user that is refused later, so the store belongs to that user and the
    // owner bits decide.
    ASSERT_EQ(runAsUser(store, {"define", "Q"}).exitCode, 0);
    ASSERT_EQ(runAsUser(store, {"put", "Q", "kept"}).exitCode, 0);

    ASSERT_TRUE(QFile::setPermissions(store, QFile::ReadOwner | QFile::ReadGroup |
                                                 QFile::ReadOther)); // 0444
    // The second attempt must give the same error as the first: a refused open that left a side
    // file behind could change the cause.
    for (int attempt = 0; attempt < 2; ++attempt) {
        Outcome refused = runAsUser(store, {"get", "Q"});
        EXPECT_EQ(refused.exitCode, 1);
        EXPECT_EQ(refused.err,
                  notAvailable("get Q") + "the store " + store.toUtf8() + " is read-only\n");
    }
    for (const char* suffix : {"-wal", "-shm"})
        EXPECT_FALSE(QFile::exists(store + suffix)) << suffix;

    // Giving the owner write access back is all the mending done; the message put before must then
    // come out.
    ASSERT_TRUE(QFile::setPermissions(store, QFile::ReadOwner | QFile::WriteOwner)); // 0600
    Outcome mended = runAsUser(store, {"get", "Q"});
    EXPECT_EQ(mended.exitCode, 0) << mended.err.toStdString();
    EXPECT_EQ(mended.out, "kept\n");
}

// As an earlier version's read-only open left it.
TEST_F(OtherUserTest, ASideFileLeftReadOnlyIsNamed)
{
    QString store = path("qmgr.db");
    ASSERT_EQ(runAsUser(store, {"define", "Q"}).exitCode, 0);
    // An empty file in place of the side file, made read-only while the store itself stays
    // writable, so the error has to name the side file.
    writeFile(store + "-shm", {});
    ASSERT_TRUE(QFile::setPermissions(store + "-shm", QFile::ReadOwner | QFile::ReadGroup |
                                                          QFile::ReadOther)); // 0444
    Outcome refused = runAsUser(store, {"list"});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_EQ(refused.err, notAvailable("list") + "the side file " + store.toUtf8() +
                               "-shm of the store is read-only\n");
}

TEST_F(OtherUserTest, AStoreInAReadOnlyFolderIsRefused)
{
    QString folder = path("closed");
    QString store = folder + "/qmgr.db";
    ASSERT_TRUE(QDir().mkpath(folder));
    // Under root the folder belongs to root, and uid 65534 falls under the bits for others;
    // otherwise the owner bits apply. Both allow reading and entering but no writing, so the new
    // store cannot be created.
    ASSERT_TRUE(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner |
                                                  QFile::ReadOther | QFile::ExeOther)); // 0505
    Outcome refused = runAsUser(store, {"define", "Q"});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_EQ(refused.err, notAvailable("define Q") + "the folder of the store " + store.toUtf8() +
                               " is read-only\n");
    EXPECT_TRUE(QDir(folder).isEmpty());
}

// Files that another user (uid 65534, by setpriv) planted at the store's lock file in a folder
// that both may write, as /tmp is: the store is refused, and they keep their mode and bytes.
struct PlantedCase {
    const char* name;
    const char* plant; // a shell command, run as the other user in the folder
    const char* kept;  // the file whose mode and bytes the other user cares for
    // The end of the error message, right after the name of the lock file.
    const char* cause;
};

// The planted name must be the test's store name, qmgr.db, plus "-input-locks". For the link, the
// file to protect is its target, which a program following the link would write to. Both commands
// end with mode 644 and the same text, which the test compares.
const PlantedCase kPlanted[] = {
    {"SymbolicLink",
     "printf 'the other bytes' > target && chmod 644 target && ln -s target qmgr.db-input-locks",
     "target", "is a symbolic link"},
    {"AnotherUsersFile",
     "printf 'the other bytes' > qmgr.db-input-locks && chmod 644 "
     "qmgr.db-input-locks",
     "qmgr.db-input-locks", "belongs to another user"},
};

class PlantedFileTest : public StoreProblemTest, public ::testing::WithParamInterface<PlantedCase> {
public:
    // Planting files as one user and opening the store as another takes root. Mode 01777 lets both
    // create files in the folder, with the sticky bit as on /tmp. The harmless command "true"
    // tries out setpriv and entering the folder first.
    void SetUp() override
    {
        StoreProblemTest::SetUp();
        if (::geteuid() != 0)
            GTEST_SKIP() << "only root can act as another user here";
        ASSERT_EQ(::chmod(m_dir.path().toUtf8().constData(), 01777), 0);
        if (asOtherUser("true").exitCode != 0)
            GTEST_SKIP() << "setpriv cannot run a command as uid 65534 here";
    }

    // Changes into the test's folder first, so commands can use bare file names. The path stands
    // in single quotes and must not contain one itself. If the cd fails, the command is not run
    // and the exit code is not 0.
    Outcome asOtherUser(const QString& command) const
    {
        return runProgram("setpriv", {"--reuid=65534", "--regid=65534", "--clear-groups", "sh",
                                      "-c", "cd '" + m_dir.path() + "' && " + command});
    }
};

TEST_P(PlantedFileTest, TheStoreIsRefusedAndTheFileLeftAsItIs)
{
    const PlantedCase& planted = GetParam();
    // Planted before the store exists, so the define meets the file on its first open.
    ASSERT_EQ(asOtherUser(planted.plant).exitCode, 0);
    const QString store = path("qmgr.db");
    Outcome refused = run(store, {"define", "Q"});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_EQ(refused.err, notAvailable("define Q") + "the store " + store.toUtf8() +
                               " cannot be opened: its lock file " + store.toUtf8() +
                               "-input-locks " + planted.cause + "\n");
    // Mode 0644 as Qt reports it: the User flags stand for the current user, here root, who may
    // read and write.
    QFile kept(path(planted.kept));
    EXPECT_EQ(kept.permissions(), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser |
                                      QFile::WriteUser | QFile::ReadGroup | QFile::ReadOther);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), "the other bytes");
    for (const char* suffix : {"-wal", "-shm"})
        EXPECT_FALSE(QFile::exists(store + suffix)) << suffix;
}

INSTANTIATE_TEST_SUITE_P(Files, PlantedFileTest, ::testing::ValuesIn(kPlanted),
                         [](const auto& test) { return std::string(test.param.name); });

// A file system that is full: a small tmpfs, which only root can mount.
TEST_F(StoreProblemTest, AStoreOnAFullFileSystemSaysSo)
{
    QString mount = path("full");
    ASSERT_TRUE(QDir().mkpath(mount));
    // The mount is tried only as root, because the first condition ends the test of the second.
    // Either failure skips the test.
    if (::geteuid() != 0 ||
        runProgram("mount", {"-t", "tmpfs", "-o", "size=256k", "tmpfs", mount}).exitCode != 0)
        GTEST_SKIP() << "a small tmpfs cannot be mounted here (not root, or not allowed)";
    // Unmounts when the test body is left by whatever return, a failed assertion included. This
    // comes before the fixture removes the temporary folder that holds the mount point.
    struct Unmount {
        QString at;
        ~Unmount() { runProgram("umount", {at}); }
    } unmount{mount};
    QString store = mount + "/qmgr.db";
    EXPECT_EQ(run(store, {"define", "Q"}).exitCode, 0);
    EXPECT_EQ(run(store, {"put", "Q", "kept"}).exitCode, 0);
    // The filler is as large as the whole file system, 262144 bytes, and the store already takes
    // part of it, so the write cannot fit and uses up what is left. writeFile does not check how
    // much was written.
    writeFile(mount + "/filler", QByteArray(256 * 1024, 'f'));

    // Even list, which changes no message, is refused while there is no space.
    Outcome refused = run(store, {"list"});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_EQ(refused.err, notAvailable("list") + "no space left on device for the store " +
                               store.toUtf8() + "\n");

    // Freeing the space is the whole repair; the message put before the file system filled up must
    // still be there.
    QFile::remove(mount + "/filler");
    Outcome after = run(store, {"get", "Q"});
    EXPECT_EQ(after.out, "kept\n") << after.err.toStdString();
}
#endif

} // namespace
