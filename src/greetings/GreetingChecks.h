#pragma once
// The checks the greeting library passes before it ships: valid attributes, the coverage
// the program promises (every occasion it greets on has texts, birthdays for every sex,
// form of address, relation and round age, the named wedding anniversaries), the words a
// text must not use for its reader (a "Ты" text never says "Вы", a text for a woman never
// calls her "дорогой"), and no sentence said twice in the library.
#include "greetings/GreetingLibrary.h"

#include <cstdint>
#include <string>
#include <vector>

namespace orlinda {

// An occasion of the calendar as the checks need it.
struct TCheckedHoliday {
    int32_t UID = 0;
    std::string Title;  // UTF-8
    int32_t Sex = 0;    // 0 anyone, 1 men, 2 women (the holiday's own)
};

struct TCoverageRow {
    std::string What;   // the occasion or group, UTF-8
    int Found = 0;
    int Needed = 0;
    bool Ok() const { return Found >= Needed; }
};

struct TLibraryReport {
    std::vector<TCoverageRow> Coverage;
    std::vector<std::string> Problems; // "file:line: what" or "what"
    bool Ok() const;
};

// Days of mourning and remembrance: nobody is greeted on them, so they need no texts.
bool IsRemembranceDay(int32_t holidayUID);

// Runs every check but spelling. holidays: the calendar's occasions on which people are
// greeted (hidden days and days of remembrance left out by the caller or here).
TLibraryReport CheckLibrary(const std::vector<TLibraryGreeting>& texts, const std::vector<TCheckedHoliday>& holidays);

// The words of a text (UTF-8), in lower case unless keepCase, for the agreement rules,
// the search and spelling.
std::vector<std::string> TextWords(const std::string& text, bool keepCase = false);
// The sentences of a text, normalised: lower case, words joined by one blank.
std::vector<std::string> TextSentences(const std::string& text);

} // namespace orlinda
