// The clear schedule on its own: told the time of each clear tick and Stop, as the relay tells it.

#include "engine/ClearSchedule.h"

#include <QString>

#include <gtest/gtest.h>

namespace {

const QDate kDay(2026, 12, 22);
const QString kSeven = QStringLiteral("7:00");

QDateTime at(int hour, int minute, int second = 0, const QDate& day = kDay)
{
    return QDateTime(day, QTime(hour, minute, second));
}

// A clear tick at the time: whether it ran the clear.
bool tickAt(engine::ClearSchedule& schedule, const QDateTime& time,
            const QString& clearTime = kSeven)
{
    const bool due = schedule.isDue(time, clearTime);
    if (due)
        schedule.clearRuns();
    schedule.tickEnded(time, clearTime);
    return due;
}

TEST(ClearScheduleTest, ClearsAtTheFirstTickInItsMinuteAndIsArmedAgainAfterIt)
{
    engine::ClearSchedule schedule;
    EXPECT_FALSE(tickAt(schedule, at(6, 59, 59)));
    EXPECT_TRUE(tickAt(schedule, at(7, 0, 1)));
    EXPECT_FALSE(schedule.isArmed());
    EXPECT_FALSE(tickAt(schedule, at(7, 0, 59)));
    EXPECT_FALSE(schedule.isArmed());
    EXPECT_FALSE(tickAt(schedule, at(7, 1, 0)));
    EXPECT_TRUE(schedule.isArmed());
    EXPECT_TRUE(tickAt(schedule, at(7, 0, 30, kDay.addDays(1))));
}

// A clear that ran into the next minute: the tick that it belongs to ends outside the minute.
TEST(ClearScheduleTest, AClearThatEndsAfterItsMinuteArmsTheNext)
{
    engine::ClearSchedule schedule;
    ASSERT_TRUE(schedule.isDue(at(7, 0, 58), kSeven));
    schedule.clearRuns();
    schedule.tickEnded(at(7, 1, 2), kSeven);
    EXPECT_TRUE(schedule.isArmed());
    EXPECT_FALSE(schedule.isDue(at(7, 2), kSeven));
}

TEST(ClearScheduleTest, AMinutePassedBetweenTwoTicksOfARunIsCaughtUpOnce)
{
    engine::ClearSchedule schedule;
    EXPECT_FALSE(tickAt(schedule, at(6, 59)));
    EXPECT_TRUE(tickAt(schedule, at(9, 30)));
    EXPECT_FALSE(tickAt(schedule, at(9, 31)));
    // Asleep until after the next day's minute.
    EXPECT_TRUE(tickAt(schedule, at(8, 0, 0, kDay.addDays(1))));
}

// No tick of the run stands before the minute: nothing was missed.
TEST(ClearScheduleTest, ARunThatBeganAfterTheMinuteOwesNothing)
{
    engine::ClearSchedule schedule;
    EXPECT_FALSE(tickAt(schedule, at(7, 5)));
    EXPECT_FALSE(tickAt(schedule, at(8, 0)));
}

// The run passed over the minute and was stopped before a tick after it: the first tick of the
// next run that day clears, however late, and the owed clear ends with the day.
TEST(ClearScheduleTest, AMinuteThatAStoppedRunPassedOverIsOwedForTheDay)
{
    engine::ClearSchedule schedule;
    EXPECT_FALSE(tickAt(schedule, at(6, 59)));
    schedule.relayStopped(at(7, 3), kSeven);
    EXPECT_TRUE(schedule.isDue(at(23, 59), kSeven));
    EXPECT_FALSE(schedule.isDue(at(0, 0, 0, kDay.addDays(1)), kSeven));

    EXPECT_TRUE(tickAt(schedule, at(12, 0)));
    schedule.relayStopped(at(12, 1), kSeven);
    EXPECT_FALSE(tickAt(schedule, at(12, 2)));
}

TEST(ClearScheduleTest, ARunStoppedBeforeTheMinuteOwesNothing)
{
    engine::ClearSchedule schedule;
    EXPECT_FALSE(tickAt(schedule, at(6, 58)));
    schedule.relayStopped(at(6, 59), kSeven);
    EXPECT_FALSE(tickAt(schedule, at(7, 2)));
}

TEST(ClearScheduleTest, AClearTimeNotOfTheFormHmmNeverClearsAndLeavesItArmed)
{
    for (const char* clearTime : {"", "7:0", "07:00", "7:60", "ab:c", "7:00 "}) {
        engine::ClearSchedule schedule;
        EXPECT_FALSE(tickAt(schedule, at(6, 59), QString::fromLatin1(clearTime))) << clearTime;
        EXPECT_FALSE(tickAt(schedule, at(7, 0), QString::fromLatin1(clearTime))) << clearTime;
        EXPECT_FALSE(tickAt(schedule, at(8, 0), QString::fromLatin1(clearTime))) << clearTime;
        EXPECT_TRUE(schedule.isArmed()) << clearTime;
    }
}

TEST(ClearScheduleTest, ArmingAgainLetsTheSameMinuteClear)
{
    engine::ClearSchedule schedule;
    EXPECT_TRUE(tickAt(schedule, at(7, 0, 5)));
    schedule.arm();
    EXPECT_TRUE(tickAt(schedule, at(7, 0, 10)));
}

} // namespace
