/*
 * Connects TGreeting to the record machinery and builds its option form. The fields table pairs
 * each stored name with its member and is what Fields hands out. ToOptions writes those same names
 * one by one with their values turned to text.
 */
#include "model/Greeting.h"

#include "core/OptionsList.h"
#include "core/Utf8.h"

namespace orlinda {

namespace {

// The order of these entries is the stream order of the fields that come after the record key.
constexpr TRecordField<TGreeting> fields[] = {
    {"FWishID", &TGreeting::FWishID},
    {"FHolidayID", &TGreeting::FHolidayID},
    {"FIdentityCRC", &TGreeting::FIdentityCRC},
    {"FText", &TGreeting::FText},
    {"FSubject", &TGreeting::FSubject},
    {"FRecipient", &TGreeting::FRecipient},
    {"FSender", &TGreeting::FSender},
    {"FType", &TGreeting::FType},
    {"FStatus", &TGreeting::FStatus},
    {"FDate", &TGreeting::FDate},
    {"FErrorStr", &TGreeting::FErrorStr},
    {"FOptions", &TGreeting::FOptions},
};

} // namespace

TGreeting::TGreeting()
{
    // The qualified name calls this class's Clear directly, not through virtual dispatch.
    TGreeting::Clear();
}

TRecordFields<TGreeting> TGreeting::Fields()
{
    return fields;
}

void TGreeting::ToOptions(TOptionsList* options) const
{
    if (!options)
        return;
    options->SetValue("FWishID", std::to_string(FWishID));
    options->SetValue("FHolidayID", std::to_string(FHolidayID));
    options->SetValue("FIdentityCRC", std::to_string(FIdentityCRC));
    // The wide texts are written as UTF-8, while FRecipient, FSender, FErrorStr and FOptions go as
    // their stored bytes.
    options->SetValue("FText", Utf8EncodeWide(FText));
    options->SetValue("FSubject", Utf8EncodeWide(FSubject));
    options->SetValue("FRecipient", FRecipient);
    options->SetValue("FSender", FSender);
    options->SetValue("FType", std::to_string(FType));
    options->SetValue("FStatus", std::to_string(FStatus));
    // The date is written as text rather than as a number.
    options->SetValue("FDate", FormatIsoDateTime(FDate));
    options->SetValue("FErrorStr", FErrorStr);
    options->SetValue("FOptions", FOptions);
}

} // namespace orlinda
