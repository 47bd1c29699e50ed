#include "model/PersonNameDay.h"

#include "core/Utf8.h"
#include "model/Identity.h"
#include "model/TypedDate.h"

namespace orlinda {

TNameDayMode NameDayModeOf(const TIdentity& person)
{
    const std::string value = person.Option(IdentityOptions::NameDay);
    if (value.empty())
        return TNameDayMode::Setting;
    if (value == NameDayOption::Off)
        return TNameDayMode::Off;
    if (value == NameDayOption::Computed)
        return TNameDayMode::Computed;
    return TNameDayMode::Chosen;
}

int NameSexOf(const TIdentity& person)
{
    return person.IsFemale() ? kNameSexFemale : kNameSexMale;
}

TPersonNameDay PersonNameDay(const TNameDayCalendar& calendar, const TIdentity& person, bool forAll, int year)
{
    TPersonNameDay r;
    const TNameDayMode mode = NameDayModeOf(person);
    r.on = mode == TNameDayMode::Computed || mode == TNameDayMode::Chosen || (mode == TNameDayMode::Setting && forAll);
    r.name = calendar.FindInDisplayName(person.FDisplayName, NameSexOf(person));
    if (!r.name)
        return r;
    if (mode == TNameDayMode::Chosen) {
        r.rule = r.name->FindDay(person.Option(IdentityOptions::NameDay));
        r.chosen = r.rule != nullptr;
    }
    if (!r.rule) {
        r.withoutBirthday = person.FBirthday == 0;
        r.rule = AngelDay(*r.name, r.withoutBirthday ? EncodeDate(year, 1, 1) : person.FBirthday);
    }
    return r;
}

std::u16string NameDayText(const TNameDayRule& rule, int year)
{
    const TDateTime date = NameDayDate(rule, year);
    std::u16string text;
    if (date != 0) {
        const CivilDate d = DecodeDate(date);
        text = DayMonthText(d.day, d.month) + u" ";
    }
    return text + u"(" + Utf8DecodeWide(rule.saint) + u")";
}

} // namespace orlinda
