#pragma once
// One coming occurrence of a holiday, birthday or wedding anniversary with the people to
// greet on it (holidays.tmp; derived data that the project rebuilds).
#include "core/DateTime.h"
#include "core/NamedObject.h"
#include "core/NamedObjectList.h"
#include "model/RecordFields.h"

#include <cstdint>
#include <string>

namespace orlinda {

// FName of the personal kinds of binding; any other FName is a holiday's number. A name
// day's binding carries NameDayHolidayID: a copy of the program that does not know name
// days takes it for a holiday its calendar lacks and drops it from holidays.tmp, which
// the next rebuild makes again.
inline constexpr const char* BirthdayBindingName = "1";
inline constexpr const char* WeddingBindingName = "2";
inline constexpr const char* NameDayBindingName = "10000";
// FCategories of the personal kinds.
inline constexpr const char* PrivateCategory = "Private";
// FTitle of the personal kinds.
inline constexpr const char16_t* BirthdayTitle = u"День рождения";
inline constexpr const char16_t* WeddingTitle = u"Годовщина свадьбы";
inline constexpr const char16_t* NameDayTitle = u"Именины";

class THoliminder : public TRecord<THoliminder> {
public:
    THoliminder();

    // The fields after FID and FName, in stream order.
    static TRecordFields<THoliminder> Fields();

    std::u16string FTitle;   // the holiday's title, or BirthdayTitle / WeddingTitle / NameDayTitle
    TDateTime FDate = 0;     // the day of the occurrence, at midnight
    TDateTime FNotifyAt = 0; // when the next notification is due; 0 = none
    std::string FCountries;  // copied from the holiday; empty for the personal kinds
    std::string FCategories; // copied from the holiday; "Private" for the personal kinds
    std::string FRecipients; // option-list text: person's FName = display name in UTF-8
    std::u16string FNames;   // the same people's display names joined by ", "
    std::string FReserved1, FReserved2; // carried unchanged

    bool IsBirthday() const { return FName == BirthdayBindingName; }
    bool IsWedding() const { return FName == WeddingBindingName; }
    bool IsNameDay() const { return FName == NameDayBindingName; }
    bool IsPersonal() const { return IsBirthday() || IsWedding() || IsNameDay(); }
};

// holidays.tmp: Get, FindByName; loading creates THoliminder items.
class THoliminderList : public TTypedList<THoliminder> {};

} // namespace orlinda
