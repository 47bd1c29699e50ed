#pragma once
// The "Приблизительно" menu of the reminder editor: moments a little ahead of now. These
// differ from the snooze menu of the notification window on purpose.
#include "core/DateTime.h"

namespace orlinda {

enum class TQuickTime : int {
    In5Minutes,
    In10Minutes,
    In20Minutes,
    In30Minutes,
    InHour,
    InTwoHours,
    InFourHours,
    TomorrowSameTime,
    TomorrowMorning,    // 10:00 + R minutes
    TomorrowAfternoon,  // 14:00 + R
    TomorrowEvening,    // 16:00 + R
    AfterTomorrowSameTime,
    AfterTomorrowMorning,
    AfterTomorrowAfternoon,
    AfterTomorrowEvening,
    InWeek,
    InMonth,
};

// The moment the entry stands for, seen from now; randomMinutes (R) is added to the
// morning, afternoon and evening times and is expected in 0..119.
TDateTime QuickTimeMoment(TQuickTime entry, TDateTime now, int randomMinutes);

// R: a whole number of minutes drawn uniformly from 0 to 119.
int QuickTimeRandomMinutes();

// The same day and time of day a number of calendar months later; a day the target month
// lacks becomes its last day (31 January + 1 month = 28 or 29 February).
TDateTime AddMonths(TDateTime moment, int months);

} // namespace orlinda
