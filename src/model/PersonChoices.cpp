#include "model/PersonChoices.h"

#include "core/OptionsList.h"
#include "model/Holiday.h"
#include "model/Identity.h"

#include <algorithm>

namespace orlinda {

namespace {

struct TRelationship {
    const char16_t* male;
    const char16_t* female;
};

constexpr TRelationship kRelationships[RelationshipCount] = {
    {u"Не указано", u"Не указано"},   {u"Папа", u"Мама"},
    {u"Сын", u"Дочь"},                {u"Брат", u"Сестра"},
    {u"Дедушка", u"Бабушка"},         {u"Дядя", u"Тетя"},
    {u"Племянник", u"Племянница"},    {u"Родственник", u"Родственник"},
    {u"Друг", u"Подруга"},            {u"Любимый", u"Любимая"},
    {u"Начальник", u"Начальник"},     {u"Коллега", u"Коллега"},
    {u"Подчиненный", u"Подчиненный"}, {u"Клиент", u"Клиент"},
};

void RemoveKey(TOptionsList& list, const std::string& key)
{
    for (int i = list.IndexOfName(key); i >= 0; i = list.IndexOfName(key))
        list.Delete(i);
}

} // namespace

std::u16string RelationshipText(int index, bool female)
{
    if (index < 0 || index >= RelationshipCount)
        return {};
    return female ? kRelationships[index].female : kRelationships[index].male;
}

std::vector<std::u16string> RelationshipTexts(bool female)
{
    std::vector<std::u16string> texts;
    for (int i = 0; i < RelationshipCount; ++i)
        texts.push_back(RelationshipText(i, female));
    return texts;
}

std::u16string LowerWide(const std::u16string& text)
{
    std::u16string out = text;
    for (char16_t& c : out) {
        if (c >= u'A' && c <= u'Z')
            c = static_cast<char16_t>(c + 0x20);
        else if (c >= 0x0410 && c <= 0x042F) // А..Я
            c = static_cast<char16_t>(c + 0x20);
        else if (c >= 0x0400 && c <= 0x040F) // Ѐ..Џ (Ё, Є, І, Ї, ...)
            c = static_cast<char16_t>(c + 0x50);
        else if (c == 0x0490) // Ґ
            c = 0x0491;
    }
    return out;
}

std::vector<const TIdentity*> SpouseCandidates(const TIdentityList& people, const std::string& selfKey, bool female)
{
    std::vector<const TIdentity*> out;
    for (int i = 0; i < people.Count(); ++i) {
        const TIdentity* p = people.Get(i);
        if (!p || p->FName == selfKey || p->IsFemale() == female)
            continue;
        out.push_back(p);
    }
    std::stable_sort(out.begin(), out.end(), [](const TIdentity* a, const TIdentity* b) {
        return LowerWide(a->FDisplayName) < LowerWide(b->FDisplayName);
    });
    return out;
}

bool HolidayForOtherSex(const THoliday& holiday, bool female)
{
    return female ? holiday.FSex == "Male" : holiday.FSex == "Female";
}

bool SelectionHas(const std::string& selection, int32_t holidayID)
{
    TOptionsList list;
    list.SetText(selection);
    return !list.GetValue(std::to_string(holidayID)).empty();
}

std::string SelectionWith(const std::string& selection, int32_t holidayID, bool checked)
{
    TOptionsList list;
    list.SetText(selection);
    const std::string key = std::to_string(holidayID);
    if (checked)
        list.SetValue(key, "+");
    else
        RemoveKey(list, key);
    return list.Text();
}

std::string SelectionWithoutOtherSex(const std::string& selection, const THolidayList& holidays, bool female)
{
    TOptionsList list;
    list.SetText(selection);
    for (int i = 0; i < holidays.Count(); ++i) {
        const THoliday* h = holidays.Get(i);
        if (h && !h->IsHidden() && HolidayForOtherSex(*h, female))
            RemoveKey(list, std::to_string(h->FID));
    }
    return list.Text();
}

} // namespace orlinda
