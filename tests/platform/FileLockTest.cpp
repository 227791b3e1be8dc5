#include "platform/FileLock.h"
#include "platform/SharedCounter.h"

#include "ScratchFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>

#ifndef _WIN32
#include <sys/stat.h>
#endif

using namespace platform;

namespace {

// Descriptors of one file, closed with the object.
class LockFileTest : public testing::Test {
protected:
    ~LockFileTest() override
    {
        for (LockDescriptor descriptor : m_open)
            closeLockFile(descriptor);
    }

    LockDescriptor open()
    {
        std::error_code error;
        const LockDescriptor descriptor = openLockFile(m_path, 0600, error);
        EXPECT_FALSE(error) << error.message();
        EXPECT_NE(descriptor, kNoLockDescriptor);
        if (descriptor != kNoLockDescriptor)
            m_open.push_back(descriptor);
        return descriptor;
    }

    ScratchFolder m_folder;
    std::string m_path = m_folder.file("locks");
    std::vector<LockDescriptor> m_open;
};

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
    std::error_code error;
    const LockDescriptor closed = openLockFile(m_path, 0600, error);
    ASSERT_NE(closed, kNoLockDescriptor) << error.message();
    const LockDescriptor other = open();
    ASSERT_TRUE(lockByte(closed, 0, LockMode::Exclusive));
    EXPECT_FALSE(lockByte(other, 0, LockMode::Exclusive));
    closeLockFile(closed);
    EXPECT_TRUE(lockByte(other, 0, LockMode::Exclusive));
}

TEST_F(LockFileTest, AFileThatCannotBeMadeGivesNoDescriptorAndTheReason)
{
    std::error_code error;
    EXPECT_EQ(openLockFile(m_folder.file("missing/locks"), 0600, error), kNoLockDescriptor);
    EXPECT_TRUE(error);
}

#ifdef _WIN32

TEST_F(LockFileTest, NoCounterIsSharedOnWindows)
{
    EXPECT_EQ(mapSharedCounter(open()), nullptr);
}

#else

// POSIX only: Windows has no file modes, and shares no counter.

TEST_F(LockFileTest, IsMadeWithItsModeWhateverTheUmask)
{
    const mode_t previous = ::umask(077);
    open();
    ::umask(previous);
    EXPECT_EQ(std::filesystem::status(m_path).permissions(),
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    std::error_code error;
    closeLockFile(openLockFile(m_folder.file("grouped"), 0640, error));
    EXPECT_EQ(std::filesystem::status(m_folder.file("grouped")).permissions(),
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                  std::filesystem::perms::group_read);
}

TEST_F(LockFileTest, TheCounterIsSharedByEveryMappingAndKeptInTheFile)
{
    const LockDescriptor first = open();
    const LockDescriptor second = open();
    std::uint64_t* counter = mapSharedCounter(first);
    ASSERT_NE(counter, nullptr);
    EXPECT_EQ(std::filesystem::file_size(m_path), sizeof *counter);
    std::atomic_ref<std::uint64_t>(*counter).store(7);
    unmapSharedCounter(counter);

    std::uint64_t* kept = mapSharedCounter(second);
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(std::atomic_ref<std::uint64_t>(*kept).load(), 7u) << "mapping again keeps the count";
    std::uint64_t* other = mapSharedCounter(first);
    ASSERT_NE(other, nullptr);
    std::atomic_ref<std::uint64_t>(*other).store(8);
    EXPECT_EQ(std::atomic_ref<std::uint64_t>(*kept).load(), 8u);
    unmapSharedCounter(other);
    unmapSharedCounter(kept);
}

#endif

} // namespace
