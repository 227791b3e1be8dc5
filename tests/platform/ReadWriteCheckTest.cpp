// SPDX-License-Identifier: Apache-2.0
#include "platform/ReadWriteCheck.h"

#include "ScratchFolder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>

using platform::checkReadWrite;
using platform::IfMissing;

// Each system's own refusals come back as the C library's error numbers, which is what lets the
// store describe them alike everywhere.
TEST(ReadWriteCheck, SaysWhatTheOpenFound)
{
    ScratchFolder folder;
    const std::string existing = folder.file("existing");
    std::ofstream(existing, std::ios::binary) << "bytes";
    const std::string subfolder = folder.file("folder");
    std::filesystem::create_directory(subfolder);

    EXPECT_EQ(checkReadWrite(existing, IfMissing::Fail).error, 0);
    EXPECT_TRUE(checkReadWrite(existing, IfMissing::Fail).regular);
    EXPECT_EQ(checkReadWrite(folder.file("missing"), IfMissing::Fail).error, ENOENT);
    EXPECT_FALSE(std::filesystem::exists(folder.file("missing")));
    EXPECT_EQ(checkReadWrite(subfolder, IfMissing::Create).error, EISDIR);
    EXPECT_EQ(checkReadWrite(folder.file("no/such/folder/file"), IfMissing::Create).error, ENOENT);
}

TEST(ReadWriteCheck, MakesAMissingFileOwnerReadWrite)
{
    ScratchFolder folder;
    const std::string path = folder.file("made");
    const platform::ReadWriteCheck made = checkReadWrite(path, IfMissing::Create);
    EXPECT_EQ(made.error, 0);
    EXPECT_TRUE(made.regular);
    EXPECT_EQ(made.mode, 0600u);
    EXPECT_TRUE(std::filesystem::is_regular_file(path));
}

#ifndef _WIN32 // POSIX only: symbolic links that any user makes, and permission bits

// A link planted where a file is to be made, or checked, is not followed.
TEST(ReadWriteCheck, FollowsNoSymbolicLinkToMakeOrCheckAFile)
{
    ScratchFolder folder;
    const std::string target = folder.file("target");
    std::ofstream(target, std::ios::binary) << "bytes";
    const std::string toFile = folder.file("to-file");
    const std::string toNothing = folder.file("to-nothing");
    std::filesystem::create_symlink(target, toFile);
    std::filesystem::create_symlink(folder.file("nothing"), toNothing);

    EXPECT_EQ(checkReadWrite(toFile, IfMissing::Fail).error, ELOOP);
    EXPECT_EQ(checkReadWrite(toNothing, IfMissing::Fail).error, ELOOP);
    EXPECT_EQ(checkReadWrite(toNothing, IfMissing::Create).error, ELOOP);
    EXPECT_FALSE(std::filesystem::exists(folder.file("nothing")));
    EXPECT_EQ(checkReadWrite(toFile, IfMissing::Create).error, 0); // a store the path leads to
}

TEST(ReadWriteCheck, AFileWithoutWriteRightIsRefused)
{
    ScratchFolder folder;
    const std::string path = folder.file("read-only");
    std::ofstream(path, std::ios::binary) << "bytes";
    std::filesystem::permissions(path, std::filesystem::perms::owner_read,
                                 std::filesystem::perm_options::replace);
    if (checkReadWrite(path, IfMissing::Fail).error == 0)
        GTEST_SKIP() << "this user (root) writes to any file";
    EXPECT_EQ(checkReadWrite(path, IfMissing::Fail).error, EACCES);
}
#endif
