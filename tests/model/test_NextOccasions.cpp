// The coming occasions of the tray menu: which, in what order, and how each line reads.
#include "core/DateTime.h"
#include "core/OptionsList.h"
#include "core/Utf8.h"
#include "model/BirthYear.h"
#include "model/Holiminder.h"
#include "model/Identity.h"
#include "model/NextOccasions.h"

#include <gtest/gtest.h>

using namespace orlinda;

namespace {

struct Fixture {
    TIdentityList people;
    THoliminderList bindings;
    int32_t nextID = 1;

    TIdentity* Person(const std::string& key, const std::u16string& name, TDateTime birthday, TDateTime wedding = 0)
    {
        auto p = std::make_unique<TIdentity>();
        p->FID = nextID++;
        p->FName = key;
        p->FDisplayName = name;
        p->FBirthday = birthday;
        p->FMarriageDate = wedding;
        people.Add(std::move(p));
        return people.FindByName(key);
    }

    THoliminder* Binding(const char* kind, const std::u16string& title, TDateTime date,
                         const std::vector<std::pair<std::string, std::u16string>>& recipients)
    {
        auto b = std::make_unique<THoliminder>();
        b->FID = nextID++;
        b->FName = kind;
        b->FTitle = title;
        b->FDate = date;
        TOptionsList list;
        std::u16string names;
        for (const auto& [key, name] : recipients) {
            list.SetValue(key, Utf8EncodeWide(name));
            names += (names.empty() ? u"" : u", ") + name;
        }
        b->FRecipients = list.Text();
        b->FNames = names;
        bindings.Add(std::move(b));
        return bindings.Get(bindings.Count() - 1);
    }
};

const TDateTime kNow = EncodeDateTime(2026, 12, 20, 15, 30, 0);

} // namespace

TEST(NextOccasions, SoonestFirstFromTodayOnAtMostCount)
{
    Fixture f;
    f.Person("anna", u"Анна Смирнова", EncodeDate(1996, 12, 25));
    f.Person("petr", u"Пётр Иванов", EncodeDate(1980, 3, 3), EncodeDate(2016, 12, 30));
    f.Binding("77", u"Новый год", EncodeDate(2027, 1, 1), {});
    f.Binding(BirthdayBindingName, BirthdayTitle, EncodeDate(2026, 12, 25), {{"anna", u"Анна Смирнова"}});
    f.Binding("12", u"Вчерашний праздник", EncodeDate(2026, 12, 19), {});
    f.Binding(WeddingBindingName, WeddingTitle, EncodeDate(2026, 12, 30), {{"petr", u"Пётр Иванов"}});
    f.Binding("5", u"Сегодняшний праздник", EncodeDate(2026, 12, 20), {{"anna", u"Анна Смирнова"}});
    f.Binding(BirthdayBindingName, BirthdayTitle, EncodeDate(2026, 12, 22),
              {{"anna", u"Анна Смирнова"}, {"petr", u"Пётр Иванов"}});
    f.Binding("9", u"Седьмой", EncodeDate(2027, 2, 23), {});

    const auto lines = NextOccasions(f.bindings, f.people, kNow, 5);
    ASSERT_EQ(lines.size(), 5u);
    const std::u16string expected[] = {
        u"20 дек — Сегодняшний праздник",
        u"22 дек — Анна Смирнова, Пётр Иванов",  // two people: no one age
        u"25 дек — Анна Смирнова, 30 лет",
        u"30 дек — Годовщина свадьбы: Пётр Иванов, 10 лет",
        u"1 янв — Новый год",
    };
    for (size_t i = 0; i < lines.size(); ++i)
        EXPECT_EQ(Utf8EncodeWide(lines[i].text), Utf8EncodeWide(expected[i])) << i;
    EXPECT_TRUE(lines[0].today);
    EXPECT_FALSE(lines[2].today);
    EXPECT_EQ(lines[0].personID, -1) << "a holiday opens no person";
    EXPECT_EQ(lines[2].personID, f.people.FindByName("anna")->FID);
    EXPECT_EQ(lines[2].bindingID, f.bindings.Get(1)->FID);
}

TEST(NextOccasions, UnknownYearsLongLinesAndNothingComing)
{
    Fixture f;
    f.Person("yearless", u"Олег", EncodeDate(1904, 1, 2));
    // The flag of a birthday without a year.
    SetBirthYearUnknown(*f.people.FindByName("yearless"), true);
    f.Binding(BirthdayBindingName, BirthdayTitle, EncodeDate(2027, 1, 2), {{"yearless", u"Олег"}});
    f.Binding("3", u"Очень длинное название праздника, которое в меню не помещается целиком", EncodeDate(2027, 1, 3), {});
    f.Binding(BirthdayBindingName, BirthdayTitle, EncodeDate(2027, 1, 4), {{"gone", u"Удалённый"}});
    const auto lines = NextOccasions(f.bindings, f.people, kNow, 5, 30);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(Utf8EncodeWide(lines[0].text), "2 янв — Олег");
    EXPECT_EQ(lines[1].text.size(), 30u);
    EXPECT_EQ(lines[1].text.back(), u'…');
    EXPECT_EQ(Utf8EncodeWide(lines[2].text), "4 янв — Удалённый") << "a person no longer there: the name only";
    EXPECT_EQ(lines[2].personID, -1);

    EXPECT_TRUE(NextOccasions(THoliminderList{}, f.people, kNow, 5).empty());
    EXPECT_TRUE(NextOccasions(f.bindings, f.people, kNow, 0).empty());
}
