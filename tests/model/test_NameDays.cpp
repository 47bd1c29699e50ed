// The name-day calendar: the delivered sources, the days in a year, the день Ангела, the
// forms and the sex rule, the Julian calendar's offset, the checks and the shipped file.
#include "core/DateTime.h"
#include "model/NameDaySource.h"
#include "model/NameDays.h"
#include "model/OrthodoxEaster.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

using namespace orlinda;

namespace {

// The delivered calendar, read from its sources once.
const TNameDayCalendar& Calendar()
{
    static const TNameDayCalendar calendar = [] {
        std::vector<std::string> errors;
        TNameDayCalendar c;
        c.Assign(ReadNameDaySources(std::string(ORLINDA_SOURCE_DIR) + "/data/namedays", errors));
        EXPECT_TRUE(errors.empty()) << errors.front();
        return c;
    }();
    return calendar;
}

std::string Iso(TDateTime day)
{
    return day == 0 ? std::string("none") : FormatIsoDateTime(day).substr(0, 10);
}

// The dates of the name's days in the year, as "YYYY-MM-DD".
std::vector<std::string> DaysOf(const std::string& name, int sex, int year)
{
    std::vector<std::string> days;
    if (const TChurchName* n = Calendar().Find(std::string_view(name), sex))
        for (const TNameDayDate& d : NameDaysIn(*n, year))
            days.push_back(Iso(d.date));
    return days;
}

bool Has(const std::vector<std::string>& days, const std::string& day)
{
    return std::find(days.begin(), days.end(), day) != days.end();
}

std::string MainDay(const std::string& name, int sex, TDateTime birthday, int year)
{
    const TChurchName* n = Calendar().Find(std::string_view(name), sex);
    if (!n)
        return "unknown";
    const TNameDayRule* rule = AngelDay(*n, birthday);
    return rule ? Iso(NameDayDate(*rule, year)) : "none";
}

} // namespace

TEST(NameDays, TheDeliveredCalendarIsLargeEnough)
{
    size_t forms = 0;
    for (const TChurchName& n : Calendar().Names())
        forms += 1 + n.forms.size();
    EXPECT_GE(forms, 400u);
    EXPECT_GE(Calendar().Names().size(), 200u);
}

TEST(NameDays, WellKnownDays)
{
    struct Case {
        const char* name;
        int sex;
        int year;
        const char* day;
        const char* saint; // a part of the saint's words
    } cases[] = {
        {"Татьяна", kNameSexFemale, 2026, "2026-01-25", "мц. Татианы"},
        {"Вера", kNameSexFemale, 2026, "2026-09-30", "Веры"},
        {"Надежда", kNameSexFemale, 2026, "2026-09-30", "Надежды"},
        {"Любовь", kNameSexFemale, 2026, "2026-09-30", "Любови"},
        {"Софья", kNameSexFemale, 2026, "2026-09-30", "Софии"},
        {"Ольга", kNameSexFemale, 2026, "2026-07-24", "Ольги"},
        {"Владимир", kNameSexMale, 2026, "2026-07-28", "Владимира"},
        {"Пётр", kNameSexMale, 2026, "2026-07-12", "Петра и Павла"},
        {"Павел", kNameSexMale, 2026, "2026-07-12", "Петра и Павла"},
        {"Николай", kNameSexMale, 2026, "2026-12-19", "Николая"},
        {"Николай", kNameSexMale, 2026, "2026-05-22", "Николая"},
        {"Ирина", kNameSexFemale, 2026, "2026-04-29", "Ирины"},
        {"Иван", kNameSexMale, 2026, "2026-07-07", "Рождество Иоанна Предтечи"},
        {"Юрий", kNameSexMale, 2026, "2026-05-06", "Георгия"},
        {"Александр", kNameSexMale, 2026, "2026-12-06", "Невского"},
        {"Ксения", kNameSexFemale, 2026, "2026-02-06", "Ксении"},
        {"Сергей", kNameSexMale, 2026, "2026-10-08", "Сергия Радонежского"},
        {"Екатерина", kNameSexFemale, 2026, "2026-12-07", "Екатерины"},
        {"Анна", kNameSexFemale, 2026, "2026-12-22", "Зачатие"},
        // Julian 19 December falls on the civil 1 January.
        {"Илья", kNameSexMale, 2026, "2026-01-01", "Илии Муромца"},
        // Julian 26 February: 11 March in a common year, 10 March in a leap year.
        {"Светлана", kNameSexFemale, 2025, "2025-03-11", "Фотинии"},
        {"Светлана", kNameSexFemale, 2024, "2024-03-10", "Фотинии"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + c.day);
        const TChurchName* n = Calendar().Find(std::string_view(c.name), c.sex);
        ASSERT_NE(n, nullptr);
        bool found = false;
        for (const TNameDayDate& d : NameDaysIn(*n, c.year))
            if (Iso(d.date) == c.day && d.rule->saint.find(c.saint) != std::string::npos)
                found = true;
        EXPECT_TRUE(found);
    }
}

TEST(NameDays, DaysCountedFromEasterInThreeYears)
{
    // Orthodox Easter: 5 May 2024, 20 April 2025, 12 April 2026.
    struct Case {
        const char* name;
        int sex;
        int year;
        const char* day;
    } cases[] = {
        {"Марфа", kNameSexFemale, 2024, "2024-05-19"}, // Easter + 14: the Myrrhbearers
        {"Марфа", kNameSexFemale, 2025, "2025-05-04"},
        {"Марфа", kNameSexFemale, 2026, "2026-04-26"},
        {"Жанна", kNameSexFemale, 2026, "2026-04-26"},
        {"Фома", kNameSexMale, 2024, "2024-05-12"},    // Easter + 7
        {"Лазарь", kNameSexMale, 2025, "2025-04-12"},  // Easter - 8
        {"Светлана", kNameSexFemale, 2026, "2026-05-17"}, // Easter + 35
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + c.day);
        EXPECT_TRUE(Has(DaysOf(c.name, c.sex, c.year), c.day));
    }
    // The days stay in date order with the moveable ones among them.
    const std::vector<std::string> maria = DaysOf("Мария", kNameSexFemale, 2026);
    EXPECT_TRUE(std::is_sorted(maria.begin(), maria.end()));
    EXPECT_TRUE(Has(maria, "2026-04-26"));
}

TEST(NameDays, TheAngelDayIsTheFirstOnOrAfterTheBirthday)
{
    struct Case {
        const char* name;
        int sex;
        TDateTime birthday;
        int year;
        const char* main;
    } cases[] = {
        {"Татьяна", kNameSexFemale, EncodeDate(1990, 1, 20), 2026, "2026-01-25"},
        {"Татьяна", kNameSexFemale, EncodeDate(1990, 1, 25), 2026, "2026-01-25"}, // the day itself
        {"Татьяна", kNameSexFemale, EncodeDate(1990, 1, 26), 2026, "2026-07-17"}, // the day after
        {"Николай", kNameSexMale, EncodeDate(1990, 12, 19), 2026, "2026-12-19"},
        {"Николай", kNameSexMale, EncodeDate(1990, 12, 20), 2026, "2026-05-22"},  // into the next year
        {"Илья", kNameSexMale, EncodeDate(1990, 12, 31), 2026, "2026-01-01"},     // the year's end
        {"Илья", kNameSexMale, EncodeDate(1990, 1, 1), 2026, "2026-01-01"},
        // A moveable day: the Myrrhbearers came on 29 April 1990 (Easter 15 April).
        {"Марфа", kNameSexFemale, EncodeDate(1990, 4, 20), 2026, "2026-04-26"},
        {"Марфа", kNameSexFemale, EncodeDate(1990, 4, 30), 2026, "2026-06-17"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + Iso(c.birthday));
        EXPECT_EQ(MainDay(c.name, c.sex, c.birthday, c.year), c.main);
    }
    // A damaged record's birthday gives no day rather than a fault.
    const TChurchName* tatiana = Calendar().Find(std::string_view("Татьяна"), kNameSexFemale);
    for (TDateTime bad : {1e300, -1e300, std::nan(""), 2958465.0})
        EXPECT_EQ(AngelDay(*tatiana, bad), nullptr);
    EXPECT_EQ(NextNameDay(tatiana->days[0], std::nan("")), 0);
}

TEST(NameDays, FormsLeadToTheChurchNameAndTheSexDecides)
{
    struct Case {
        const char* name;
        int sex;
        const char* church; // "" = not found
        TNameLookup how;
    } cases[] = {
        {"Иван", kNameSexMale, "Иоанн", TNameLookup::Found},
        {"Юрий", kNameSexMale, "Георгий", TNameLookup::Found},
        {"Егор", kNameSexAny, "Георгий", TNameLookup::Found},
        {"Светлана", kNameSexFemale, "Фотиния", TNameLookup::Found},
        {"Олександр", kNameSexMale, "Александр", TNameLookup::Found},
        {"Ганна", kNameSexFemale, "Анна", TNameLookup::Found},
        {"Оксана", kNameSexFemale, "Ксения", TNameLookup::Found},
        {"Тетяна", kNameSexAny, "Татиана", TNameLookup::Found},
        {"  пЁтр ", kNameSexAny, "Петр", TNameLookup::Found},
        {"ВАСИЛЬ", kNameSexMale, "Василий", TNameLookup::Found},
        {"В’ячеслав", kNameSexMale, "Вячеслав", TNameLookup::Found},
        {"Александра", kNameSexFemale, "Александра", TNameLookup::Found},
        {"Александр", kNameSexFemale, "Александр", TNameLookup::Found}, // the name alone tells
        {"Евгений", kNameSexMale, "Евгений", TNameLookup::Found},
        {"Евгения", kNameSexFemale, "Евгения", TNameLookup::Found},
        {"Саша", kNameSexMale, "Александр", TNameLookup::Found},
        {"Саша", kNameSexFemale, "Александра", TNameLookup::Found},
        {"Саша", kNameSexAny, "", TNameLookup::NeedsSex},
        {"Женя", kNameSexFemale, "Евгения", TNameLookup::Found},
        {"Валя", kNameSexMale, "Валентин", TNameLookup::Found},
        {"Валя", kNameSexFemale, "Валентина", TNameLookup::Found},
        {"Артур", kNameSexMale, "", TNameLookup::Unknown},
        {"", kNameSexMale, "", TNameLookup::Unknown},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TNameLookup how = TNameLookup::Found;
        const TChurchName* n = Calendar().Find(std::string_view(c.name), c.sex, &how);
        EXPECT_EQ(n ? n->name : std::string(), c.church);
        EXPECT_EQ(how, c.how);
    }
    const TChurchName* n = Calendar().FindInDisplayName(u"Ларина Татьяна Дмитриевна", kNameSexFemale);
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(n->name, "Татиана");
    EXPECT_EQ(Calendar().FindInDisplayName(u"Смит Джон", kNameSexMale), nullptr);
}

TEST(NameDays, TheJulianOffsetGrowsOnFirstMarch2100)
{
    EXPECT_EQ(Iso(JulianCalendarDate(2099, 7, 11)), "2099-07-24");
    EXPECT_EQ(Iso(JulianCalendarDate(2100, 2, 15)), "2100-02-28"); // still 13 days
    EXPECT_EQ(Iso(JulianCalendarDate(2100, 2, 16)), "2100-03-01"); // 14 from here
    EXPECT_EQ(Iso(JulianCalendarDate(2100, 2, 29)), "2100-03-14"); // a Julian leap day
    EXPECT_EQ(Iso(JulianCalendarDate(2100, 7, 11)), "2100-07-25");
    EXPECT_EQ(JulianCalendarDate(2101, 2, 29), 0);
    EXPECT_EQ(JulianCalendarDate(2026, 13, 1), 0);
    EXPECT_TRUE(Has(DaysOf("Ольга", kNameSexFemale, 2099), "2099-07-24"));
    EXPECT_TRUE(Has(DaysOf("Ольга", kNameSexFemale, 2100), "2100-07-25"));
    EXPECT_TRUE(Has(DaysOf("Татьяна", kNameSexFemale, 2100), "2100-01-25"));
    EXPECT_TRUE(Has(DaysOf("Татьяна", kNameSexFemale, 2101), "2101-01-26"));
    // Julian 19 December: 1 January 2100, then 1 January 2101 is 18 December's; the
    // civil 2101 gets 19 December's on 2 January.
    EXPECT_TRUE(Has(DaysOf("Илья", kNameSexMale, 2100), "2100-01-01"));
    EXPECT_TRUE(Has(DaysOf("Илья", kNameSexMale, 2101), "2101-01-02"));
    // A Julian late-December day the civil 2100 has none of: it moves on to the next year.
    TNameDayRule modest;
    ASSERT_TRUE(ParseNameDayKey("18.12", modest));
    EXPECT_EQ(NameDayDate(modest, 2100), 0);
    EXPECT_EQ(Iso(NextNameDay(modest, EncodeDate(2100, 6, 1))), "2101-01-01");
}

TEST(NameDays, DayKeys)
{
    struct Case {
        const char* text;
        bool ok;
        const char* key;
    } cases[] = {
        {"12.01", true, "12.01"},   {"29.02", true, "29.02"},      {"30.02", false, ""},
        {"1.1", false, ""},         {"00.05", false, ""},          {"31.04", false, ""},
        {"Easter+14", true, "Easter+14"}, {"Easter-8", true, "Easter-8"}, {"Easter", false, ""},
        {"Easter+", false, ""},     {"Easter+400", false, ""},     {"Easter+1x", false, ""},
        {"", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        TNameDayRule rule;
        EXPECT_EQ(ParseNameDayKey(c.text, rule), c.ok);
        if (c.ok) {
            EXPECT_EQ(rule.Key(), c.key);
        }
    }
}

TEST(NameDays, TheChecksFindEveryFault)
{
    struct Case {
        const char* source;
        const char* problem; // a part of the expected message; "" = none
    } cases[] = {
        {"@Татиана f Татьяна\n12.01 мц. Татианы\n", ""},
        {"@Татиана f Татьяна\n", "has no day"},
        {"@Татиана f Татьяна\n30.02 мц. Татианы\n", "is not a day"},
        {"@Татиана f Татьяна\n12.01\n", "names no saint"},
        {"@Татиана x Татьяна\n12.01 мц. Татианы\n", "must be m or f"},
        {"12.01 мц. Татианы\n", "before any name"},
        {"@Татиана f Татьяна\n12.01 мц. Татианы\n12.01 она же\n", "given twice"},
        {"@Татиана f Татьяна, Татьяна\n12.01 мц. Татианы\n", "given twice"},
        {"@Татиана f Таня\n12.01 мц. Татианы\n@Тамара f Таня\n01.05 блгв. Тамары\n", "leads to Тамара and to Татиана"},
        {"@Татиана f\n12.01 мц. Татианы\n@Татиана f\n04.07 она же\n", "given twice"},
        // The same form for a man and for a woman is no fault: the sex decides.
        {"@Александр m Саша\n23.11 блгв. кн.\n@Александра f Саша\n04.07 страстотерпицы\n", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        std::vector<std::string> errors;
        std::vector<TChurchName> names = ParseNameDaySource(c.source, "t.txt", errors);
        for (std::string& e : CheckNameDays(names))
            errors.push_back(std::move(e));
        if (*c.problem == 0) {
            EXPECT_TRUE(errors.empty()) << errors.front();
        } else {
            ASSERT_FALSE(errors.empty());
            bool found = false;
            for (const std::string& e : errors)
                found = found || e.find(c.problem) != std::string::npos;
            EXPECT_TRUE(found) << errors.front();
            EXPECT_EQ(errors.front().rfind("t.txt:", 0), 0u) << errors.front();
        }
    }
}

TEST(NameDays, TheShippedFileKeepsEverythingAndSkipsDamage)
{
    const std::string data = TNameDayCalendar::Serialize(Calendar().Names());
    TNameDayCalendar copy;
    ASSERT_TRUE(copy.Parse(data));
    ASSERT_EQ(copy.Names().size(), Calendar().Names().size());
    for (size_t i = 0; i < copy.Names().size(); ++i) {
        const TChurchName& a = copy.Names()[i];
        const TChurchName& b = Calendar().Names()[i];
        EXPECT_EQ(a.name, b.name);
        EXPECT_EQ(a.sex, b.sex);
        EXPECT_EQ(a.forms, b.forms);
        ASSERT_EQ(a.days.size(), b.days.size());
        for (size_t d = 0; d < a.days.size(); ++d) {
            EXPECT_EQ(a.days[d].Key(), b.days[d].Key());
            EXPECT_EQ(a.days[d].saint, b.days[d].saint);
        }
    }

    TNameDayCalendar damaged;
    EXPECT_FALSE(damaged.Parse("something else\nN\tТатиана\tf\t\n"));
    EXPECT_TRUE(damaged.Empty());
    ASSERT_TRUE(damaged.Parse(std::string(TNameDayCalendar::kMagic) +
                              "\nN\tТатиана\tf\tТатьяна\nD\t99.99\tбитый\nD\t12.01\tмц. Татианы\n"
                              "N\tБезДней\tm\t\nN\tПлохой\tx\tПлохо\nD\t01.01\tне его\ngarbage\n"
                              "D\t01.02\tничей\n"));
    ASSERT_EQ(damaged.Names().size(), 1u);
    EXPECT_EQ(damaged.Names()[0].days.size(), 1u);
    EXPECT_NE(damaged.Find(std::string_view("Татьяна"), kNameSexAny), nullptr);
}
