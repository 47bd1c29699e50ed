#pragma once
#include "core/DateTime.h"

namespace orlinda {

// Years for which Orthodox Easter is computed. Before 1583 the Gregorian calendar, in which
// our day numbers count, did not exist; after 9999 no date can be formed.
constexpr int kFirstEasterYear = 1583;
constexpr int kLastEasterYear = 9999;

// Orthodox Easter Sunday of the year: the Julian computus (the paschal full moon of the
// Julian calendar), converted to the Gregorian calendar, as a day number at midnight.
// -1 for a year outside kFirstEasterYear … kLastEasterYear.
TDateTime EasterDate(int year);

// The civil (Gregorian) day of a date of the Julian calendar, as a day number at midnight:
// 25 January 2024 for 12 January 2024 of the Julian calendar (13 days later in 1900–2099,
// 14 from 1 March 2100). 0 when the day or month is not one of the Julian calendar's or the
// civil day would fall outside 1 … 9999.
TDateTime JulianCalendarDate(int year, int month, int day);

} // namespace orlinda
