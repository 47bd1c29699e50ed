#include "model/NotifyDays.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace orlinda {

std::vector<int> ParseNotifyDays(const std::string& text)
{
    std::vector<int> days;
    int value = -1;
    auto flush = [&] {
        if (value >= 0 && value <= 30 && std::find(days.begin(), days.end(), value) == days.end())
            days.push_back(value);
        value = -1;
    };
    for (char c : text) {
        if (c >= '0' && c <= '9')
            value = std::min(1000, (value < 0 ? 0 : value * 10) + (c - '0'));
        else
            flush();
    }
    flush();
    std::sort(days.begin(), days.end(), std::greater<int>());
    return days;
}

std::string NotifyDaysText(const std::vector<int>& days)
{
    std::string text;
    for (int d : days)
        text += (text.empty() ? "" : ",") + std::to_string(d);
    return text;
}

std::string NotifyDaysSetting(const std::vector<int>& days)
{
    return days == kDefaultNotifyDays ? std::string() : NotifyDaysText(days);
}

const std::vector<int>& OrDefault(const std::vector<int>& days)
{
    return days.empty() ? kDefaultNotifyDays : days;
}

void JoinNotifyDays(std::vector<int>& days, const std::vector<int>& chosen)
{
    for (int d : OrDefault(chosen))
        if (std::find(days.begin(), days.end(), d) == days.end())
            days.push_back(d);
    std::sort(days.begin(), days.end(), std::greater<int>());
}

TDateTime FirstNotice(TDateTime date, TDateTime now, const std::vector<int>& days)
{
    // The earliest chosen day; when the occasion is nearer than that already, today.
    const TDateTime first = std::floor(date) - OrDefault(days).front();
    return std::max(first, std::floor(now));
}

TDateTime NextNotice(TDateTime date, TDateTime shown, TDateTime now, const std::vector<int>& days)
{
    const TDateTime day = std::floor(date);
    const TDateTime after = std::max(std::floor(shown), std::floor(now));
    for (int d : OrDefault(days))
        if (day - d > after)
            return day - d;
    return 0;
}

} // namespace orlinda
