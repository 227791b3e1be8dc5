// SPDX-License-Identifier: Apache-2.0
#include "platform/FileLock.h"
#include "platform/SharedCounter.h"

#include "ScratchFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>

#include <cstdio>

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

using namespace platform;

namespace {

// Descriptors of one file, closed with the object.
class LockFileTest : public testing::Test {
protected:
    // The body runs before the members are destroyed, so the descriptors are closed while m_folder
    // still exists.
    ~LockFileTest() override
    {
        for (LockDescriptor descriptor : m_open)
            closeLockFile(descriptor);
    }

    // Each call opens m_path anew, so two calls give two descriptors of one file. The fixture owns
    // the result: a test that closed it as well would close it twice. A failed open is recorded
    // without ending the test, and kNoLockDescriptor is returned.
    LockDescriptor open()
    {
        const OpenedLockFile opened = openLockFile(m_path, 0600);
        EXPECT_FALSE(opened.error) << opened.error.message();
        const LockDescriptor descriptor = opened.descriptor;
        EXPECT_NE(descriptor, kNoLockDescriptor);
        if (descriptor != kNoLockDescriptor)
            m_open.push_back(descriptor);
        return descriptor;
    }

    // Declared before m_path, whose initializer calls it: members are initialized in the order of
    // declaration.
    ScratchFolder m_folder;
    std::string m_path = m_folder.file("locks");
    std::vector<LockDescriptor> m_open;
};

// Both descriptors are in one process, so the conflict has to come from the descriptor. Locks that
// belong to the process, as classic POSIX fcntl locks do, would let the second one through.
TEST_F(LockFileTest, AnExclusiveLockConflictsWithEveryOtherDescriptorsLockOfThatByte)
{
    const LockDescriptor first = open();
    const LockDescriptor second = open();
    ASSERT_TRUE(lockByte(first, 5, LockMode::Exclusive));
    EXPECT_FALSE(lockByte(second, 5, LockMode::Shared));
    EXPECT_FALSE(lockByte(second, 5, LockMode::Exclusive));
    EXPECT_TRUE(lockByte(second, 6, LockMode::Exclusive)) << "another byte is free";
    ASSERT_TRUE(unlockByte(first, 5));
    EXPECT_TRUE(lockByte(second, 5, LockMode::Shared));
}

TEST_F(LockFileTest, SharedLocksShareTheByteAndKeepExclusiveOnesOut)
{
    const LockDescriptor first = open();
    const LockDescriptor second = open();
    const LockDescriptor third = open();
    ASSERT_TRUE(lockByte(first, 1, LockMode::Shared));
    EXPECT_TRUE(lockByte(second, 1, LockMode::Shared));
    EXPECT_FALSE(lockByte(third, 1, LockMode::Exclusive));
}

TEST_F(LockFileTest, ClosingADescriptorReleasesItsLocks)
{
    // Opened without open(), because the test closes this descriptor itself and the destructor
    // would close it again.
    const OpenedLockFile opened = openLockFile(m_path, 0600);
    const LockDescriptor closed = opened.descriptor;
    ASSERT_NE(closed, kNoLockDescriptor) << opened.error.message();
    const LockDescriptor other = open();
    ASSERT_TRUE(lockByte(closed, 0, LockMode::Exclusive));
    EXPECT_FALSE(lockByte(other, 0, LockMode::Exclusive));
    closeLockFile(closed);
    EXPECT_TRUE(lockByte(other, 0, LockMode::Exclusive));
}

TEST_F(LockFileTest, AFileThatCannotBeMadeGivesNoDescriptorAndTheReason)
{
    // The folder "missing" is not there, so the file cannot be created in it.
    const OpenedLockFile opened = openLockFile(m_folder.file("missing/locks"), 0600);
    EXPECT_EQ(opened.descriptor, kNoLockDescriptor);
    EXPECT_TRUE(opened.error);
}

TEST_F(LockFileTest, SaysWhetherTheOpenMadeTheFile)
{
    // The order matters: the first call meets a fresh folder and makes the file, the second finds
    // it.
    const OpenedLockFile made = openLockFile(m_path, 0600);
    const OpenedLockFile found = openLockFile(m_path, 0600);
    EXPECT_TRUE(made.created);
    EXPECT_FALSE(found.created);
    closeLockFile(made.descriptor);
    closeLockFile(found.descriptor);
}

#ifdef _WIN32

TEST_F(LockFileTest, NoCounterIsSharedOnWindows)
{
    EXPECT_EQ(mapSharedCounters(open(), 2), nullptr);
}

#else

// POSIX only: Windows has no file modes, and shares no counter.

TEST_F(LockFileTest, IsMadeWithItsModeWhateverTheUmask)
{
    // The umask belongs to the whole process, so it is put back before the checks. open() has no
    // fatal assertion, so the line that restores it is reached even when opening fails.
    const mode_t previous = ::umask(077);
    open();
    ::umask(previous);
    EXPECT_EQ(std::filesystem::status(m_path).permissions(),
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    closeLockFile(openLockFile(m_folder.file("grouped"), 0640).descriptor);
    EXPECT_EQ(std::filesystem::status(m_folder.file("grouped")).permissions(),
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                  std::filesystem::perms::group_read);
}

// What another user may have put at the lock file's path is refused, and keeps its mode and bytes.
struct PlantedCase {
    // Becomes the end of the test's name, so it must be unique among the cases and hold only
    // letters, digits and underscores.
    const char* name;
    // Makes the file at `path` with `target` as the file another user cares for.
    void (*plant)(const std::string& path, const std::string& target);
    LockFileRefusal refusal;
    bool needsRoot = false;
};

const PlantedCase kPlanted[] = {
    {"SymbolicLink",
     [](const std::string& path, const std::string& target) {
         std::filesystem::create_symlink(target, path);
     },
     LockFileRefusal::SymbolicLink},
    {"DanglingSymbolicLink",
     [](const std::string& path, const std::string& target) {
         // Nothing makes the file that this link names. An open that followed the link could
         // create it, which the last check of the test looks for.
         std::filesystem::create_symlink(target + ".missing", path);
     },
     LockFileRefusal::SymbolicLink},
    {"HardLink",
     [](const std::string& path, const std::string& target) {
         // The inode now has two names, target and path, and either one reaches the same bytes.
         std::filesystem::create_hard_link(target, path);
     },
     LockFileRefusal::SeveralNames},
    {"Folder", [](const std::string& path, const std::string&) { ::mkdir(path.c_str(), 0700); },
     LockFileRefusal::NotRegular},
    {"AnotherUsersFile",
     [](const std::string& path, const std::string& target) {
         // Moved, not linked, so that the file has a single name and only its owner can be the
         // reason for the refusal.
         std::filesystem::rename(target, path);
         ASSERT_EQ(::chown(path.c_str(), 65534, 65534), 0);
     },
     LockFileRefusal::OtherOwner, true},
};

class PlantedLockFileTest : public LockFileTest, public testing::WithParamInterface<PlantedCase> {};

TEST_P(PlantedLockFileTest, IsRefusedAndLeftAsItIs)
{
    const PlantedCase& planted = GetParam();
    if (planted.needsRoot && ::geteuid() != 0)
        GTEST_SKIP() << "only root can give a file to another user";
    const std::string target = m_folder.file("target");
    const std::string content = "the other user's bytes";
    {
        std::FILE* file = std::fopen(target.c_str(), "wb");
        ASSERT_NE(file, nullptr);
        std::fwrite(content.data(), 1, content.size(), file);
        std::fclose(file);
    }
    // Set explicitly, so that the umask has no say, and unlike the 0600 asked for below, so that a
    // changed mode would show.
    ASSERT_EQ(::chmod(target.c_str(), 0644), 0);
    planted.plant(m_path, target);
    // The case that renames target leaves it only at m_path; in the others it is still under its
    // own name.
    const std::string kept = std::filesystem::exists(target) ? target : m_path;

    const OpenedLockFile opened = openLockFile(m_path, 0600);
    EXPECT_EQ(opened.descriptor, kNoLockDescriptor);
    EXPECT_EQ(opened.refusal, planted.refusal);
    EXPECT_FALSE(opened.created);
    struct stat status = {};
    ASSERT_EQ(::stat(kept.c_str(), &status), 0);
    // The mask drops the file type: a regular file's 0100644 becomes 0644.
    EXPECT_EQ(status.st_mode & 07777, 0644u);
    std::FILE* file = std::fopen(kept.c_str(), "rb");
    ASSERT_NE(file, nullptr);
    // Longer than the 22 bytes of content, so that bytes added at the end would be read too and
    // fail the comparison.
    std::string read(64, '\0');
    read.resize(std::fread(read.data(), 1, read.size(), file));
    std::fclose(file);
    EXPECT_EQ(read, content);
    EXPECT_FALSE(std::filesystem::exists(target + ".missing"));
}

INSTANTIATE_TEST_SUITE_P(Files, PlantedLockFileTest, testing::ValuesIn(kPlanted),
                         [](const auto& test) { return std::string(test.param.name); });

TEST_F(LockFileTest, TheCounterIsSharedByEveryMappingAndKeptInTheFile)
{
    const LockDescriptor first = open();
    const LockDescriptor second = open();
    std::uint64_t* counter = mapSharedCounters(first, 1);
    ASSERT_NE(counter, nullptr);
    // One word of 8 bytes; mapping two words below makes it 16.
    EXPECT_EQ(std::filesystem::file_size(m_path), sizeof *counter);
    std::atomic_ref<std::uint64_t>(*counter).store(7);
    // Unmapped before the next mapping is made, so the 7 read there must have come through the
    // file.
    unmapSharedCounters(counter, 1);

    // A file of fewer words grows, keeping the count.
    std::uint64_t* kept = mapSharedCounters(second, 2);
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(std::filesystem::file_size(m_path), 2 * sizeof *counter);
    EXPECT_EQ(std::atomic_ref<std::uint64_t>(kept[0]).load(), 7u)
        << "mapping again keeps the count";
    // A second mapping while kept is still in place, through the other descriptor: the 8 stored in
    // word 1 here has to appear in kept[1].
    std::uint64_t* other = mapSharedCounters(first, 2);
    ASSERT_NE(other, nullptr);
    std::atomic_ref<std::uint64_t>(other[1]).store(8);
    EXPECT_EQ(std::atomic_ref<std::uint64_t>(kept[1]).load(), 8u);
    // Each mapping is released with the count of words it was made with.
    unmapSharedCounters(other, 2);
    unmapSharedCounters(kept, 2);
}

#endif

} // namespace
