#include "model/QuickTimes.h"

#include <random>

namespace orlinda {

namespace {

constexpr double kMinute = 1.0 / (24 * 60);

TDateTime DayAt(TDateTime day, int hour, int minutes)
{
    return DateOf(day) + (hour * 60 + minutes) * kMinute;
}

} // namespace

TDateTime AddMonths(TDateTime moment, int months)
{
    const CivilDate d = DecodeDate(moment);
    int month0 = d.month - 1 + months;
    int year = d.year + month0 / 12;
    month0 %= 12;
    if (month0 < 0) {
        month0 += 12;
        --year;
    }
    const int month = month0 + 1;
    const int day = d.day > DaysInMonth(year, month) ? DaysInMonth(year, month) : d.day;
    return EncodeDate(year, month, day) + TimeOf(moment);
}

TDateTime QuickTimeMoment(TQuickTime entry, TDateTime now, int r)
{
    switch (entry) {
    case TQuickTime::In5Minutes: return now + 5 * kMinute;
    case TQuickTime::In10Minutes: return now + 10 * kMinute;
    case TQuickTime::In20Minutes: return now + 20 * kMinute;
    case TQuickTime::In30Minutes: return now + 30 * kMinute;
    case TQuickTime::InHour: return now + 60 * kMinute;
    case TQuickTime::InTwoHours: return now + 120 * kMinute;
    case TQuickTime::InFourHours: return now + 240 * kMinute;
    case TQuickTime::TomorrowSameTime: return now + 1;
    case TQuickTime::TomorrowMorning: return DayAt(now + 1, 10, r);
    case TQuickTime::TomorrowAfternoon: return DayAt(now + 1, 14, r);
    case TQuickTime::TomorrowEvening: return DayAt(now + 1, 16, r);
    case TQuickTime::AfterTomorrowSameTime: return now + 2;
    case TQuickTime::AfterTomorrowMorning: return DayAt(now + 2, 10, r);
    case TQuickTime::AfterTomorrowAfternoon: return DayAt(now + 2, 14, r);
    case TQuickTime::AfterTomorrowEvening: return DayAt(now + 2, 16, r);
    case TQuickTime::InWeek: return now + 7;
    case TQuickTime::InMonth: return AddMonths(now, 1);
    }
    return now;
}

int QuickTimeRandomMinutes()
{
    static std::mt19937 engine{std::random_device{}()};
    std::uniform_int_distribution<int> minutes(0, 119);
    return minutes(engine);
}

} // namespace orlinda
