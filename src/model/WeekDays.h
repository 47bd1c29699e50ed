#pragma once
// The weekday string of a reminder: the digits "1" (Monday) to "7" (Sunday) of the chosen
// days, in that order, without separators.
#include <array>
#include <string>

namespace orlinda {

// checked[0] is Monday, checked[6] Sunday.
using TWeekDayChecks = std::array<bool, 7>;

std::string WeekDayString(const TWeekDayChecks& checked);
// A day is chosen when its digit occurs anywhere in the text.
TWeekDayChecks WeekDayChecks(const std::string& weekDays);

} // namespace orlinda
