// SPDX-License-Identifier: Apache-2.0
#include "platform/FollowedPath.h"

#include "ScratchFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <utility>

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;
using platform::followLinks;

namespace {

#ifdef _WIN32

TEST(FollowedPath, IsThePathAsItIsOnWindows)
{
    ScratchFolder folder;
    const fs::path path = folder.file("twinfeed.log");
    EXPECT_EQ(followLinks(path).file, fs::absolute(path));
    EXPECT_EQ(followLinks(path).refusal, "");
}

#else

// Another user than the one that runs the tests: nobody's.
constexpr uid_t kOther = 65534;

// Where the links of a case are: a folder as /tmp is (everyone may write to it, with the sticky
// bit) unless the case says otherwise, beside a folder of this user's with the file.
struct Folders {
    explicit Folders(mode_t sharedMode = 01777, uid_t sharedOwner = ::geteuid())
        : shared(scratch.file("shared")), own(scratch.file("own"))
    {
        fs::create_directory(shared);
        fs::create_directory(own);
        ::chmod(shared.c_str(), sharedMode);
        EXPECT_EQ(::chown(shared.c_str(), sharedOwner, gid_t(-1)), 0);
        std::ofstream(own / "target") << "this user's";
    }
    // A link at path to text, made by the user.
    static void link(const fs::path& path, const fs::path& text, uid_t owner)
    {
        fs::create_symlink(text, path);
        EXPECT_EQ(::lchown(path.c_str(), owner, gid_t(-1)), 0);
    }

    ScratchFolder scratch;
    fs::path shared;
    fs::path own;
};

bool runAsRoot()
{
    return ::geteuid() == 0;
}

TEST(FollowedPath, APathWithoutLinksIsItselfMadeAbsolute)
{
    Folders folders;
    const fs::path missing = folders.own / "sub" / ".." / "missing.log";
    EXPECT_EQ(followLinks(missing).file, folders.own / "missing.log");
    const fs::path here = fs::current_path();
    fs::current_path(folders.own);
    EXPECT_EQ(followLinks("target").file, folders.own / "target");
    fs::current_path(here);
}

// Relative and absolute texts, chains of links, links to folders and ".." after a link.
TEST(FollowedPath, ThisUsersLinksLeadToTheFileThemselves)
{
    Folders folders;
    const uid_t me = ::geteuid();
    Folders::link(folders.shared / "absolute", folders.own / "target", me);
    Folders::link(folders.shared / "relative", "../own/target", me);
    Folders::link(folders.shared / "chain", "relative", me);
    Folders::link(folders.shared / "folder", folders.own, me);
    Folders::link(folders.own / "dangling", "made-later.log", me);
    for (const char* name : {"absolute", "relative", "chain", "folder/target",
                             "folder/../own/target", "folder/./target"}) {
        const platform::FollowedPath followed = followLinks(folders.shared / name);
        EXPECT_EQ(followed.file, folders.own / "target") << name;
        EXPECT_EQ(followed.refusal, "") << name;
    }
    // A file to make: where the link's text says.
    EXPECT_EQ(followLinks(folders.own / "dangling").file, folders.own / "made-later.log");
}

struct LinkCase {
    const char* name;
    mode_t sharedMode;
    uid_t sharedOwner; // 0: this process's user
    bool followed;
};

class OtherUsersLink : public ::testing::TestWithParam<LinkCase> {};

// The rule of fs.protected_symlinks, for a link that another user made, at the end of the path and
// on the way.
TEST_P(OtherUsersLink, IsFollowedOnlyWhereLinuxWouldFollowIt)
{
    if (!runAsRoot())
        GTEST_SKIP() << "only the superuser can give a link to another user";
    const LinkCase& c = GetParam();
    Folders folders(c.sharedMode, c.sharedOwner ? c.sharedOwner : ::geteuid());
    Folders::link(folders.shared / "planted.log", folders.own / "target", kOther);
    Folders::link(folders.shared / "planted", folders.own, kOther);

    // Each path, and the link that it meets.
    const std::pair<fs::path, fs::path> paths[] = {
        {folders.shared / "planted.log", folders.shared / "planted.log"},
        {folders.shared / "planted" / "target", folders.shared / "planted"}};
    for (const auto& [path, link] : paths) {
        const platform::FollowedPath followed = followLinks(path);
        if (c.followed) {
            EXPECT_EQ(followed.file, folders.own / "target") << path;
            EXPECT_EQ(followed.refusal, "") << path;
        } else {
            EXPECT_EQ(followed.file, fs::path()) << path;
            EXPECT_EQ(followed.refusal, "the link " + link.string() +
                                            " belongs to user nobody (65534), in " +
                                            folders.shared.string() +
                                            ", which everyone may write to, has the sticky bit "
                                            "and belongs to user root (0): not followed")
                << path;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Folders, OtherUsersLink,
                         ::testing::Values(LinkCase{"SharedAsTmp", 01777, 0, false},
                                           LinkCase{"SharedOfTheLinksOwner", 01777, kOther, true},
                                           LinkCase{"WritableByAllWithoutStickyBit", 0777, 0, true},
                                           LinkCase{"StickyNotWritableByAll", 01775, 0, true}),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

// /proc/self/fd/N leads to the open file whatever it is (a pipe has no path): the system follows
// such a link, as the path names it.
TEST(FollowedPath, ALinkThatItsTextDoesNotNameIsLeftToTheSystem)
{
    int pipe[2];
    ASSERT_EQ(::pipe(pipe), 0);
    const fs::path link = "/proc/self/fd/" + std::to_string(pipe[1]);
    if (::access(link.c_str(), F_OK) != 0)
        GTEST_SKIP() << "no /proc here";
    const platform::FollowedPath followed = followLinks(link);
    EXPECT_EQ(followed.refusal, "");
    EXPECT_EQ(followed.file.filename(), std::to_string(pipe[1]));
    ::close(pipe[0]);
    ::close(pipe[1]);
}

TEST(FollowedPath, ALoopOfLinksIsRefused)
{
    Folders folders;
    Folders::link(folders.own / "one", "two", ::geteuid());
    Folders::link(folders.own / "two", "one", ::geteuid());
    const platform::FollowedPath followed = followLinks(folders.own / "one");
    EXPECT_EQ(followed.file, fs::path());
    EXPECT_EQ(followed.refusal, "too many links in " + (folders.own / "one").string());
}

#endif

} // namespace
