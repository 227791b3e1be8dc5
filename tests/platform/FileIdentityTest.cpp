// SPDX-License-Identifier: Apache-2.0
#include "platform/FileIdentity.h"

#include "ScratchFolder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>

using platform::FileIdentity;

namespace {

void writeFile(const std::string& path, const char* text)
{
    std::ofstream(path, std::ios::binary) << text;
}

// The file at path, open for reading while the object lives.
std::unique_ptr<std::FILE, int (*)(std::FILE*)> openFile(const std::string& path)
{
    return {std::fopen(path.c_str(), "rb"), &std::fclose};
}

#ifdef _WIN32

// A file open there cannot be deleted or replaced: no identity is needed, none is given.
TEST(FileIdentity, IsNoneOnWindows)
{
    ScratchFolder folder;
    const std::string path = folder.file("file");
    writeFile(path, "bytes");
    auto file = openFile(path);
    ASSERT_TRUE(file);
    EXPECT_EQ(FileIdentity::ofPath(path.c_str()), std::nullopt);
    EXPECT_EQ(FileIdentity::ofDescriptor(fileno(file.get())), std::nullopt);
}

#else

TEST(FileIdentity, IsTheSameByPathAndByDescriptor)
{
    ScratchFolder folder;
    const std::string path = folder.file("file");
    writeFile(path, "bytes");
    auto file = openFile(path);
    ASSERT_TRUE(file);
    const std::optional<FileIdentity> byPath = FileIdentity::ofPath(path.c_str());
    ASSERT_TRUE(byPath.has_value());
    EXPECT_EQ(FileIdentity::ofDescriptor(fileno(file.get())), byPath);
    EXPECT_EQ(FileIdentity::ofPath(path.c_str()), byPath);
}

// The open file keeps its inode, so the file put in its place cannot take it.
TEST(FileIdentity, DiffersOnceAnotherFileReplacesTheOpenOne)
{
    ScratchFolder folder;
    const std::string path = folder.file("file");
    const std::string other = folder.file("other");
    writeFile(path, "old");
    writeFile(other, "new");
    auto file = openFile(path);
    ASSERT_TRUE(file);
    std::filesystem::rename(other, path);
    const std::optional<FileIdentity> opened = FileIdentity::ofDescriptor(fileno(file.get()));
    const std::optional<FileIdentity> atPath = FileIdentity::ofPath(path.c_str());
    ASSERT_TRUE(opened.has_value());
    ASSERT_TRUE(atPath.has_value());
    EXPECT_NE(atPath, opened);
}

TEST(FileIdentity, IsNoneForAMissingFile)
{
    ScratchFolder folder;
    EXPECT_EQ(FileIdentity::ofPath(folder.file("missing").c_str()), std::nullopt);
}

#endif

} // namespace
