// What the identity editor offers for a person: relationship texts per sex, spouse
// candidates, the holiday selection text and the holidays of the other sex.
#include "model/PersonChoices.h"

#include "model/Holiday.h"
#include "model/Identity.h"

#include <gtest/gtest.h>

#include <memory>

using namespace orlinda;

namespace {

TIdentity* AddPerson(TIdentityList& list, const std::string& key, const std::u16string& name, bool female)
{
    auto p = std::make_unique<TIdentity>();
    p->FName = key;
    p->FDisplayName = name;
    p->FSex = female ? SexFemale : "";
    TIdentity* raw = p.get();
    list.Add(std::move(p));
    return raw;
}

THoliday* AddHoliday(THolidayList& list, int32_t id, const std::u16string& title, const std::string& sex,
                     int32_t hidden = 0)
{
    auto h = std::make_unique<THoliday>();
    h->FID = id;
    h->FName = std::to_string(id);
    h->FTitle = title;
    h->FSex = sex;
    h->FHidden = hidden;
    THoliday* raw = h.get();
    list.Add(std::move(h));
    return raw;
}

} // namespace

TEST(PersonChoices, RelationshipTextsFollowTheSexAtTheSameIndex)
{
    const struct {
        int index;
        const char16_t* male;
        const char16_t* female;
    } cases[] = {{0, u"Не указано", u"Не указано"}, {1, u"Папа", u"Мама"},       {5, u"Дядя", u"Тетя"},
                 {8, u"Друг", u"Подруга"},          {9, u"Любимый", u"Любимая"}, {13, u"Клиент", u"Клиент"}};
    for (const auto& c : cases) {
        EXPECT_EQ(RelationshipText(c.index, false), c.male) << c.index;
        EXPECT_EQ(RelationshipText(c.index, true), c.female) << c.index;
    }
    EXPECT_EQ(RelationshipTexts(true).size(), 14u);
    EXPECT_TRUE(RelationshipText(14, false).empty());
    EXPECT_TRUE(RelationshipText(-1, true).empty());
}

TEST(PersonChoices, SpouseCandidatesAreTheOtherSexSortedWithoutThePersonEdited)
{
    TIdentityList people;
    AddPerson(people, "me", u"Иван", false);
    AddPerson(people, "w1", u"яна", true);
    AddPerson(people, "w2", u"Анна", true);
    AddPerson(people, "m1", u"Борис", false);
    AddPerson(people, "w3", u"Вера", true);

    auto names = [](const std::vector<const TIdentity*>& list) {
        std::vector<std::u16string> out;
        for (const TIdentity* p : list)
            out.push_back(p->FDisplayName);
        return out;
    };
    // A man is offered the women, by name without regard to case.
    EXPECT_EQ(names(SpouseCandidates(people, "me", false)), (std::vector<std::u16string>{u"Анна", u"Вера", u"яна"}));
    // The same person switched to "Женский" is offered the men but never himself.
    EXPECT_EQ(names(SpouseCandidates(people, "me", true)), (std::vector<std::u16string>{u"Борис"}));
    // A person being added (a key not in the list yet) sees every man.
    EXPECT_EQ(names(SpouseCandidates(people, "new", true)), (std::vector<std::u16string>{u"Борис", u"Иван"}));
}

TEST(PersonChoices, SelectionTicksAndUnticksByHolidayNumber)
{
    std::string s = SelectionWith("", 12, true);
    EXPECT_TRUE(SelectionHas(s, 12));
    EXPECT_FALSE(SelectionHas(s, 1));
    s = SelectionWith(s, 40, true);
    s = SelectionWith(s, 12, false);
    EXPECT_FALSE(SelectionHas(s, 12));
    EXPECT_TRUE(SelectionHas(s, 40));
    EXPECT_EQ(s.find("12="), std::string::npos); // the key goes, not just its value
    // Any non-empty value counts as ticked.
    EXPECT_TRUE(SelectionHas("7=x\r\n", 7));
    EXPECT_FALSE(SelectionHas("7=\r\n", 7));
}

TEST(PersonChoices, OtherSexHolidaysAreUntickedOnStore)
{
    THolidayList holidays;
    AddHoliday(holidays, 10, u"8 Марта", "Female");
    AddHoliday(holidays, 11, u"23 Февраля", "Male");
    AddHoliday(holidays, 12, u"Новый год", "");
    AddHoliday(holidays, 13, u"Скрытый мужской", "Male", 1);
    std::string s;
    for (int id : {10, 11, 12, 13, 99})
        s = SelectionWith(s, id, true);

    const std::string man = SelectionWithoutOtherSex(s, holidays, false);
    EXPECT_FALSE(SelectionHas(man, 10));
    EXPECT_TRUE(SelectionHas(man, 11));
    EXPECT_TRUE(SelectionHas(man, 12));
    EXPECT_TRUE(SelectionHas(man, 99)); // unknown numbers stay

    const std::string woman = SelectionWithoutOtherSex(s, holidays, true);
    EXPECT_TRUE(SelectionHas(woman, 10));
    EXPECT_FALSE(SelectionHas(woman, 11));
    EXPECT_TRUE(SelectionHas(woman, 13)); // hidden holidays are not listed, so not touched
}

TEST(PersonChoices, LowerWideFoldsLatinAndCyrillic)
{
    EXPECT_EQ(LowerWide(u"ABC Привет ЁЇҐ"), u"abc привет ёїґ");
}
