// SPDX-License-Identifier: Apache-2.0
// One QApplication for the whole test program, made before the first test and ended after the
// last.

#include <QApplication>
#include <QFont>

#include <gtest/gtest.h>

#include <memory>

namespace {

class QtApplication final : public ::testing::Environment {
public:
    void SetUp() override
    {
        m_application = std::make_unique<QApplication>(m_argc, m_argv);
        // Where Arial is missing (Qt's offscreen platform on Windows reads only the fonts of
        // QT_QPA_FONTDIR), its metric-compatible Liberation Sans, as fontconfig has it on Linux.
        QFont::insertSubstitution("Arial", "Liberation Sans");
    }
    void TearDown() override { m_application.reset(); }

private:
    int m_argc = 1;
    char m_name[9] = "ui_tests";
    char* m_argv[2] = {m_name, nullptr};
    std::unique_ptr<QApplication> m_application;
};

[[maybe_unused]] ::testing::Environment* const g_application =
    ::testing::AddGlobalTestEnvironment(new QtApplication);

} // namespace
