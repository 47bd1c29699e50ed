#include "model/BirthYear.h"

#include "core/OptionsList.h"
#include "model/DateRules.h"
#include "model/Identity.h"

#include <cmath>
#include <cstdio>

namespace orlinda {

bool IsBirthYearUnknown(const TIdentity& person)
{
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

int AgeOn(const TIdentity& person, TDateTime day)
{
    if (person.FBirthday == 0 || !std::isfinite(person.FBirthday) || IsBirthYearUnknown(person))
        return 0;
    return YearsBetween(person.FBirthday, std::floor(day) + 1);
}

int MarriageYearsOn(const TIdentity& person, TDateTime day)
{
    if (person.FMarriageDate == 0 || !std::isfinite(person.FMarriageDate) || IsMarriageYearUnknown(person))
        return 0;
    return YearsBetween(person.FMarriageDate, std::floor(day) + 1);
}

std::string BirthdayText(const TIdentity& person)
{
    if (person.FBirthday == 0 || !std::isfinite(person.FBirthday))
        return {};
    const CivilDate d = DecodeDate(person.FBirthday);
    char text[32];
    if (IsBirthYearUnknown(person))
        std::snprintf(text, sizeof text, "%02d.%02d", d.day, d.month);
    else
        std::snprintf(text, sizeof text, "%02d.%02d.%04d", d.day, d.month, d.year);
    return text;
}

} // namespace orlinda
