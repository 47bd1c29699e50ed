/*
 * Works out when a reminder fires next. NextOccurrence steps a kind's recurrence forward from a
 * moment, and DueOccurrences repeats those steps to count the moments already passed. SnoozeMoment
 * turns a snooze menu code into a moment. NextAlarm is the only function that reads the clock and
 * the random source. Moments are day numbers with the time of day as the fraction, so adding 1
 * moves one day.
 */
#include "model/NextAlarm.h"

#include "core/Clock.h"
#include "core/Random.h"
#include "model/DateRules.h"
#include "model/Reminder.h"

namespace orlinda {

namespace {

// Weekdays are kept as digit characters, so weekday 3 is found as the character '3' anywhere in
// the string.
bool HasWeekday(const std::string& weekDays, int weekday)
{
    return weekDays.find(static_cast<char>('0' + weekday)) != std::string::npos;
}

bool NamesAnyWeekday(const std::string& weekDays)
{
    for (int w = 1; w <= 7; ++w)
        if (HasWeekday(weekDays, w))
            return true;
    return false;
}

// A number of hours as a fraction of a day: Hours(13) is 13/24, which added to a midnight gives
// 13:00.
TDateTime Hours(int h) { return h / 24.0; }

} // namespace

TDateTime NextOccurrence(int kind, TDateTime start, const std::string& weekDays, TDateTime now)
{
    const TDateTime today = DateOf(now);
    const TDateTime time = TimeOf(start);
    switch (kind) {
    case ReminderOnce:
        return now > start ? 0 : start;
    case ReminderDaily: {
        TDateTime next = today + time;
        return now > next ? next + 1 : next;
    }
    case ReminderWeekDays: {
        // Without a single weekday digit the walk below would never end: nothing is due.
        if (!NamesAnyWeekday(weekDays))
            return 0;
        TDateTime next = today + time;
        // Eight steps cover today and the same weekday one week later, so a single chosen weekday
        // whose time has already passed today still gives next week's day.
        for (int step = 0; step <= 7; ++step, next += 1)
            if (!(now > next) && HasWeekday(weekDays, DayOfTheWeek(next)))
                return next;
        return 0;
    }
    case ReminderMonthly: {
        const CivilDate d = DecodeDate(now);
        const int day = DecodeDate(start).day;
        TDateTime next = ClampedDate(d.year, d.month, day);
        // The whole moment is compared, so on the start's day before its time this month's moment
        // is still due; after that time, next month's is taken.
        if (next != 0 && !(now > next + time))
            return next + time;
        next = ClampedDate(d.year, d.month + 1, day);
        return next == 0 ? 0 : next + time;
    }
    case ReminderYearly: {
        const CivilDate d = DecodeDate(now);
        const CivilDate s = DecodeDate(start);
        TDateTime next = ClampedDate(d.year, s.month, s.day);
        if (next != 0 && !(now > next + time))
            return next + time;
        next = ClampedDate(d.year + 1, s.month, s.day);
        return next == 0 ? 0 : next + time;
    }
    default:
        return 0;
    }
}

int DueOccurrences(const TReminder& reminder, TDateTime now)
{
    // One second past a moment: the next occurrence after it.
    constexpr TDateTime kSecond = 1.0 / 86400;
    int count = 0;
    // Example: a daily reminder due at 9:00 three days ago and checked today at 10:00 counts four
    // moments. A once reminder gives 0 on its second step, which ends the walk.
    for (TDateTime moment = reminder.FNext; moment != 0 && moment <= now && count < kMissedCountCap;) {
        ++count;
        const TDateTime next = NextOccurrence(reminder.FKind, reminder.FStart, reminder.FWeekDays, moment + kSecond);
        // A recurrence that does not move forward would count up to the cap; this stops it after
        // one.
        if (next <= moment)
            break;
        moment = next;
    }
    return count;
}

bool IsSnoozeCode(int code)
{
    switch (code) {
    case 100: case 110: case 130: case 160: case 170: case 180:
    case 200: case 220: case 240: case 260: case 280:
    case 300: case 320: case 340: case 360: case 380:
    case 500: case 800:
        return true;
    default:
        return false;
    }
}

TDateTime SnoozeMoment(int code, TDateTime now, int r)
{
    const TDateTime today = DateOf(now);
    // The random minutes as a span of time, added to the fixed hours so that each choice lands up
    // to r minutes after its hour.
    const TDateTime spread = IncMinute(0, r);
    switch (code) {
    case 100: return IncMinute(now, 60 + r);
    case 110: return IncMinute(now, 10);
    case 130: return IncMinute(now, 30);
    case 160: return IncMinute(now, 60);
    case 170: return today + Hours(13) + spread;
    case 180: return today + Hours(16) + spread;
    case 200:
    case 220: return now + 1;
    case 240: return today + 1 + Hours(9) + spread;
    // "После обеда" is 13:00 on every day of the menu.
    case 260: return today + 1 + Hours(13) + spread;
    case 280: return today + 1 + Hours(16) + spread;
    case 300:
    case 320: return now + 2;
    case 340: return today + 2 + Hours(9) + spread;
    case 360: return today + 2 + Hours(13) + spread;
    case 380: return today + 2 + Hours(16) + spread;
    case 500: return now + 7;
    // One month on at the same time of day, through the same ClampedDate that monthly reminders
    // use; 0 when that gives no date.
    case 800: {
        const CivilDate d = DecodeDate(now);
        const TDateTime next = ClampedDate(d.year, d.month + 1, d.day);
        return next == 0 ? 0 : next + TimeOf(now);
    }
    default: return 0;
    }
}

TDateTime NextAlarm(const TReminder& reminder, int code)
{
    if (code < 0)
        return NextOccurrence(reminder.FKind, reminder.FStart, reminder.FWeekDays, Now());
    if (IsSnoozeCode(code))
        return SnoozeMoment(code, Now(), RandomInt(kSnoozeSpreadMinutes));
    return 0;
}

} // namespace orlinda
