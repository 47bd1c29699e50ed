// The holiday recipients: who is listed for a holiday, their ticks, and what OK writes.
#include "model/RecipientRows.h"

#include "model/Holiday.h"
#include "model/Identity.h"
#include "model/PersonChoices.h"

#include <gtest/gtest.h>

#include <memory>

using namespace orlinda;

namespace {

class RecipientRowsTest : public ::testing::Test {
protected:
    TIdentity* Add(const std::string& key, const std::u16string& name, bool female, const std::string& holidays = "")
    {
        auto p = std::make_unique<TIdentity>();
        p->FName = key;
        p->FDisplayName = name;
        p->FSex = female ? SexFemale : "";
        p->FHolidays = holidays;
        TIdentity* raw = p.get();
        people.Add(std::move(p));
        return raw;
    }
    const THoliday& Holiday(int32_t id, const std::string& sex)
    {
        holiday_ = std::make_unique<THoliday>();
        holiday_->FID = id;
        holiday_->FName = std::to_string(id);
        holiday_->FSex = sex;
        return *holiday_;
    }
    static std::vector<std::u16string> Names(const std::vector<TRecipientRow>& rows)
    {
        std::vector<std::u16string> out;
        for (const TRecipientRow& r : rows)
            out.push_back(r.person->FDisplayName);
        return out;
    }
    TIdentityList people;
    std::unique_ptr<THoliday> holiday_;
};

} // namespace

TEST_F(RecipientRowsTest, ListedBySexSortedAndCaseDuplicatesOnce)
{
    Add("a", u"олег", false);
    Add("b", u"Анна", true, "9=+\r\n");
    Add("c", u"Олег", false, "9=+\r\n");
    Add("d", u"Борис", false);
    Add("e", u"Вера", true);

    const std::vector<TRecipientRow> all = RecipientRows(people, Holiday(9, ""));
    EXPECT_EQ(Names(all), (std::vector<std::u16string>{u"Анна", u"Борис", u"Вера", u"олег"}));
    EXPECT_TRUE(all[0].checked);
    EXPECT_FALSE(all[3].checked); // the first "олег" of the list, not the ticked "Олег"

    EXPECT_EQ(Names(RecipientRows(people, Holiday(9, "Female"))), (std::vector<std::u16string>{u"Анна", u"Вера"}));
    EXPECT_EQ(Names(RecipientRows(people, Holiday(9, "Male"))), (std::vector<std::u16string>{u"Борис", u"олег"}));
}

TEST_F(RecipientRowsTest, WomenOnlyHolidayLeavesTheMensSelectionsAlone)
{
    TIdentity* man = Add("m", u"Иван", false, "8=+\r\n");
    TIdentity* woman = Add("w", u"Мария", true);
    std::vector<TRecipientRow> rows = RecipientRows(people, Holiday(8, "Female"));
    ASSERT_EQ(rows.size(), 1u);
    rows[0].checked = true;
    ApplyRecipientRows(rows, 8);
    EXPECT_TRUE(SelectionHas(woman->FHolidays, 8));
    EXPECT_EQ(man->FHolidays, "8=+\r\n");
}

TEST_F(RecipientRowsTest, UntickingEverybodyRemovesTheKeyAndKeepsTheOthers)
{
    TIdentity* a = Add("a", u"Анна", true, "8=+\r\n3=+\r\n");
    TIdentity* b = Add("b", u"Борис", false, "8=+\r\n");
    std::vector<TRecipientRow> rows = RecipientRows(people, Holiday(8, ""));
    for (TRecipientRow& r : rows)
        r.checked = false;
    ApplyRecipientRows(rows, 8);
    EXPECT_EQ(a->FHolidays, "3=+\r\n");
    EXPECT_EQ(b->FHolidays, "");
}
