// What the reminder editor works out without its window: the weekday string, the
// "Приблизительно" times and the text of the sound controls.
#include "core/DateTime.h"
#include "model/QuickTimes.h"
#include "model/SoundControls.h"
#include "model/WeekDays.h"

#include <gtest/gtest.h>

#include <set>

using namespace orlinda;

TEST(WeekDays, TheDigitsOfTheCheckedDaysInOrder)
{
    TWeekDayChecks tueSat{};
    tueSat[1] = tueSat[5] = true;
    EXPECT_EQ(WeekDayString(tueSat), "26");
    EXPECT_EQ(WeekDayString(TWeekDayChecks{}), "");
    EXPECT_EQ(WeekDayString({true, true, true, true, true, true, true}), "1234567");
    // A digit anywhere checks its day; order and other characters do not matter.
    const TWeekDayChecks read = WeekDayChecks("7x1 5");
    EXPECT_EQ(read, (TWeekDayChecks{true, false, false, false, true, false, true}));
    EXPECT_EQ(WeekDayString(WeekDayChecks("62")), "26");
}

TEST(QuickTimes, EachEntrySetsItsMoment)
{
    const TDateTime now = EncodeDateTime(2026, 1, 31, 10, 30, 15);
    const TDateTime minute = EncodeTime(0, 1, 0);
    struct Case {
        TQuickTime entry;
        TDateTime expected;
    };
    const Case cases[] = {
        {TQuickTime::In5Minutes, now + 5 * minute},
        {TQuickTime::In30Minutes, now + 30 * minute},
        {TQuickTime::InHour, now + 60 * minute},
        {TQuickTime::InTwoHours, now + 120 * minute},
        {TQuickTime::InFourHours, now + 240 * minute},
        {TQuickTime::TomorrowSameTime, EncodeDateTime(2026, 2, 1, 10, 30, 15)},
        {TQuickTime::TomorrowMorning, EncodeDateTime(2026, 2, 1, 10, 7, 0)},
        {TQuickTime::TomorrowAfternoon, EncodeDateTime(2026, 2, 1, 14, 7, 0)},
        {TQuickTime::TomorrowEvening, EncodeDateTime(2026, 2, 1, 16, 7, 0)},
        {TQuickTime::AfterTomorrowSameTime, EncodeDateTime(2026, 2, 2, 10, 30, 15)},
        {TQuickTime::AfterTomorrowMorning, EncodeDateTime(2026, 2, 2, 10, 7, 0)},
        {TQuickTime::AfterTomorrowEvening, EncodeDateTime(2026, 2, 2, 16, 7, 0)},
        {TQuickTime::InWeek, EncodeDateTime(2026, 2, 7, 10, 30, 15)},
        // A month after 31 January is the last day of February.
        {TQuickTime::InMonth, EncodeDateTime(2026, 2, 28, 10, 30, 15)},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(QuickTimeMoment(c.entry, now, 7), c.expected, 1e-7) << static_cast<int>(c.entry);
    EXPECT_NEAR(AddMonths(EncodeDateTime(2025, 12, 15, 8, 0, 0), 1), EncodeDateTime(2026, 1, 15, 8, 0, 0), 1e-7);
}

TEST(QuickTimes, TomorrowMorningFallsBetweenTenAndNoon)
{
    const TDateTime now = EncodeDateTime(2026, 3, 10, 23, 50, 0);
    std::set<int> seen;
    for (int i = 0; i < 2000; ++i) {
        const int r = QuickTimeRandomMinutes();
        ASSERT_GE(r, 0);
        ASSERT_LE(r, 119);
        seen.insert(r);
        const TDateTime t = QuickTimeMoment(TQuickTime::TomorrowMorning, now, r);
        ASSERT_EQ(DateOf(t), EncodeDate(2026, 3, 11));
        const CivilTime time = DecodeTime(t);
        ASSERT_GE(time.hour, 10);
        ASSERT_LE(time.hour * 60 + time.minute, 11 * 60 + 59);
    }
    EXPECT_TRUE(seen.count(0) && seen.count(119)) << "both ends of the range are drawn";
}

TEST(SoundControls, ReadFromASoundSetting)
{
    struct Case {
        const char* setting;
        bool enabled, endless;
        int count, interval;
        const char* file;
    };
    const Case cases[] = {
        {"1|3|5|/m/a.wav", true, false, 3, 5, "/m/a.wav"},
        {"0|0|10|/m/a.wav", false, true, 1, 10, "/m/a.wav"},
        {"1|-4|-1|", true, true, 1, 10, ""},    // endless; a negative interval gives 10
        {"TRUE|x|y|f", false, false, 1, 10, "f"}, // only "1" switches it on; unreadable numbers
        {"", false, false, 1, 10, ""},
        {"1|99999|99999|/a|b.wav", true, false, 10000, 6000, "/a|b.wav"},
    };
    for (const Case& c : cases) {
        const TSoundControls s = TSoundControls::FromSetting(c.setting);
        EXPECT_EQ(s.enabled, c.enabled) << c.setting;
        EXPECT_EQ(s.endless, c.endless) << c.setting;
        EXPECT_EQ(s.count, c.count) << c.setting;
        EXPECT_EQ(s.interval, c.interval) << c.setting;
        EXPECT_EQ(s.file, c.file) << c.setting;
    }
}

TEST(SoundControls, TextKeepsTheFileWhenOffAndWritesZeroForEndless)
{
    TSoundControls s;
    s.enabled = false;
    s.count = 4;
    s.interval = 12;
    s.file = "/media/bell.wav";
    EXPECT_EQ(s.Text(), "0|4|12|/media/bell.wav");
    s.enabled = true;
    s.endless = true;
    EXPECT_EQ(s.Text(), "1|0|12|/media/bell.wav");
    EXPECT_EQ(TSoundControls::FromSetting(s.Text()).Text(), s.Text());
}
