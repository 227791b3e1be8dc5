// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <gtest/gtest.h>

#include <filesystem>

// An empty folder of the running test's own, removed with the object.
class ScratchFolder {
public:
    ScratchFolder()
    {
        // current_test_info() is null outside a running test, so the object must be made inside a
        // test body or fixture.
        const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
        m_path = std::filesystem::path(testing::TempDir()) /
                 (std::string("platform_") + test->test_suite_name() + "_" + test->name());
        // The path is the same on each run of a test, so whatever an interrupted run left there
        // goes first.
        std::filesystem::remove_all(m_path);
        std::filesystem::create_directories(m_path);
    }
    ~ScratchFolder()
    {
        // Taking an error_code keeps a failed removal from throwing out of the destructor.
        std::error_code error;
        std::filesystem::remove_all(m_path, error);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    std::string file(const char* name) const { return (m_path / name).string(); }

private:
    std::filesystem::path m_path;
};
