#pragma once
// Name days (именины): the church calendar of names, our own compilation delivered beside
// the holiday calendar in namedays.dat and built from the readable sources in
// data/namedays/.
//
// Every church name ("Татиана") has its sex, the everyday and Ukrainian forms that lead to
// it ("Татьяна", "Тетяна") and the days of its saints: fixed days of the Julian calendar,
// converted to the civil calendar for the year asked, and moveable days counted from
// Orthodox Easter. The person's own name day, the день Ангела, is the first of these days
// on or after the birthday.
#include "core/DateTime.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace orlinda {

// The sex of a church name and of a lookup: 0 not given, 1 a man, 2 a woman.
inline constexpr int kNameSexAny = 0;
inline constexpr int kNameSexMale = 1;
inline constexpr int kNameSexFemale = 2;

// One day of a name's saints.
struct TNameDayRule {
    int julianMonth = 0; // a fixed day of the Julian calendar; 0 for a day counted from Easter
    int julianDay = 0;
    int easterOffset = 0; // days after Orthodox Easter (negative: before it)
    std::string saint;    // UTF-8: "мц. Татианы"
    int line = 0;         // the source line, for the checks' messages; not stored

    bool IsMoveable() const { return julianMonth == 0; }
    // The day as the sources write it, "12.01" or "Easter+14": names the day among the
    // name's days (a person's chosen day is kept so).
    std::string Key() const;
};

// Reads a day as the sources write it: "DD.MM" of the Julian calendar (a day the month has
// in a leap year) or "Easter+N" / "Easter-N" with |N| up to 366. The saint is left empty.
bool ParseNameDayKey(std::string_view text, TNameDayRule& rule);

// The civil day of the rule in the year, at midnight; 0 when it has none (Easter or the
// Julian day cannot be computed in that year). A 29 February of the Julian calendar falls,
// as the church keeps it, on its 28 February in a common year.
TDateTime NameDayDate(const TNameDayRule& rule, int year);

struct TChurchName {
    std::string name; // the church form, UTF-8
    int sex = kNameSexMale;
    std::vector<std::string> forms; // everyday and Ukrainian forms leading to the name
    std::vector<TNameDayRule> days;
    // Where the name was read from, for the checks' messages; not stored.
    std::string source;
    int line = 0;

    const TNameDayRule* FindDay(std::string_view key) const;
};

// One of a name's days in a year.
struct TNameDayDate {
    TDateTime date = 0;
    const TNameDayRule* rule = nullptr;
};

// The name's days in the civil year, by date (days of the same date in source order).
std::vector<TNameDayDate> NameDaysIn(const TChurchName& name, int year);

// The день Ангела: the name's day that comes first on or after the day (of the year the day
// has); when none is left in that year, the first of the next year. nullptr for a name
// without days.
const TNameDayRule* AngelDay(const TChurchName& name, TDateTime birthday);

// The coming occurrence of the rule on or after the day: this year's or next year's, 0 when
// neither can be computed.
TDateTime NextNameDay(const TNameDayRule& rule, TDateTime from);

// The form of a name the lookups compare: without blanks around it, in lower case, "ё" as
// "е", the Ukrainian apostrophes as "'".
std::u16string NameKey(std::u16string_view name);

// How a name was found.
enum class TNameLookup { Found, Unknown, NeedsSex };

class TNameDayCalendar {
public:
    static constexpr const char* kMagic = "Orlinda namedays 1";
    // No delivered calendar comes near this size.
    static constexpr int64_t kMaxFileBytes = int64_t(8) << 20;

    // The shipped file's text: the magic line, then for each name a line
    // "N<tab>name<tab>m|f<tab>form,form…" followed by a line "D<tab>day<tab>saint" per day.
    static std::string Serialize(const std::vector<TChurchName>& names);
    // Replaces the names with those of the shipped file's text; false (and no names) when it
    // is not such a file. Damaged lines are skipped; a name left without days is dropped.
    bool Parse(const std::string& data);
    // Reads the file; a missing, unreadable or oversized file leaves the calendar empty.
    bool LoadFromFile(const std::string& fileName);

    void Assign(std::vector<TChurchName> names);
    const std::vector<TChurchName>& Names() const { return names_; }
    bool Empty() const { return names_.empty(); }

    // The church name a name leads to. sex decides a form both a man's and a woman's name
    // have ("Саша", "Женя"); without it such a form gives NeedsSex. A sex that the name
    // alone does not fit still finds it ("Татьяна" for a man is Татиана).
    const TChurchName* Find(std::u16string_view name, int sex, TNameLookup* how = nullptr) const;
    const TChurchName* Find(std::string_view utf8Name, int sex, TNameLookup* how = nullptr) const;
    // The first word of a display name that is a name of the calendar ("Ларина Татьяна"
    // finds Татиана); nullptr when no word is.
    const TChurchName* FindInDisplayName(std::u16string_view displayName, int sex) const;

private:
    void Index();

    std::vector<TChurchName> names_;
    // key -> index of the man's and of the woman's church name (-1: none)
    std::unordered_map<std::u16string, std::array<int, 2>> index_;
};

} // namespace orlinda
