// SPDX-License-Identifier: Apache-2.0
#include "files/DefaultPaths.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// Windows has fixed default paths; elsewhere they follow the environment and make folders.
#ifdef _WIN32

TEST(DefaultPaths, AreTheFixedWindowsPaths)
{
    EXPECT_EQ(files::defaultLogPath(), "c:\\TMP\\twinfeed.log");
    EXPECT_EQ(files::defaultLogCopyPath(), "c:\\TMP\\twinfeed_old.log");
}

#else

namespace fs = std::filesystem;

// Only the permission bits are compared, so the mask drops everything else. A missing path cannot
// pass for an owner-only folder: its status carries perms::unknown, 0xFFFF, which masks to 07777
// and not to 0700.
fs::perms permissions(const QString& path)
{
    return fs::status(path.toStdString()).permissions() & fs::perms::mask;
}

// Each test sets its own XDG_STATE_HOME and HOME inside a temporary folder.
class DefaultPathsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The home folder is only named here, not created, so code that falls back to it has to
        // make the whole chain of folders itself.
        qputenv("HOME", m_root.filePath("home").toLocal8Bit());
        qunsetenv("XDG_STATE_HOME");
    }
    void TearDown() override
    {
        qputenv("HOME", m_home);
        qputenv("XDG_STATE_HOME", m_stateHome);
        // A null array means the variable was not set at all, which differs from set but empty.
        // The qputenv above leaves it set in both cases, so it has to be removed again.
        if (m_stateHome.isNull())
            qunsetenv("XDG_STATE_HOME");
    }

    // These initialisers run when the fixture is constructed, before SetUp changes the
    // environment, so they hold the values the process started with.
    QByteArray m_home = qgetenv("HOME");
    QByteArray m_stateHome = qgetenv("XDG_STATE_HOME");
    QTemporaryDir m_root;
};

TEST_F(DefaultPathsTest, LiveInTheStateHomeInAnOwnerOnlyFolder)
{
    const QString folder = m_root.filePath("state/twinfeed");
    qputenv("XDG_STATE_HOME", m_root.filePath("state").toLocal8Bit());
    // Neither state nor twinfeed exists yet: asking for the path is what creates them, and the
    // checks below rely on this call.
    EXPECT_EQ(files::defaultLogPath(), folder + "/twinfeed.log");
    EXPECT_EQ(files::defaultLogCopyPath(), folder + "/twinfeed_old.log");
    ASSERT_TRUE(QFileInfo(folder).isDir());
    EXPECT_EQ(permissions(folder), fs::perms::owner_all);
}

TEST_F(DefaultPathsTest, FallBackToLocalStateUnderHome)
{
    const QString folder = m_root.filePath("home/.local/state/twinfeed");
    EXPECT_EQ(files::defaultLogPath(), folder + "/twinfeed.log");
    EXPECT_EQ(files::defaultLogCopyPath(), folder + "/twinfeed_old.log");
    EXPECT_EQ(permissions(folder), fs::perms::owner_all);
    // The folders above it that this made are the user's own too.
    EXPECT_EQ(permissions(m_root.filePath("home/.local/state")), fs::perms::owner_all);
    EXPECT_EQ(permissions(m_root.filePath("home/.local")), fs::perms::owner_all);

    // A relative state home is no state home.
    qputenv("XDG_STATE_HOME", "relative/state");
    // Had the relative value been accepted, the path would depend on the current folder. The
    // answer must be the same fallback as above.
    EXPECT_EQ(files::defaultLogPath(), folder + "/twinfeed.log");
}

TEST_F(DefaultPathsTest, AnExistingFolderKeepsItsPermissions)
{
    const QString folder = m_root.filePath("state/twinfeed");
    ASSERT_TRUE(QDir().mkpath(folder));
    // The mode is 0750, set explicitly so that the umask has no say in it. It differs from the
    // 0700 of a newly made folder, so tightening it would show.
    fs::permissions(folder.toStdString(),
                    fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
    qputenv("XDG_STATE_HOME", m_root.filePath("state").toLocal8Bit());
    EXPECT_EQ(files::defaultLogPath(), folder + "/twinfeed.log");
    EXPECT_EQ(permissions(folder),
              fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
}

#endif

} // namespace
