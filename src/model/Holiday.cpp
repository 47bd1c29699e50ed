#include "model/Holiday.h"

#include "core/OptionsList.h"
#include "core/TextUtils.h"

namespace orlinda {

namespace {

constexpr TRecordField<THoliday> fields[] = {
    {"FTitle", &THoliday::FTitle},
    {"FRule", &THoliday::FRule},
    {"FDate", &THoliday::FDate},
    {"FCategories", &THoliday::FCategories},
    {"FHidden", &THoliday::FHidden},
    {"FSex", &THoliday::FSex},
    {"FCountries", &THoliday::FCountries},
    {"FReservedText", &THoliday::FReservedText},
    {"FOptions", &THoliday::FOptions},
};

char LowerAscii(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool SameKey(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (LowerAscii(a[i]) != LowerAscii(b[i]))
            return false;
    return true;
}

} // namespace

bool HasListKey(const std::string& list, const std::string& key)
{
    std::string_view rest = list;
    for (;;) {
        size_t comma = rest.find(',');
        if (SameKey(TrimView(rest.substr(0, comma)), TrimView(key)))
            return true;
        if (comma == std::string_view::npos)
            return false;
        rest.remove_prefix(comma + 1);
    }
}

THoliday::THoliday()
{
    THoliday::Clear();
}

TRecordFields<THoliday> THoliday::Fields()
{
    return fields;
}

bool THoliday::HasCategory(const std::string& key) const
{
    return HasListKey(FCategories, key);
}

bool THoliday::HasCountry(const std::string& key) const
{
    return HasListKey(FCountries, key);
}

std::string THoliday::ServiceUID() const
{
    TOptionsList options;
    options.SetText(FOptions);
    std::string uid = options.GetValue(HolidayKeys::UID);
    return uid.empty() ? std::to_string(FID) : uid;
}

} // namespace orlinda
