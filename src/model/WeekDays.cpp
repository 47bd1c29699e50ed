#include "model/WeekDays.h"

namespace orlinda {

std::string WeekDayString(const TWeekDayChecks& checked)
{
    std::string text;
    for (size_t i = 0; i < checked.size(); ++i)
        if (checked[i])
            text += static_cast<char>('1' + i);
    return text;
}

TWeekDayChecks WeekDayChecks(const std::string& weekDays)
{
    TWeekDayChecks checked{};
    for (size_t i = 0; i < checked.size(); ++i)
        checked[i] = weekDays.find(static_cast<char>('1' + i)) != std::string::npos;
    return checked;
}

} // namespace orlinda
