// The greeting chooser's rows without its window: which people of a binding are listed,
// with which keys and "Status", and what confirming queues.
#include "ProjectFixture.h"

#include "core/Windows1251.h"

#include "core/MultiOptions.h"
#include "core/Utf8.h"
#include "model/BirthYear.h"
#include "model/ChooserRecipients.h"
#include "model/Settings.h"
#include "model/UsageHistory.h"

using namespace orlinda;
using namespace orlinda::test;

namespace {

class ChooserRowsTest : public ProjectTest {
protected:
    TIdentity* AddPerson(const std::string& key, const std::u16string& name, const std::string& options = "",
                         const std::string& email = "", TDateTime birthday = 0, const std::string& sex = "")
    {
        auto p = Person(key, name, birthday);
        p->FOptions = options;
        p->FEmail = email;
        p->FSex = sex;
        P().Identities().Add(std::move(p));
        return P().Identities().FindByName(key);
    }

    std::unique_ptr<THoliminder> MakeBinding(const std::string& holiday, TDateTime date,
                                             const std::vector<std::u16string>& names)
    {
        auto b = std::make_unique<THoliminder>();
        b->FName = holiday;
        b->FTitle = u"Праздник";
        b->FDate = date;
        TOptionsList people;
        int n = 0;
        for (const auto& name : names)
            people.SetValue("K" + std::to_string(++n), Utf8EncodeWide(name));
        b->FRecipients = people.Text();
        return b;
    }

    int Build(const THoliminder& b)
    {
        occasion_ = ChooserOccasion(P().Holidays(), b);
        return BuildRecipientRows(P(), b, occasion_, rows_);
    }

    std::string Row(const std::u16string& name, const char* key)
    {
        TOptionsList* row = rows_.Find(std::to_string(IdentityCRC(name)));
        return row ? row->GetValue(key) : "<no row>";
    }

    TChooserOccasion occasion_;
    TMultiOptions rows_;
};

TEST_F(ChooserRowsTest, BlankOrUnknownRecipientsGiveNobodyOrAllGreeted)
{
    THoliminder blank;
    blank.FName = "1";
    blank.FRecipients = "  \r\n ";
    EXPECT_EQ(Build(blank), ChooserResult::NobodyToGreet);
    // Nobody of these names is known.
    EXPECT_EQ(Build(*MakeBinding("1", At(2026, 3, 5), {u"Никто"})), ChooserResult::AllGreeted);
    EXPECT_EQ(rows_.Count(), 0);
}

TEST_F(ChooserRowsTest, RowsAreSortedWithoutCaseAndEachPersonOnce)
{
    AddPerson("P1", u"борис", "", "b@x.ru");
    AddPerson("P2", u"Анна", "", "a@x.ru");
    AddPerson("P3", u"Виктор", "", "v@x.ru");
    // Two names that resolve to the same person (blanks around the name) give one row.
    ASSERT_EQ(Build(*MakeBinding("1", At(2026, 3, 5), {u"Виктор", u"борис", u" Виктор ", u"Анна"})),
              ChooserResult::Nothing);
    ASSERT_EQ(rows_.Count(), 3);
    EXPECT_EQ(rows_.Get(0)->GetValue("Name"), Utf8EncodeWide(u"Анна"));
    EXPECT_EQ(rows_.Get(1)->GetValue("Name"), Utf8EncodeWide(u"борис"));
    EXPECT_EQ(rows_.Get(2)->GetValue("Name"), Utf8EncodeWide(u"Виктор"));
    EXPECT_TRUE(rows_.Get(0)->GetBool("IsChecked"));
}

TEST_F(ChooserRowsTest, KeysOfARow)
{
    TOptionsList o;
    o.SetValue("FStyle", "1");
    o.SetValue("FTarget", "4");
    o.SetValue("Extra", "kept");
    AddPerson("P1", u"Анна", o.Text(), "a@x.ru", EncodeDate(1990, 3, 6), SexFemale);
    AddPerson("P2", u"Борис", "", "b@x.ru", EncodeDate(1990, 3, 7));
    AddPerson("P3", u"Вера", "", "v@x.ru");  // no birthday
    TOptionsList unknownYear;
    unknownYear.SetBool(BirthYear::UnknownKey, true);
    AddPerson("P4", u"Глеб", unknownYear.Text(), "g@x.ru", EncodeDate(1900, 3, 5));
    // Brought in from a phone with nothing that told the sex: texts for either sex only.
    TIdentity* unknownSex = AddPerson("P5", u"Анна Петрова", "", "ap@x.ru");
    unknownSex->SetSex(0);
    ASSERT_EQ(Build(*MakeBinding("1", At(2026, 3, 5), {u"Анна", u"Борис", u"Вера", u"Глеб", u"Анна Петрова"})),
              ChooserResult::Nothing);
    EXPECT_EQ(Row(u"Анна Петрова", "FSex"), "0");
    // The age counts to the day after the occasion: 36 the day before the birthday.
    EXPECT_EQ(Row(u"Анна", "FAge"), "36");
    EXPECT_EQ(Row(u"Борис", "FAge"), "35");
    EXPECT_EQ(Row(u"Вера", "FAge"), "0");
    EXPECT_EQ(Row(u"Глеб", "FAge"), "0");
    EXPECT_EQ(Row(u"Анна", "FSex"), "2");
    EXPECT_EQ(Row(u"Борис", "FSex"), "1");
    EXPECT_EQ(Row(u"Анна", "FStyle"), "2");
    EXPECT_EQ(Row(u"Борис", "FStyle"), "1");
    EXPECT_EQ(Row(u"Анна", "FTarget"), "4");
    EXPECT_EQ(Row(u"Борис", "FTarget"), "0");
    EXPECT_EQ(Row(u"Анна", "Extra"), "kept");
    EXPECT_EQ(Row(u"Анна", "Email"), "a@x.ru");
}

TEST_F(ChooserRowsTest, StatusRules)
{
    struct Case {
        std::u16string name;
        std::string congratType, email, vk, ok;
        std::string status;
    };
    const std::vector<Case> cases = {
        {u"Почта", "", "p@x.ru", "", "", ""},
        {u"БезПочты", "0", "", "", "", RecipientStatus::NoEmail},
        {u"Вк", "1", "", "vk.com/id1", "", ""},
        {u"ВкБез", "2", "p@x.ru", "", "", RecipientStatus::NoURLVkontakte},
        {u"Ок", "4", "", "", "Имя", ""},
        {u"ОкБез", "3", "p@x.ru", "", "", RecipientStatus::NoURLOdnoklassniki},
        {u"Отправлено", "0", "s@x.ru", "", "", RecipientStatus::Sent},
        {u"Отправляется", "0", "q@x.ru", "", "", RecipientStatus::Sending},
        {u"ОтправленоБезПочты", "0", "", "", "", RecipientStatus::Sent},
    };
    std::vector<std::u16string> names;
    int n = 0;
    for (const Case& c : cases) {
        TOptionsList o;
        o.SetValue("CongratType", c.congratType);
        o.SetValue("URLVkontakte", c.vk);
        o.SetValue("URLOdnoklassniki", c.ok);
        AddPerson("P" + std::to_string(++n), c.name, o.Text(), c.email);
        names.push_back(c.name);
    }
    const auto binding = MakeBinding("77", At(2026, 3, 5), names);
    const THoliminder& b = *binding;
    // Greeted this year for this holiday (other years and holidays do not count).
    TUsageHistory& history = P().Greeter().History();
    history.RecordUsage(IdentityCRC(u"Отправлено"), 77, 0, 2026);
    history.RecordUsage(IdentityCRC(u"ОтправленоБезПочты"), 77, 0, 2026);
    history.RecordUsage(IdentityCRC(u"Почта"), 77, 0, 2025);
    history.RecordUsage(IdentityCRC(u"Почта"), 78, 0, 2026);
    // Queued and not yet sent; a greeting of another holiday does not count.
    for (int holiday : {77, 78}) {
        auto g = std::make_unique<TGreeting>();
        g->FName = "G" + std::to_string(holiday);
        g->FHolidayID = holiday;
        g->FIdentityCRC = IdentityCRC(holiday == 77 ? u"Отправляется" : u"Вк");
        g->FStatus = GreetingSending;
        P().Greetings().Add(std::move(g));
    }
    ASSERT_EQ(Build(b), ChooserResult::Nothing);
    for (const Case& c : cases) {
        SCOPED_TRACE(Utf8EncodeWide(c.name));
        EXPECT_EQ(Row(c.name, "Status"), c.status);
        EXPECT_EQ(Row(c.name, "IsChecked"), c.status.empty() ? "TRUE" : "");
    }
}

TEST_F(ChooserRowsTest, OnlyPeopleWithAStatusGiveAllGreeted)
{
    AddPerson("P1", u"Анна");  // no e-mail
    P().Greeter().History().RecordUsage(IdentityCRC(u"Анна"), 1, 0, 2026);
    EXPECT_EQ(Build(*MakeBinding("1", At(2026, 3, 5), {u"Анна"})), ChooserResult::AllGreeted);
    EXPECT_EQ(rows_.Count(), 1);
}

TEST_F(ChooserRowsTest, OccasionOfABinding)
{
    auto h = Holiday(120, u"День", "0301");
    TOptionsList o;
    o.SetValue("UID", "9001");
    h->FOptions = o.Text();
    P().Holidays().Add(std::move(h));
    P().Holidays().Add(Holiday(121, u"Другой", "0302"));
    struct Case {
        std::string name;
        int32_t id, uid;
    };
    for (const Case& c : std::vector<Case>{{"120", 120, 9001}, {"121", 121, 121}, {"1", 1, 1}, {"x", -1, -1}}) {
        THoliminder b;
        b.FName = c.name;
        b.FDate = At(2027, 1, 2);
        const TChooserOccasion occ = ChooserOccasion(P().Holidays(), b);
        EXPECT_EQ(occ.holidayID, c.id) << c.name;
        EXPECT_EQ(occ.holidayUID, c.uid) << c.name;
        EXPECT_EQ(occ.year, 2027);
    }
}

TEST_F(ChooserRowsTest, ConfirmingQueuesTickedRowsWithText)
{
    TOptionsList vk;
    vk.SetValue("CongratType", "2");
    vk.SetValue("URLVkontakte", "vk.com/id5");
    AddPerson("P1", u"Анна", "", "a@x.ru");
    AddPerson("P2", u"Борис", vk.Text());
    AddPerson("P3", u"Вера", "", "v@x.ru");
    Settings().SetValue("Sender", "Я");
    const auto binding = MakeBinding("1", At(2026, 3, 5, 0, 0, 0), {u"Анна", u"Борис", u"Вера"});
    const THoliminder& b = *binding;
    ASSERT_EQ(Build(b), ChooserResult::Nothing);
    rows_.Get(0)->SetValue("FText", Utf8EncodeWide(u"С днём рождения!"));
    rows_.Get(0)->SetValue("WishID", "17");
    rows_.Get(1)->SetValue("FText", Utf8EncodeWide(u"Поздравляю"));
    rows_.Get(2)->SetBool("IsChecked", false);
    EXPECT_EQ(ConfirmGreetings(P(), b, occasion_, rows_, u"Тема"), ChooserResult::Queued);
    ASSERT_EQ(P().Greetings().Count(), 2);
    const TGreeting* a = P().Greetings().Get(0);
    const TGreeting* v = P().Greetings().Get(1);
    EXPECT_NE(a->FName, v->FName);
    EXPECT_EQ(a->FWishID, 17);
    EXPECT_EQ(a->FHolidayID, 1);
    EXPECT_EQ(a->FIdentityCRC, IdentityCRC(u"Анна"));
    EXPECT_EQ(a->FText, u"С днём рождения!");
    EXPECT_EQ(a->FSubject, u"Тема");
    EXPECT_EQ(a->FSender, "Я");
    EXPECT_EQ(a->FType, 0);
    EXPECT_EQ(a->FStatus, 0);
    EXPECT_EQ(a->FRecipient, "a@x.ru");
    EXPECT_EQ(a->FDate, b.FDate);
    EXPECT_EQ(v->FWishID, 0);
    EXPECT_EQ(v->FType, 2);
    EXPECT_EQ(v->FRecipient, "vk.com/id5");
    // Reopened now, both are being sent.
    ASSERT_EQ(Build(b), ChooserResult::Nothing);
    EXPECT_EQ(Row(u"Анна", "Status"), RecipientStatus::Sending);
    EXPECT_EQ(Row(u"Вера", "Status"), "");
    Settings().Clear();
}

TEST_F(ChooserRowsTest, AFailedGreetingComesBackWithItsTextAndIsReplacedWhenSentAnew)
{
    AddPerson("P1", u"Анна", "", "a@x.ru");
    const auto binding = MakeBinding("1", At(2026, 3, 5), {u"Анна"});
    ASSERT_EQ(Build(*binding), ChooserResult::Nothing);
    rows_.Get(0)->SetValue("FText", Utf8EncodeWide(u"Мой текст"));
    rows_.Get(0)->SetValue("WishID", "-42");
    ASSERT_EQ(ConfirmGreetings(P(), *binding, occasion_, rows_, u"Тема"), ChooserResult::Queued);
    TGreeting* queued = P().Greetings().Get(0);
    queued->FStatus = GreetingFailed;
    queued->FErrorStr = Utf16ToCp1251(u"Не указан адрес почтового сервера");

    // Opened again: the person can be greeted, with the reason and the text chosen before.
    ASSERT_EQ(Build(*binding), ChooserResult::Nothing);
    EXPECT_EQ(Row(u"Анна", "Status"), "");
    EXPECT_EQ(Utf8DecodeWide(Row(u"Анна", "Failure")), u"не отправлено: Не указан адрес почтового сервера");
    EXPECT_EQ(Utf8DecodeWide(Row(u"Анна", "FText")), u"Мой текст");
    EXPECT_EQ(Row(u"Анна", "WishID"), "-42");
    // Sent anew, it takes the failed one's place.
    ASSERT_EQ(ConfirmGreetings(P(), *binding, occasion_, rows_, u"Тема"), ChooserResult::Queued);
    ASSERT_EQ(P().Greetings().Count(), 1);
    EXPECT_EQ(P().Greetings().Get(0)->FStatus, GreetingWaiting);
}

TEST_F(ChooserRowsTest, ResultsOfConfirming)
{
    AddPerson("P1", u"А", "", "a@x.ru");
    AddPerson("P2", u"Б", "", "b@x.ru");
    AddPerson("P3", u"В", "", "c@x.ru");
    const auto binding = MakeBinding("1", At(2026, 3, 5), {u"А", u"Б", u"В"});
    const THoliminder& b = *binding;
    struct Case {
        std::vector<int> texts;  // 1 text, 0 none, -1 unticked
        int result;
    };
    const std::vector<Case> cases = {
        {{1, 0, 1}, ChooserResult::QueuedSomeMissing}, {{1, 1, 0}, ChooserResult::QueuedSomeMissing},
        {{0, 0, -1}, ChooserResult::NoTexts},          {{-1, -1, -1}, ChooserResult::Nothing},
        {{1, 1, 1}, ChooserResult::Queued},
    };
    for (const Case& c : cases) {
        while (P().Greetings().Count())
            P().Greetings().Delete(0);
        ASSERT_EQ(Build(b), ChooserResult::Nothing);
        for (int i = 0; i < 3; ++i) {
            rows_.Get(i)->SetBool("IsChecked", c.texts[i] >= 0);
            rows_.Get(i)->SetValue("FText", c.texts[i] > 0 ? "text" : "");
        }
        EXPECT_EQ(ConfirmGreetings(P(), b, occasion_, rows_, u"s"), c.result);
    }
}

} // namespace
