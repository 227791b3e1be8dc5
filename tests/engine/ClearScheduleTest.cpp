// SPDX-License-Identifier: Apache-2.0
// The clear schedule on its own: told the time of each clear tick and Stop, as the relay tells it.

#include "engine/ClearSchedule.h"

#include <QString>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <vector>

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
        schedule.clearRuns(time);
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
    schedule.clearRuns(at(7, 0, 58));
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
    for (const char* clearTime : {"", "7:0", "007:00", "7:60", "24:00", "ab:c", "7:00 "}) {
        engine::ClearSchedule schedule;
        EXPECT_FALSE(tickAt(schedule, at(6, 59), QString::fromLatin1(clearTime))) << clearTime;
        EXPECT_FALSE(tickAt(schedule, at(7, 0), QString::fromLatin1(clearTime))) << clearTime;
        EXPECT_FALSE(tickAt(schedule, at(8, 0), QString::fromLatin1(clearTime))) << clearTime;
        EXPECT_TRUE(schedule.isArmed()) << clearTime;
    }
}

// Every time of day, h:mm or hh:mm: the field's four characters mean what they meant.
TEST(ClearScheduleTest, TakesEveryTimeOfDay)
{
    const std::pair<const char*, QTime> times[] = {
        {"0:00", QTime(0, 0)},   {"7:00", QTime(7, 0)},    {"07:00", QTime(7, 0)},
        {"9:59", QTime(9, 59)},  {"10:30", QTime(10, 30)}, {"23:30", QTime(23, 30)},
        {"23:59", QTime(23, 59)}};
    for (const auto& [text, time] : times)
        EXPECT_EQ(engine::ClearSchedule::timeOfDay(QString::fromLatin1(text)), time) << text;
}

// A clock that steps back over the clear minute shows it again on the same date: no second clear
// that day, and the next day's clears as ever.
TEST(ClearScheduleTest, AClockThatStepsBackDoesNotClearTwiceOnADate)
{
    engine::ClearSchedule schedule;
    EXPECT_FALSE(tickAt(schedule, at(6, 59)));
    EXPECT_TRUE(tickAt(schedule, at(7, 0)));
    EXPECT_FALSE(tickAt(schedule, at(7, 1)));
    // An hour back: a time server's correction, an operator's.
    EXPECT_FALSE(tickAt(schedule, at(6, 1)));
    EXPECT_FALSE(tickAt(schedule, at(6, 59)));
    EXPECT_FALSE(tickAt(schedule, at(7, 0)));
    EXPECT_FALSE(tickAt(schedule, at(7, 1)));
    // Back into the clear minute itself.
    EXPECT_FALSE(tickAt(schedule, at(7, 0, 30)));
    EXPECT_TRUE(tickAt(schedule, at(7, 0, 0, kDay.addDays(1))));
}

// The clock stepped forward over the minute: the tick after the step clears, once.
TEST(ClearScheduleTest, AClockThatStepsForwardOverTheMinuteClearsAtTheNextTick)
{
    engine::ClearSchedule schedule;
    EXPECT_FALSE(tickAt(schedule, at(6, 59, 30)));
    EXPECT_TRUE(tickAt(schedule, at(8, 0, 30)));
    EXPECT_FALSE(tickAt(schedule, at(8, 1, 30)));
    // Back before the minute and over it again, on the same date.
    EXPECT_FALSE(tickAt(schedule, at(6, 59, 30)));
    EXPECT_FALSE(tickAt(schedule, at(8, 0, 30)));
}

// A day of clear ticks, one a minute of real time, as a clock in the zone reads them: when the
// clears ran, with the clock's offset from UTC.
std::vector<std::string> clearsOver(const QDate& day, const QString& clearTime,
                                    const QTimeZone& zone)
{
    engine::ClearSchedule schedule;
    std::vector<std::string> clears;
    const QDateTime end(day.addDays(1), QTime(0, 0, 30), zone);
    for (QDateTime tick(day, QTime(0, 0, 30), zone); tick < end; tick = tick.addSecs(60)) {
        if (tickAt(schedule, tick, clearTime))
            clears.push_back(tick.toString(Qt::ISODate).toStdString());
    }
    return clears;
}

struct SummerTimeDay {
    const char* name;
    QDate day;
    const char* clearTime;
    std::vector<std::string> clears;
};

void PrintTo(const SummerTimeDay& day, std::ostream* os)
{
    *os << day.name;
}

class SummerTimeTest : public ::testing::TestWithParam<SummerTimeDay> {};

// Berlin's clocks go from 2:00 to 3:00 on 29 March 2026 and from 3:00 back to 2:00 on 25 October.
TEST_P(SummerTimeTest, ClearsOnceOnTheDaysThatSkipOrRepeatAnHour)
{
    const QTimeZone berlin("Europe/Berlin");
    if (!berlin.isValid())
        GTEST_SKIP() << "no time zone Europe/Berlin on this system";
    const SummerTimeDay& day = GetParam();
    EXPECT_EQ(clearsOver(day.day, QString::fromLatin1(day.clearTime), berlin), day.clears);
}

const QDate kSpring(2026, 3, 29);
const QDate kAutumn(2026, 10, 25);

INSTANTIATE_TEST_SUITE_P(
    Berlin, SummerTimeTest,
    ::testing::Values(
        // The minute does not exist: the first tick after the skipped hour.
        SummerTimeDay{"SpringSkippedMinute", kSpring, "2:30", {"2026-03-29T03:00:30+02:00"}},
        SummerTimeDay{"SpringFirstSkippedMinute", kSpring, "2:00", {"2026-03-29T03:00:30+02:00"}},
        SummerTimeDay{"SpringAfterTheHour", kSpring, "3:00", {"2026-03-29T03:00:30+02:00"}},
        SummerTimeDay{"SpringBeforeTheHour", kSpring, "1:59", {"2026-03-29T01:59:30+01:00"}},
        // The minute comes twice: its first time only.
        SummerTimeDay{"AutumnRepeatedMinute", kAutumn, "2:30", {"2026-10-25T02:30:30+02:00"}},
        SummerTimeDay{"AutumnLastRepeatedMinute", kAutumn, "2:59", {"2026-10-25T02:59:30+02:00"}},
        SummerTimeDay{"AutumnAfterTheHour", kAutumn, "3:00", {"2026-10-25T03:00:30+01:00"}},
        SummerTimeDay{"AutumnOtherHour", kAutumn, "7:00", {"2026-10-25T07:00:30+01:00"}}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST(ClearScheduleTest, ArmingAgainLetsTheSameMinuteClear)
{
    engine::ClearSchedule schedule;
    EXPECT_TRUE(tickAt(schedule, at(7, 0, 5)));
    schedule.arm();
    EXPECT_TRUE(tickAt(schedule, at(7, 0, 10)));
}

} // namespace
