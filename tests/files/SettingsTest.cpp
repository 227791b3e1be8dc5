// SPDX-License-Identifier: Apache-2.0
#include "files/SettingsFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

QString fixture(const char* name)
{
    return QDir(TWINFEED_TEST_DATA).filePath(QString::fromLatin1(name));
}

struct ReadCase {
    const char* file;
    bool read; // false: the file gives nothing
    QByteArray source, target1, target2, startMode;
    bool autoStart;
};

void PrintTo(const ReadCase& c, std::ostream* os)
{
    *os << c.file;
}

class SettingsReadTest : public ::testing::TestWithParam<ReadCase> {};

TEST_P(SettingsReadTest, ReadsTheFirstFourLinesAsTheyStand)
{
    const ReadCase& c = GetParam();
    const files::SettingsFile file = files::SettingsFile::read(fixture(c.file));
    const std::optional<files::Settings>& settings = file.settings;
    ASSERT_EQ(settings.has_value(), c.read) << file.problem.toStdString();
    EXPECT_EQ(file.problem.isEmpty(), c.read);
    if (!c.read)
        return;
    EXPECT_EQ(settings->sourceQueue, c.source);
    EXPECT_EQ(settings->targetQueue1, c.target1);
    EXPECT_EQ(settings->targetQueue2, c.target2);
    EXPECT_EQ(settings->startMode, c.startMode);
    EXPECT_EQ(settings->autoStart(), c.autoStart);
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, SettingsReadTest,
    ::testing::Values(
        ReadCase{"settings_crlf.ini", true, "SRC.Q", "TGT1.Q", "TGT2.Q", "WAIT", false},
        ReadCase{"settings_cr.ini", true, "SRC.Q", "TGT1.Q", "TGT2.Q", "AVTO", true},
        ReadCase{"settings_lf.ini", true, "SRC.Q", "TGT1.Q", "TGT2.Q", "AVTO", true},
        ReadCase{"settings_avto_blanks.ini", true, "SRC.Q", "TGT1.Q", "TGT2.Q", "  AVTO  ", true},
        ReadCase{"settings_avto_lower.ini", true, "SRC.Q", "TGT1.Q", "TGT2.Q", "avto", false},
        // A line end after the third line followed by one more: the fourth line exists, empty.
        ReadCase{"settings_empty_fourth.ini", true, "SRC.Q", "TGT1.Q", "TGT2.Q", "", false},
        // The fourth line needs no line end of its own; blanks and tabs stay in the names.
        ReadCase{"settings_blanks_kept.ini", true, "  SRC Q  ", " TGT1.Q", "TGT2.Q\t ", "AVTO",
                 true},
        ReadCase{"settings_five_lines.ini", true, "SRC.Q", "TGT1.Q", "TGT2.Q", "AVTO", true},
        // A UTF-8 byte-order mark belongs to no line.
        ReadCase{"settings_bom.ini", true, "SRC.Q", "TGT1.Q", "TGT2.Q", "AVTO", true},
        // Only blanks are trimmed around the start mode, not a tab.
        ReadCase{"settings_avto_tab.ini", true, "SRC.Q", "TGT1.Q", "TGT2.Q", "\tAVTO", false},
        // Bytes above 127 are kept, and an empty line counts as a line.
        ReadCase{"settings_high_bytes.ini", true, "Q.\xe9\xff", "TGT1.Q", "", "WAIT", false},
        // The line end after the third line is the end of the file: three names, and no fourth
        // line waits for Start as an empty one does.
        ReadCase{"settings_three_lines.ini", true, "SRC.Q", "TGT1.Q", "TGT2.Q", "", false},
        ReadCase{"settings_missing.ini", false, {}, {}, {}, {}, false}));

TEST(SettingsRead, FilesEndingBeforeTheThirdLineCannotBeUsed)
{
    QTemporaryDir dir;
    for (const QByteArray& data :
         {QByteArray(), QByteArray("\r\n\r\n"), QByteArray("A\r\nB"), QByteArray("A\rB\n")}) {
        QFile file(dir.filePath("twinfeed.ini"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(data);
        file.close();
        const files::SettingsFile read = files::SettingsFile::read(file.fileName());
        EXPECT_FALSE(read.settings.has_value()) << data.toHex().data();
        EXPECT_EQ(read.problem, "it holds fewer than three lines: the source queue, target queue "
                                "1 and target queue 2")
            << data.toHex().data();
    }
    // Three lines, the last without its line end, and three empty ones are settings.
    for (const QByteArray& data : {QByteArray("A\r\nB\r\nC"), QByteArray("\r\n\r\n\r\n")})
        EXPECT_TRUE(files::SettingsFile::parse("twinfeed.ini", data).settings)
            << data.toHex().data();
}

TEST(SettingsRead, AFolderIsNoSettingsFile)
{
    QTemporaryDir dir;
    const files::SettingsFile read = files::SettingsFile::read(dir.path());
    EXPECT_FALSE(read.settings.has_value());
    EXPECT_EQ(read.problem, "it cannot be read: it is a folder");
}

TEST(SettingsAutoStart, OnlyAvtoBetweenBlanks)
{
    const auto autoStart = [](const char* mode) {
        return files::Settings{"S", "T1", "T2", mode}.autoStart();
    };
    EXPECT_TRUE(autoStart("AVTO"));
    EXPECT_TRUE(autoStart("   AVTO"));
    EXPECT_TRUE(autoStart("AVTO   "));
    EXPECT_FALSE(autoStart("avto"));
    EXPECT_FALSE(autoStart("Avto"));
    EXPECT_FALSE(autoStart(""));
    EXPECT_FALSE(autoStart("    "));
    EXPECT_FALSE(autoStart("AV TO"));
    EXPECT_FALSE(autoStart("AVTO X"));
    EXPECT_FALSE(autoStart("AVTOAVTO"));
    // Blanks are spaces; a tab is part of the text.
    EXPECT_FALSE(autoStart("\tAVTO"));
}

class SettingsLocateTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(QDir(m_root.path()).mkdir("current"));
        ASSERT_TRUE(QDir(m_root.path()).mkdir("program"));
    }
    void createIn(const QString& folder)
    {
        QFile file(QDir(folder).filePath("twinfeed.ini"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }

    QTemporaryDir m_root;
    QString m_current = m_root.filePath("current");
    QString m_program = m_root.filePath("program");
};

// A file that cannot be used is found all the same: it is not passed over for one further on.
TEST_F(SettingsLocateTest, TheFirstFolderHoldingTheFileWins)
{
    createIn(m_program);
    EXPECT_EQ(files::SettingsFile::find({m_current, m_program}).path, m_program + "/twinfeed.ini");
    createIn(m_current);
    const files::SettingsFile found = files::SettingsFile::find({m_current, m_program});
    EXPECT_EQ(found.path, m_current + "/twinfeed.ini");
    EXPECT_FALSE(found.settings) << "an empty file";
    EXPECT_FALSE(found.problem.isEmpty());
}

TEST_F(SettingsLocateTest, WithoutAFileNoneIsFound)
{
    const files::SettingsFile none = files::SettingsFile::find({m_current, m_program});
    EXPECT_FALSE(none.found());
    EXPECT_FALSE(none.settings);
    EXPECT_TRUE(none.problem.isEmpty());
}

} // namespace
