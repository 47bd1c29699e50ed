#pragma once
// The filter of the identity editor's holiday list: by the person's sex, by country and
// category (chosen by their shown names) and by a name text that is also tried as typed
// with the other keyboard layout.
#include <string>
#include <vector>

namespace orlinda {

class THoliday;
class THolidayList;

// The shown name of a country or category code ("russian" -> "Россия"); empty for codes
// the tables do not know. Codes compare without regard to case.
std::u16string CountryShown(const std::string& code);
std::u16string CategoryShown(const std::string& code);
// The distinct codes of the holidays' comma-separated FCountries / FCategories, trimmed,
// lower-cased and sorted.
std::vector<std::string> CountryCodes(const THolidayList& holidays);
std::vector<std::string> CategoryCodes(const THolidayList& holidays);

struct THolidayFilter {
    bool female = false;       // "Женский" chosen
    bool allCountries = true;  // "Все страны"
    std::u16string country;    // else the chosen entry as shown
    bool allCategories = true; // "Все категории"
    std::u16string category;   // else the chosen entry as shown
    std::u16string name;       // the name filter's text

    bool Passes(const THoliday& holiday) const;
};

// Whether a holiday title contains the text, or the text as typed with the Latin layout
// while the Russian one was meant, without regard to letter case.
bool TitleMatches(const std::u16string& title, const std::u16string& text);

} // namespace orlinda
