// How many days before an occasion its notices come.
#include "ProjectFixture.h"

#include "model/NotifyDays.h"

#include <gtest/gtest.h>

using namespace orlinda;

TEST(NotifyDays, ReadAndWritten)
{
    EXPECT_EQ(ParseNotifyDays("7,1,0"), (std::vector<int>{7, 1, 0}));
    EXPECT_EQ(ParseNotifyDays(" 0; 7 ,7,99, x1"), (std::vector<int>{7, 1, 0}));
    EXPECT_TRUE(ParseNotifyDays("").empty());
    EXPECT_EQ(NotifyDaysText({7, 1, 0}), "7,1,0");
    EXPECT_EQ(OrDefault({}), (std::vector<int>{3, 0}));
}

TEST(NotifyDays, EachChosenDayInTurnThenNoMore)
{
    const TDateTime day = EncodeDate(2026, 3, 20);
    const TDateTime morning = EncodeDateTime(2026, 3, 2, 9, 0, 0);
    // Chosen 7, 1 and 0: the first notice a week before, then the day before, then the day.
    const std::vector<int> days{7, 1, 0};
    TDateTime shown = FirstNotice(day, morning, days);
    EXPECT_EQ(shown, EncodeDate(2026, 3, 13));
    shown = NextNotice(day, shown, shown + 0.5, days);
    EXPECT_EQ(shown, EncodeDate(2026, 3, 19));
    shown = NextNotice(day, shown, shown + 0.5, days);
    EXPECT_EQ(shown, day);
    EXPECT_EQ(NextNotice(day, shown, shown + 0.5, days), 0);
    // The program's rule: three days before, then on the day; nearer than three days: today.
    EXPECT_EQ(FirstNotice(day, morning, {}), EncodeDate(2026, 3, 17));
    EXPECT_EQ(FirstNotice(day, EncodeDateTime(2026, 3, 19, 8, 0, 0), {}), EncodeDate(2026, 3, 19));
    EXPECT_EQ(NextNotice(day, EncodeDate(2026, 3, 19), EncodeDateTime(2026, 3, 19, 8, 0, 0), {}), day);
    // Only on the day; answered on the day: no more.
    EXPECT_EQ(FirstNotice(day, morning, {0}), day);
    EXPECT_EQ(NextNotice(day, day, day + 0.5, {0}), 0);
}

namespace {
class NotifyDaysProject : public orlinda::test::ProjectTest {};
} // namespace

TEST_F(NotifyDaysProject, APersonsChoiceLeadsTheBirthdayNoticesAndAHolidaysChoiceItsOwn)
{
    // Monday 2 March 2026; Анна (a week before and on the day) and Борис (the program's rule)
    // share 20 March: the notices follow both choices.
    auto anna = orlinda::test::Person("A", u"Анна", EncodeDate(1990, 3, 20));
    anna->SetOption(IdentityOptions::NotifyDays, "7,0");
    P().Identities().Add(std::move(anna));
    P().Identities().Add(orlinda::test::Person("B", u"Борис", EncodeDate(1985, 3, 20)));
    THoliminder* b = nullptr;
    for (int i = 0; i < P().Bindings().Count(); ++i)
        if (P().Bindings().Get(i)->IsBirthday())
            b = P().Bindings().Get(i);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(P().NotifyDaysOf(*b), (std::vector<int>{7, 3, 0}));
    EXPECT_EQ(b->FNotifyAt, EncodeDate(2026, 3, 13));
    EXPECT_EQ(NextNotice(b->FDate, b->FNotifyAt, EncodeDate(2026, 3, 13) + 0.5, P().NotifyDaysOf(*b)),
              EncodeDate(2026, 3, 17));

    // A holiday's choice lives in the settings under its number.
    THoliminder holiday;
    holiday.FName = "77";
    settings_.SetValue("NotifyDays.77", "1");
    EXPECT_EQ(P().NotifyDaysOf(holiday), (std::vector<int>{1}));
}
