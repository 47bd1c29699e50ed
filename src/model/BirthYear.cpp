/*
 * Reads and writes the person-option flags that mark a birthday or wedding date as having no known
 * year. It also derives, from those dates, the age or years of marriage on a day and the people
 * list's birthday text; an unknown year gives 0 years and a text of day and month only.
 */
#include "model/BirthYear.h"

#include "core/OptionsList.h"
#include "model/DateRules.h"
#include "model/Identity.h"

#include <cmath>
#include <cstdio>

namespace orlinda {

bool IsBirthYearUnknown(const TIdentity& person)
{
    // A flag left on a person without a birthday (0) is ignored, so the function is false for
    // them.
    return person.FBirthday != 0 && person.Option(BirthYear::UnknownKey) == "TRUE";
}

void SetBirthYearUnknown(TIdentity& person, bool unknown)
{
    person.SetOption(BirthYear::UnknownKey, unknown ? "TRUE" : "");
}

void SetBirthYearUnknown(TOptionsList& options, bool unknown)
{
    options.SetValue(BirthYear::UnknownKey, unknown ? "TRUE" : "");
}

bool IsMarriageYearUnknown(const TIdentity& person)
{
    return person.FMarriageDate != 0 && person.Option(BirthYear::MarriageUnknownKey) == "TRUE";
}

void SetMarriageYearUnknown(TIdentity& person, bool unknown)
{
    person.SetOption(BirthYear::MarriageUnknownKey, unknown ? "TRUE" : "");
}

namespace {

// Whole years from a date to the day; 0 when the date or its year is unknown.
int YearsSince(TDateTime date, bool yearUnknown, TDateTime day)
{
    if (date == 0 || !std::isfinite(date) || yearUnknown)
        return 0;
    // Counting up to the start of the day after `day` includes the occasion day itself in the
    // span.
    return YearsBetween(date, std::floor(day) + 1);
}

} // namespace

int AgeOn(const TIdentity& person, TDateTime day)
{
    return YearsSince(person.FBirthday, IsBirthYearUnknown(person), day);
}

int MarriageYearsOn(const TIdentity& person, TDateTime day)
{
    return YearsSince(person.FMarriageDate, IsMarriageYearUnknown(person), day);
}

std::string BirthdayText(const TIdentity& person)
{
    if (person.FBirthday == 0 || !std::isfinite(person.FBirthday))
        return {};
    const CivilDate d = DecodeDate(person.FBirthday);
    char text[32];
    // An unknown year prints only day and month, since the stored year is not the person's.
    if (IsBirthYearUnknown(person))
        std::snprintf(text, sizeof text, "%02d.%02d", d.day, d.month);
    else
        std::snprintf(text, sizeof text, "%02d.%02d.%04d", d.day, d.month, d.year);
    return text;
}

} // namespace orlinda
