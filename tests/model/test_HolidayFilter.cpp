// The identity editor's holiday filter: sex, country and category entries through their
// tables, and the name filter that also tries the other keyboard layout.
#include "model/HolidayFilter.h"

#include "model/Holiday.h"

#include <gtest/gtest.h>

#include <memory>

using namespace orlinda;

namespace {

class HolidayFilterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Add(3, u"День учителя", "Professional", "Russian, ukrainian", "");
        Add(4, u"Международный женский день", "State", "russian", "Female");
        Add(5, u"День защитника Отечества", "state,Other", "russian", "Male");
        Add(6, u"Пасха", "religion", "Russian,Belarusian", "");
    }
    void Add(int32_t id, const std::u16string& title, const std::string& categories, const std::string& countries,
             const std::string& sex)
    {
        auto h = std::make_unique<THoliday>();
        h->FID = id;
        h->FName = std::to_string(id);
        h->FTitle = title;
        h->FCategories = categories;
        h->FCountries = countries;
        h->FSex = sex;
        holidays.Add(std::move(h));
    }
    std::vector<int32_t> Visible(const THolidayFilter& f) const
    {
        std::vector<int32_t> out;
        for (int i = 0; i < holidays.Count(); ++i)
            if (f.Passes(*holidays.Get(i)))
                out.push_back(holidays.Get(i)->FID);
        return out;
    }
    THolidayList holidays;
};

} // namespace

TEST_F(HolidayFilterTest, EntriesAreDistinctLowerCaseSortedCodes)
{
    EXPECT_EQ(CountryCodes(holidays), (std::vector<std::string>{"belarusian", "russian", "ukrainian"}));
    EXPECT_EQ(CategoryCodes(holidays), (std::vector<std::string>{"other", "professional", "religion", "state"}));
    EXPECT_EQ(CountryShown("RUSSIAN"), u"Россия");
    EXPECT_EQ(CountryShown("ukrainian"), u"Украина");
    EXPECT_EQ(CountryShown("belarusian"), u""); // not in the table: an empty entry
    EXPECT_EQ(CategoryShown("Other"), u"Нет категории");
    EXPECT_EQ(CategoryShown("religion"), u"Религиозные");
}

TEST_F(HolidayFilterTest, SexHidesTheOtherSexHolidays)
{
    THolidayFilter f;
    EXPECT_EQ(Visible(f), (std::vector<int32_t>{3, 5, 6}));
    f.female = true;
    EXPECT_EQ(Visible(f), (std::vector<int32_t>{3, 4, 6}));
}

TEST_F(HolidayFilterTest, NameFilterFindsTheHolidayTypedInTheWrongLayout)
{
    const struct {
        const char16_t* text;
        std::vector<int32_t> visible;
    } cases[] = {
        {u"день", {3, 5}},
        {u"ДЕНЬ У", {3}},
        {u"gfc[f", {6}},     // "пасха" typed with the Latin layout
        {u"Ltym exbn", {3}}, // "День учит"
        {u"xyz", {}},
    };
    for (const auto& c : cases) {
        THolidayFilter f;
        f.name = c.text;
        EXPECT_EQ(Visible(f), c.visible);
    }
}

TEST_F(HolidayFilterTest, CountryAndCategoryCompareTheShownEntries)
{
    THolidayFilter f;
    f.female = true;
    f.allCountries = false;
    f.country = u"Украина";
    EXPECT_EQ(Visible(f), (std::vector<int32_t>{3}));
    f.allCountries = true;
    f.allCategories = false;
    f.category = u"Государственные";
    EXPECT_EQ(Visible(f), (std::vector<int32_t>{4}));
    f.female = false;
    f.category = u"Нет категории";
    EXPECT_EQ(Visible(f), (std::vector<int32_t>{5}));
    // The empty entry of an unknown code matches the holidays with such a code.
    f.allCategories = true;
    f.allCountries = false;
    f.country = u"";
    EXPECT_EQ(Visible(f), (std::vector<int32_t>{6}));
}
