// Spouse links kept two-sided after adding and editing a person.
#include "model/SpouseLinks.h"

#include "model/Identity.h"

#include <gtest/gtest.h>

#include <memory>

using namespace orlinda;

namespace {

TIdentity* Add(TIdentityList& people, const std::string& key, const std::u16string& name)
{
    auto p = std::make_unique<TIdentity>();
    p->FName = key;
    p->FDisplayName = name;
    TIdentity* raw = p.get();
    people.Add(std::move(p));
    return raw;
}

} // namespace

TEST(SpouseLinks, StayTwoSided)
{
    TIdentityList people;
    TIdentity* ivan = Add(people, "i", u"Иван");
    TIdentity* maria = Add(people, "m", u"Мария");
    TIdentity* petr = Add(people, "p", u"Пётр");
    // Maria was Petr's wife; Ivan is added as her husband.
    maria->FSpouse = "p";
    petr->FSpouse = "m";
    ivan->FSpouse = "m";
    LinkSpouseAfterAdd(people, *ivan);
    EXPECT_EQ(maria->FSpouse, "i");
    EXPECT_EQ(petr->FSpouse, "");
    // Ivan is edited to have no spouse: Maria loses the link.
    ivan->FSpouse.clear();
    LinkSpouseAfterEdit(people, *ivan, "m");
    EXPECT_EQ(maria->FSpouse, "");
    // Petr is edited to name Maria.
    petr->FSpouse = "m";
    LinkSpouseAfterEdit(people, *petr, "");
    EXPECT_EQ(maria->FSpouse, "p");
}
