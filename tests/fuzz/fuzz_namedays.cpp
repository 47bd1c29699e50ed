// The name-day calendar's readers over arbitrary bytes: the shipped file and the readable
// sources, then the checks, the lookups and the dates over what they give.
#include "model/NameDaySource.h"
#include "model/NameDays.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace orlinda;
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    TNameDayCalendar calendar;
    calendar.Parse(std::string(TNameDayCalendar::kMagic) + "\n" + bytes);
    std::vector<std::string> errors;
    auto names = ParseNameDaySource(bytes, "fuzz.txt", errors);
    (void)CheckNameDays(names);
    (void)TNameDayCalendar::Serialize(names);
    calendar.Assign(std::move(names));
    for (const TChurchName& n : calendar.Names()) {
        (void)NameDaysIn(n, 2100);
        (void)AngelDay(n, 0);
        (void)calendar.Find(std::string_view(n.name), kNameSexAny);
    }
    (void)calendar.FindInDisplayName(std::u16string(u"Ларина Татьяна"), kNameSexFemale);
    return 0;
}
