#include "model/Holiminder.h"

namespace orlinda {

namespace {

constexpr TRecordField<THoliminder> fields[] = {
    {"FTitle", &THoliminder::FTitle},
    {"FDate", &THoliminder::FDate},
    {"FNotifyAt", &THoliminder::FNotifyAt},
    {"FCountries", &THoliminder::FCountries},
    {"FCategories", &THoliminder::FCategories},
    {"FRecipients", &THoliminder::FRecipients},
    {"FNames", &THoliminder::FNames},
    {"FReserved1", &THoliminder::FReserved1},
    {"FReserved2", &THoliminder::FReserved2},
};

} // namespace

THoliminder::THoliminder()
{
    THoliminder::Clear();
}

TRecordFields<THoliminder> THoliminder::Fields()
{
    return fields;
}

} // namespace orlinda
