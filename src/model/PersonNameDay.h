#pragma once
// A person's name day: off, computed from the first name (the день Ангела) or a day the
// person chose among the name's days. Kept in the person's options (IdentityOptions::NameDay),
// so users.dat keeps its layout: a copy of the program that does not know name days carries
// the option unchanged and greets nobody on them.
#include "core/DateTime.h"
#include "model/NameDays.h"

#include <string>

namespace orlinda {

class TIdentity;

// Values of IdentityOptions::NameDay; any other value is a chosen day's key ("12.01",
// "Easter+14").
namespace NameDayOption {
inline constexpr const char* Off = "off";
inline constexpr const char* Computed = "auto";
} // namespace NameDayOption

enum class TNameDayMode {
    Setting,  // no choice of the person's own: the setting NameDaysForAll decides
    Off,
    Computed,
    Chosen,
};

TNameDayMode NameDayModeOf(const TIdentity& person);

// The person's sex as the name-day lookups take it.
int NameSexOf(const TIdentity& person);

struct TPersonNameDay {
    const TChurchName* name = nullptr; // the church name found in the display name
    const TNameDayRule* rule = nullptr; // the person's day; nullptr when there is none
    bool on = false;            // the person is greeted on the name day
    bool chosen = false;        // the day is the person's choice
    bool withoutBirthday = false; // computed without a birthday: the first day of the year
};

// The person's name day for the year (the year matters only to a computed day without a
// birthday: the first of the name's days that year). forAll: the setting NameDaysForAll.
// A chosen day the name no longer has is computed instead.
TPersonNameDay PersonNameDay(const TNameDayCalendar& calendar, const TIdentity& person, bool forAll, int year);

// "25 января (мц. Татианы)": the rule's date in the year and its saint.
std::u16string NameDayText(const TNameDayRule& rule, int year);

} // namespace orlinda
