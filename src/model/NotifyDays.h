#pragma once
// How many days before an occasion its notice comes: a person or a holiday may choose
// several ("за 7 дней", "за 1 день", "в тот же день"); without a choice the program's own
// rule holds: three days before and on the day itself.
#include "core/DateTime.h"

#include <string>
#include <vector>

namespace orlinda {

// The choices the editors offer, in days before the occasion, with their captions.
inline constexpr int kNotifyDayChoices[] = {7, 3, 1, 0};
inline constexpr const char16_t* kNotifyDayCaptions[] = {u"за 7 дней", u"за 3 дня", u"за 1 день", u"в тот же день"};
// The program's own rule.
inline const std::vector<int> kDefaultNotifyDays = {3, 0};

// "7,1,0" read as days before, largest first, each once (0..30); empty or unreadable: none.
std::vector<int> ParseNotifyDays(const std::string& text);
// The days written back ("7,1,0").
std::string NotifyDaysText(const std::vector<int>& days);
// The days as they are stored with a person or a holiday: empty for the program's rule.
std::string NotifyDaysSetting(const std::vector<int>& days);
// A day list, or the program's rule when it is empty.
const std::vector<int>& OrDefault(const std::vector<int>& days);
// Adds one person's choice (or the program's rule when there is none) to the days of an
// occasion that greets several: each day once, largest first.
void JoinNotifyDays(std::vector<int>& days, const std::vector<int>& chosen);

// The first notice for an occasion on `date` seen from `now`: the earliest chosen day, or
// today when that has passed (the occasion is near already); midnight.
TDateTime FirstNotice(TDateTime date, TDateTime now, const std::vector<int>& days);
// The notice after one given on `shown`: the next chosen day after it that is not past,
// else 0 (no more).
TDateTime NextNotice(TDateTime date, TDateTime shown, TDateTime now, const std::vector<int>& days);

} // namespace orlinda
