#include "model/HolidayFilter.h"

#include "core/TextUtils.h"
#include "model/Holiday.h"
#include "model/PersonChoices.h"

#include <algorithm>

namespace orlinda {

namespace {

std::string Lower(std::string s)
{
    for (char& c : s)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return s;
}

std::vector<std::string> Codes(const std::string& list)
{
    std::vector<std::string> out;
    size_t start = 0;
    while (start <= list.size()) {
        const size_t comma = list.find(',', start);
        const size_t end = comma == std::string::npos ? list.size() : comma;
        const std::string code = Lower(Trim(list.substr(start, end - start)));
        if (!code.empty())
            out.push_back(code);
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    return out;
}

template <typename Field>
std::vector<std::string> DistinctCodes(const THolidayList& holidays, Field field)
{
    std::vector<std::string> out;
    for (int i = 0; i < holidays.Count(); ++i)
        if (const THoliday* h = holidays.Get(i))
            for (const std::string& c : Codes(field(*h)))
                out.push_back(c);
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

} // namespace

std::u16string CountryShown(const std::string& code)
{
    const std::string c = Lower(code);
    if (c == "ukrainian")
        return u"Украина";
    if (c == "russian")
        return u"Россия";
    return {};
}

std::u16string CategoryShown(const std::string& code)
{
    const std::string c = Lower(code);
    if (c == "professional")
        return u"Профессиональные";
    if (c == "religion")
        return u"Религиозные";
    if (c == "state")
        return u"Государственные";
    if (c == "other")
        return u"Нет категории";
    return {};
}

std::vector<std::string> CountryCodes(const THolidayList& holidays)
{
    return DistinctCodes(holidays, [](const THoliday& h) { return h.FCountries; });
}

std::vector<std::string> CategoryCodes(const THolidayList& holidays)
{
    return DistinctCodes(holidays, [](const THoliday& h) { return h.FCategories; });
}

bool TitleMatches(const std::u16string& title, const std::u16string& text)
{
    if (text.empty())
        return true;
    const std::u16string lowTitle = LowerWide(title);
    if (lowTitle.find(LowerWide(text)) != std::u16string::npos)
        return true;
    return lowTitle.find(LowerWide(LatinToCyrillicLayout(text))) != std::u16string::npos;
}

bool THolidayFilter::Passes(const THoliday& holiday) const
{
    if (HolidayForOtherSex(holiday, female))
        return false;
    if (!TitleMatches(holiday.FTitle, name))
        return false;
    if (!allCategories) {
        const std::vector<std::string> codes = Codes(holiday.FCategories);
        if (std::none_of(codes.begin(), codes.end(), [&](const std::string& c) { return CategoryShown(c) == category; }))
            return false;
    }
    if (!allCountries) {
        const std::vector<std::string> codes = Codes(holiday.FCountries);
        if (std::none_of(codes.begin(), codes.end(), [&](const std::string& c) { return CountryShown(c) == country; }))
            return false;
    }
    return true;
}

} // namespace orlinda
