#pragma once
// The coming occasions as the tray menu lists them, soonest first:
// "25 дек — Анна Смирнова, 30 лет", "8 мар — Международный женский день".
#include "core/DateTime.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace orlinda {

class THoliminderList;
class TIdentityList;

struct TOccasionLine {
    int32_t bindingID = -1;
    bool today = false;       // the occasion is today: the chooser greets on it
    int32_t personID = -1;    // a birthday's or wedding's first person; -1 for a holiday
    std::u16string text;
};

// At most `count` occasions from today on; a line longer than `maxLength` characters is cut
// with "…".
std::vector<TOccasionLine> NextOccasions(const THoliminderList& bindings, const TIdentityList& people, TDateTime now,
                                         size_t count, size_t maxLength = 60);

// "25 дек": the day and the month's short name.
std::u16string ShortDayText(TDateTime day);

} // namespace orlinda
