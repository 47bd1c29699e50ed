// Name days as occasions: the person's choice or the setting for everybody, one binding a
// day with the people, the person's advance notice.
#include "ProjectFixture.h"

#include "core/AtomicFile.h"
#include "model/ChooserRecipients.h"
#include "model/NameDaySource.h"
#include "model/PersonNameDay.h"
#include "model/SettingsKeys.h"

using namespace orlinda;
using namespace orlinda::test;

namespace {

class NameDayBindingsTest : public ProjectTest {
protected:
    // The clock is set to 10 January 2026, so the coming 31 days reach to 10 February.
    NameDayBindingsTest() : ProjectTest(At(2026, 1, 10, 10)) {}

    void SetUp() override
    {
        // The delivered calendar, built from its sources into the project's folder.
        std::vector<std::string> errors;
        // Builds the name-day calendar from the delivered sources, and any source error fails the
        // test. The file must be written before ProjectTest::SetUp so that the project finds it
        // when it loads.
        const auto names = ReadNameDaySources(std::string(ORLINDA_SOURCE_DIR) + "/data/namedays", errors);
        ASSERT_TRUE(errors.empty());
        WriteFileAtomic(dir_.File("namedays.dat"), TNameDayCalendar::Serialize(names));
        ProjectTest::SetUp();
    }

    // Returns the first binding flagged as a name day on the given day, or null if there is none.
    THoliminder* NameDay(TDateTime day)
    {
        for (int i = 0; i < P().Bindings().Count(); ++i) {
            THoliminder* b = P().Bindings().Get(i);
            if (b->IsNameDay() && b->FDate == day)
                return b;
        }
        return nullptr;
    }
    int NameDayCount()
    {
        int n = 0;
        for (int i = 0; i < P().Bindings().Count(); ++i)
            n += P().Bindings().Get(i)->IsNameDay();
        return n;
    }
    // An empty nameDay leaves the option unset, so that person follows the everybody setting.
    // female sets FSex, which the calendar lookup uses.
    void Add(const std::string& key, const std::u16string& name, TDateTime birthday, const std::string& nameDay,
             bool female = true)
    {
        auto p = Person(key, name, birthday);
        if (female)
            p->FSex = SexFemale;
        if (!nameDay.empty())
            p->SetOption(IdentityOptions::NameDay, nameDay);
        P().Identities().Add(std::move(p));
    }
};

} // namespace

TEST_F(NameDayBindingsTest, OffUnlessThePersonOrTheSettingTurnsItOn)
{
    Add("A", u"Татьяна Ларина", At(1990, 1, 20), "");
    // With no option and the setting off, A gets no name day.
    EXPECT_EQ(NameDayCount(), 0);

    Add("B", u"Ларина Татьяна", At(1991, 1, 20), NameDayOption::Computed);
    THoliminder* b = NameDay(At(2026, 1, 25));
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->FTitle, u"Именины");
    EXPECT_EQ(b->FCategories, "Private");
    EXPECT_EQ(b->FNames, u"Ларина Татьяна");
    EXPECT_TRUE(b->IsPersonal());

    // The setting turns it on for everybody without a choice of their own; "off" stays off.
    settings_.SetBool(SettingsKey::NameDaysForAll, true);
    // C chose off, so the setting does not bring C in. A and B share a single binding for 25
    // January.
    Add("C", u"Татьяна Off", At(1992, 1, 20), NameDayOption::Off);
    P().RebuildBindings();
    ASSERT_EQ(NameDayCount(), 1);
    EXPECT_EQ(NameDay(At(2026, 1, 25))->FNames, u"Татьяна Ларина, Ларина Татьяна");
    // A rebuild keeps the people of the binding.
    P().RebuildBindings();
    EXPECT_EQ(NameDay(At(2026, 1, 25))->FNames, u"Татьяна Ларина, Ларина Татьяна");
}

TEST_F(NameDayBindingsTest, TheDayIsTheAngelDayOrTheChosenOne)
{
    struct Case {
        const char* key;
        std::u16string name;
        TDateTime birthday;
        std::string option;
        bool female;
        TDateTime day; // 0: no name day in the coming 31 days
    } cases[] = {
        {"T1", u"Татьяна", At(1990, 1, 20), "auto", true, At(2026, 1, 25)},
        {"T2", u"Татьяна", At(1990, 1, 26), "auto", true, 0},               // her day is 17 July
        {"T3", u"Татьяна", At(1990, 1, 26), "12.01", true, At(2026, 1, 25)}, // chosen
        {"T4", u"Татьяна", 0, "auto", true, At(2026, 1, 25)},               // no birthday: the year's first
        {"T5", u"Саша", At(1990, 1, 1), "auto", false, 0},                  // Александр: no day in January
        {"T6", u"Ксения", At(1990, 1, 1), "auto", true, At(2026, 2, 6)},
        {"T7", u"Артур", At(1990, 1, 1), "auto", false, 0},                 // not in the calendar
        {"T8", u"Татьяна", At(1990, 1, 26), "31.12", true, 0},              // a day the name lacks: computed
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        // The list is cleared for each case, so each case sees only its own person's bindings.
        P().Identities().Clear();
        Add(c.key, c.name, c.birthday, c.option, c.female);
        if (c.day == 0) {
            EXPECT_EQ(NameDayCount(), 0);
        } else {
            ASSERT_NE(NameDay(c.day), nullptr);
            EXPECT_EQ(NameDayCount(), 1);
        }
    }
}

TEST_F(NameDayBindingsTest, NoticeComesWithThePersonsAdvanceNotice)
{
    auto p = Person("N", u"Татьяна", At(1990, 1, 20));
    p->FSex = SexFemale;
    p->SetOption(IdentityOptions::NameDay, NameDayOption::Computed);
    // With seven days' notice, the 25 January name day is notified on 25 − 7 = 18 January.
    p->SetOption(IdentityOptions::NotifyDays, "7");
    P().Identities().Add(std::move(p));
    ASSERT_NE(NameDay(At(2026, 1, 25)), nullptr);
    EXPECT_EQ(NameDay(At(2026, 1, 25))->FNotifyAt, At(2026, 1, 18));
}

TEST_F(NameDayBindingsTest, TheEditorsText)
{
    auto p = Person("E", u"Татьяна", At(1990, 1, 20));
    p->FSex = SexFemale;
    // The person has no name-day option here. The result is not on, yet it still carries the
    // calendar rule, whose text gives the date and the entry.
    const TPersonNameDay day = PersonNameDay(P().NameDays(), *p, false, 2026);
    ASSERT_NE(day.rule, nullptr);
    EXPECT_FALSE(day.on);
    EXPECT_EQ(NameDayText(*day.rule, 2026), u"25 января (мц. Татианы)");
}

TEST_F(NameDayBindingsTest, TheChooserGreetsOnTheNameDaysOccasion)
{
    Add("G", u"Татьяна", At(1990, 1, 20), NameDayOption::Computed);
    THoliminder* b = NameDay(At(2026, 1, 25));
    ASSERT_NE(b, nullptr);
    // The chooser's occasion uses NameDayHolidayID for both its holiday IDs, and the binding's
    // year, 2026.
    const TChooserOccasion o = ChooserOccasion(P().Holidays(), *b);
    EXPECT_EQ(o.holidayID, NameDayHolidayID);
    EXPECT_EQ(o.holidayUID, NameDayHolidayID);
    EXPECT_EQ(o.year, 2026);
}

TEST_F(NameDayBindingsTest, TurningTheSettingOnRebuildsTheOccasions)
{
    Add("S", u"Татьяна", At(1990, 1, 20), "");
    EXPECT_EQ(NameDayCount(), 0);
    // Changing the setting rebuilds the bindings by itself, with no call to RebuildBindings, in
    // both directions.
    settings_.SetBool(SettingsKey::NameDaysForAll, true);
    EXPECT_EQ(NameDayCount(), 1);
    settings_.SetBool(SettingsKey::NameDaysForAll, false);
    EXPECT_EQ(NameDayCount(), 0);
}
