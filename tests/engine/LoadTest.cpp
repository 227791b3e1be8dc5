// SPDX-License-Identifier: Apache-2.0
#include "RelayFixture.h"

#include "engine/ClearSchedule.h"
#include "engine/HostText.h"
#include "files/SettingsFile.h"

#include <QDir>

using engine::Display;
using engine::Field;

namespace {

files::SettingsFile settingsFile(const char* name)
{
    return files::SettingsFile::read(QDir(TWINFEED_TEST_DATA).filePath(QString::fromLatin1(name)));
}

} // namespace

struct LoadCase {
    const char* file;
    QByteArray source, target1, target2;
    bool running;
};

void PrintTo(const LoadCase& c, std::ostream* os)
{
    *os << c.file;
}

// The window's load with the queues that the settings fixtures name defined.
class LoadTest : public RelayFixture, public ::testing::WithParamInterface<LoadCase> {
protected:
    void SetUp() override
    {
        for (const char* queue : {"SRC.Q", "TGT1.Q", "TGT2.Q"})
            ASSERT_EQ(admin().defineQueue(queue), mq::MQRC_NONE);
        // Texts that the load must replace, so that a kept one shows.
        for (Field field : {Field::SourceQueue, Field::Target1Queue, Field::Target2Queue})
            panel.setField(field, QStringLiteral("TYPED"));
    }
    QByteArray field(Field field) const { return engine::toHostBytes(panel.field(field)); }
};

TEST_P(LoadTest, FillsTheQueueNamesAndStartsOnlyWhenAsked)
{
    const LoadCase& c = GetParam();
    relay.load(settingsFile(c.file));

    EXPECT_EQ(field(Field::SourceQueue), c.source);
    EXPECT_EQ(field(Field::Target1Queue), c.target1);
    EXPECT_EQ(field(Field::Target2Queue), c.target2);
    EXPECT_TRUE(relay.clearSchedule().isArmed());
    EXPECT_EQ(logBytes().startsWith("START EXECUTION with logging "), c.running);
    if (c.running) {
        expectRunning(200);
    } else {
        expectIdle();
        EXPECT_EQ(relay.state().GetMode, engine::RelayState::kRemove);
    }
}

INSTANTIATE_TEST_SUITE_P(
    SettingsFixtures, LoadTest,
    ::testing::Values(LoadCase{"settings_crlf.ini", "SRC.Q", "TGT1.Q", "TGT2.Q", false},
                      LoadCase{"settings_cr.ini", "SRC.Q", "TGT1.Q", "TGT2.Q", true},
                      LoadCase{"settings_lf.ini", "SRC.Q", "TGT1.Q", "TGT2.Q", true},
                      LoadCase{"settings_avto_blanks.ini", "SRC.Q", "TGT1.Q", "TGT2.Q", true},
                      LoadCase{"settings_avto_lower.ini", "SRC.Q", "TGT1.Q", "TGT2.Q", false},
                      LoadCase{"settings_empty_fourth.ini", "SRC.Q", "TGT1.Q", "TGT2.Q", false},
                      LoadCase{"settings_high_bytes.ini", "Q.\xe9\xff", "TGT1.Q", "", false},
                      // No fourth line: the three names, waiting for Start.
                      LoadCase{"settings_three_lines.ini", "SRC.Q", "TGT1.Q", "TGT2.Q", false}));

// A file that was found and cannot be used gives the defaults, never an auto start, and the state
// line says which file and why; no file at all gives the defaults without a word.
TEST_F(RelayFixture, ASettingsFileThatCannotBeUsedIsSaidInTheStateLine)
{
    const QString missing = QDir(TWINFEED_TEST_DATA).filePath("settings_missing.ini");
    const files::SettingsFile unreadable = settingsFile("settings_missing.ini");
    ASSERT_FALSE(unreadable.settings);
    relay.load(unreadable);
    EXPECT_EQ(panel.field(Field::SourceQueue), "TEMP");
    EXPECT_EQ(panel.field(Field::Target1Queue), "TEMP_TAGET1");
    EXPECT_EQ(panel.field(Field::Target2Queue), "TEMP_TAGET2");
    EXPECT_EQ(panel.text(Display::StateLine), stamped("Settings bad ") + " the settings file " +
                                                  missing + " is not used: " + unreadable.problem);
    expectIdle();
}

TEST_F(RelayFixture, WithoutASettingsFileTheDefaultsAreTakenSilently)
{
    relay.load(files::SettingsFile{});
    EXPECT_EQ(panel.field(Field::SourceQueue), "TEMP");
    EXPECT_EQ(panel.text(Display::StateLine), "");
    expectIdle();
}

// An auto start that fails leaves the window idle with Start enabled; the load itself goes on.
TEST_F(RelayFixture, AFailingAutoStartEndsIdle)
{
    // The blanks stay in the source name, so the auto start finds no such queue.
    relay.load(settingsFile("settings_blanks_kept.ini"));
    EXPECT_EQ(panel.field(Field::SourceQueue), "  SRC Q  ");
    EXPECT_EQ(panel.field(Field::Target1Queue), " TGT1.Q");
    EXPECT_EQ(panel.field(Field::Target2Queue), "TGT2.Q\t ");
    ASSERT_EQ(panel.hints().size(), 1u);
    expectIdle();
}

TEST_F(RelayFixture, AnAutoStartWithABadIntervalEndsIdleAndSaysWhy)
{
    for (const char* queue : {"SRC.Q", "TGT1.Q", "TGT2.Q"})
        ASSERT_EQ(admin().defineQueue(queue), mq::MQRC_NONE);
    panel.setField(Field::MonitoringInterval, QStringLiteral("fast"));
    relay.load(settingsFile("settings_avto_blanks.ini"));
    EXPECT_EQ(panel.text(Display::AlertLine), stamped("Monitoring interval bad "));
    expectIdle();
}
