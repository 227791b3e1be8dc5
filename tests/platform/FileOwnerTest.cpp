// SPDX-License-Identifier: Apache-2.0
#include "platform/FileOwner.h"

#include "ScratchFolder.h"

#include <gtest/gtest.h>

#include <fstream>

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

using platform::otherUsersFile;

namespace {

TEST(FileOwner, ThisUsersFileAndAMissingOneAreFree)
{
    ScratchFolder folder;
    const std::string path = folder.file("twinfeed.log");
    EXPECT_EQ(otherUsersFile(path), "");
    std::ofstream(path) << "this user's";
    EXPECT_EQ(otherUsersFile(path), "");
}

#ifndef _WIN32

// Nobody's: another user than the one that runs the tests.
constexpr uid_t kOther = 65534;

TEST(FileOwner, AnotherUsersRegularFileIsNotFree)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only the superuser can give a file to another user";
    ScratchFolder folder;
    const std::string path = folder.file("twinfeed.log");
    std::ofstream(path) << "theirs";
    ::chmod(path.c_str(), 0666);
    ASSERT_EQ(::chown(path.c_str(), kOther, gid_t(-1)), 0);
    EXPECT_EQ(otherUsersFile(path), path + " belongs to user nobody (65534), not to user root (0)");

    // Through a link of this user's: the file it leads to counts.
    const std::string link = folder.file("link.log");
    ASSERT_EQ(::symlink(path.c_str(), link.c_str()), 0);
    EXPECT_NE(otherUsersFile(link), "");

    // A device or a pipe is nobody's log: /dev/null, a fifo that another user made.
    const std::string fifo = folder.file("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0666), 0);
    ASSERT_EQ(::chown(fifo.c_str(), kOther, gid_t(-1)), 0);
    EXPECT_EQ(otherUsersFile(fifo), "");
}

#endif

} // namespace
