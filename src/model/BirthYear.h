#pragma once
// Birthdays and wedding dates whose year is not known (a phone's contact with "--0521"):
// the date is kept in the leap year 1904, so that 29 February survives, and the person
// carries a flag in its options. Wherever the year matters the age is then unknown: the
// people list shows "dd.mm" without a year, and the age given to greeting texts is 0,
// which passes every greeting's age test.
#include "core/DateTime.h"

#include <string>

namespace orlinda {

class TIdentity;
class TOptionsList;

namespace BirthYear {
// The person options that carry the flags ("TRUE" when set, missing otherwise).
inline constexpr const char* UnknownKey = "BirthYearUnknown";
inline constexpr const char* MarriageUnknownKey = "MarriageYearUnknown";
// The year a date without a year is stored in.
inline constexpr int StoredYear = 1904;
} // namespace BirthYear

// The person has a birthday whose year is not known.
bool IsBirthYearUnknown(const TIdentity& person);
// Sets or clears the flag (clearing removes the key).
void SetBirthYearUnknown(TIdentity& person, bool unknown);
// The same on a person's options already read, for an editor that writes them back itself.
void SetBirthYearUnknown(TOptionsList& options, bool unknown);
// The same for the wedding date.
bool IsMarriageYearUnknown(const TIdentity& person);
void SetMarriageYearUnknown(TIdentity& person, bool unknown);

// The age given to greeting texts for an occasion on `day`: whole years from the birth
// date to the day after it (YearsBetween); 0 when there is no birthday or its year is
// not known.
int AgeOn(const TIdentity& person, TDateTime day);
// Whole years of marriage on the day; 0 when the wedding date or its year is unknown.
int MarriageYearsOn(const TIdentity& person, TDateTime day);

// The birthday as the people list shows it: "dd.mm.yyyy", "dd.mm" when the year is not
// known, empty when there is none.
std::string BirthdayText(const TIdentity& person);

} // namespace orlinda
