// The event scan, what the notification window is handed, and the user's answers.
#include "ProjectFixture.h"

#include "core/Unicode.h"
#include "model/NotificationTexts.h"

#include <functional>

using namespace orlinda;
using namespace orlinda::test;

namespace {

class ScanTest : public ProjectTest {
protected:
    ScanTest() : ProjectTest(At(2026, 3, 2, 9, 5)) {} // Monday 2 March 2026, 09:05

    TReminder* AddReminder(const std::u16string& text, TDateTime start, int kind = ReminderOnce)
    {
        auto r = Reminder(text, start, kind);
        TReminder* raw = r.get();
        P().Reminders().Add(std::move(r));
        // Shown as due: the moment is now or earlier.
        raw->FNext = start;
        return raw;
    }
    THoliminder* AddBinding(TDateTime date, const std::u16string& names, TDateTime notifyAt)
    {
        auto b = std::make_unique<THoliminder>();
        b->FName = "1";
        b->FTitle = u"День рождения";
        b->FDate = date;
        b->FNotifyAt = notifyAt;
        b->FNames = names;
        THoliminder* raw = b.get();
        P().Bindings().Add(std::move(b));
        return raw;
    }
    int32_t ShownID() const { return window_.Last() ? window_.Last()->FID : -1; }
};

TEST_F(ScanTest, TimerRunsFiveSecondsThenFifteen)
{
    EXPECT_EQ(P().TimerInterval(), 5000);
    EXPECT_TRUE(P().TimerEnabled());
    P().ScanTick();
    EXPECT_EQ(P().TimerInterval(), 15000);
    EXPECT_TRUE(P().TimerEnabled());
}

TEST_F(ScanTest, OneEventPerTickRemindersFirstInListOrder)
{
    THoliminder* b = AddBinding(Today() + 3, u"Анна", Today());
    TReminder* first = AddReminder(u"Первое", At(2026, 3, 2, 9, 0));
    TReminder* second = AddReminder(u"Второе", At(2026, 3, 2, 8, 0));
    AddReminder(u"Позже", At(2026, 3, 2, 9, 6));

    P().ScanTick();
    EXPECT_EQ(window_.ShownCount(), 1);
    EXPECT_EQ(ShownID(), first->FID);
    P().ScanTick(); // the window is busy
    EXPECT_EQ(window_.ShownCount(), 1);

    EXPECT_TRUE(P().AnswerNotification(first->FID, 2).close);
    window_.CloseNotification();
    P().ScanTick();
    EXPECT_EQ(ShownID(), second->FID);
    P().AnswerNotification(second->FID, 4); // switched off
    window_.CloseNotification();
    P().ScanTick();
    EXPECT_EQ(ShownID(), b->FID);
    EXPECT_EQ(window_.ShownCount(), 3);
}

TEST_F(ScanTest, StackedNoticesNeverHoldAReminderBackAndDueHolidaysComeTogether)
{
    window_.SetStacks(true);
    THoliminder* anna = AddBinding(Today(), u"Анна (35 лет)", Today());
    P().ScanTick();
    ASSERT_EQ(window_.Showing().size(), 1u);
    EXPECT_EQ(ShownID(), anna->FID);

    // The holiday notice is still open: a reminder that falls due comes up beside it.
    TReminder* pills = AddReminder(u"Таблетки", At(2026, 3, 2, 9, 0));
    P().ScanTick();
    ASSERT_EQ(window_.Showing().size(), 2u);
    EXPECT_EQ(ShownID(), pills->FID);
    P().ScanTick();  // nothing twice
    EXPECT_EQ(window_.Showing().size(), 2u);

    // Two more birthdays due at once: one notice lists both, each with its own link.
    THoliminder* boris = AddBinding(Today(), u"Борис", Today());
    THoliminder* vera = AddBinding(Today() + 2, u"Вера", Today());
    P().ScanTick();
    ASSERT_EQ(window_.Showing().size(), 3u);
    const TNotification& both = *window_.Last();
    EXPECT_EQ(both.Members, (std::vector<int32_t>{boris->FID, vera->FID}));
    EXPECT_EQ(both.Caption, u"Напоминание о праздниках");
    EXPECT_NE(both.Text.find(u"Борис <a href=\"orlinda:congratulate:"), std::u16string::npos);
    EXPECT_NE(both.Text.find(u"Вера</p>"), std::u16string::npos);  // not yet: no link

    // A listed holiday that goes closes its notice.
    P().Bindings().Remove(boris);
    EXPECT_EQ(window_.Showing().size(), 2u);
}

TEST_F(ScanTest, NothingComesUpWhileADialogIsOpen)
{
    AddReminder(u"Первое", At(2026, 3, 2, 9, 0));
    P().SetDialogOpen(true);
    P().ScanTick();
    EXPECT_EQ(window_.ShownCount(), 0);
    P().SetDialogOpen(false);
    P().ScanTick();
    EXPECT_EQ(window_.ShownCount(), 1);
}

TEST_F(ScanTest, BindingsWithNobodyToGreetOrNotYetDueAreNotShown)
{
    AddBinding(Today() + 3, u"  ", Today());
    AddBinding(Today() + 5, u"Борис", Today() + 2);
    auto* disabled = AddReminder(u"Выключено", At(2026, 3, 2, 8));
    disabled->FEnabled = 0;
    auto* nothing = AddReminder(u"Ничего", At(2026, 3, 2, 8));
    nothing->FNext = 0;
    P().ScanTick();
    EXPECT_EQ(window_.ShownCount(), 0);
    clock_.Set(Today() + 2);
    P().ScanTick();
    EXPECT_EQ(window_.ShownCount(), 1);
    EXPECT_NE(window_.Last()->Text.find(u"Борис"), std::u16string::npos);
}

TEST_F(ScanTest, ReminderNotificationContents)
{
    TReminder* r = AddReminder(u"Купить <хлеб>", At(2026, 3, 2, 9, 0));
    P().ScanTick();
    ASSERT_TRUE(window_.Last());
    const TNotification& n = *window_.Last();
    EXPECT_EQ(n.Caption, u"Напоминание");
    EXPECT_EQ(n.Text, u"<font size=+1>Купить &lt;хлеб&gt;</font>");
    EXPECT_EQ(n.CloseCode, 2);
    EXPECT_EQ(n.Sound, r->FSound);
    EXPECT_EQ(n.Menu, &menu_);
    EXPECT_EQ(n.MenuButton, u"1|17|Напомнить позже...");
    const std::array<std::u16string, 5> buttons = {u"2|15|ОК", u"4|24|Отключить", u"3|14|Редактировать...",
                                                    u"5|16|Удалить...", u"6|26|Помощь..."};
    EXPECT_EQ(n.Buttons, buttons);
    EXPECT_EQ(P().ShowReminderNotification(nullptr), 501);
    EXPECT_EQ(P().ShowHolidayNotification(nullptr), 501);
}

TEST_F(ScanTest, SnoozeMenuFollowsTheHourAndTheKind)
{
    struct Case {
        int hour, minute, kind;
        std::vector<int> hidden;
    } cases[] = {
        {9, 5, ReminderOnce, {}},
        {13, 59, ReminderOnce, {}},
        {14, 30, ReminderOnce, {170}},
        {16, 0, ReminderOnce, {170, 180}},
        {9, 5, ReminderDaily, {200, 300, 500, 800}},
        {16, 0, ReminderWeekDays, {170, 180, 200, 300, 500, 800}},
        {9, 5, ReminderMonthly, {800}},
        {9, 5, ReminderYearly, {}},
    };
    for (const Case& c : cases) {
        clock_.Set(At(2026, 3, 2, c.hour, c.minute));
        TReminder r;
        r.FKind = c.kind;
        P().ShowReminderNotification(&r);
        EXPECT_EQ(menu_.HiddenCodes(), c.hidden) << c.hour << ":" << c.minute << " kind " << c.kind;
        window_.CloseNotification();
    }
}

TEST_F(ScanTest, HolidayNotificationOffersCongratulationOnTheDay)
{
    THoliminder* b = AddBinding(Today() + 3, u"Анна, Борис", Today());
    P().ScanTick();
    ASSERT_TRUE(window_.Last());
    TNotification n = *window_.Last();
    EXPECT_EQ(n.Caption, u"Напоминание о празднике");
    EXPECT_EQ(n.CloseCode, 7);
    EXPECT_EQ(n.Sound, "");
    EXPECT_EQ(n.Menu, nullptr);
    EXPECT_EQ(n.MenuButton, u"");
    EXPECT_EQ(n.Buttons, (std::array<std::u16string, 5>{u"7|15|ОК", u"9|26|Помощь...", u"", u"", u""}));
    EXPECT_EQ(n.Text, HolidayHtml(3, u"День рождения", u"Анна, Борис"));

    window_.CloseNotification();
    clock_.Set(Today() + 3);
    P().ShowHolidayNotification(b);
    n = *window_.Last();
    EXPECT_EQ(n.Buttons, (std::array<std::u16string, 5>{u"8|27|Поздравить...", u"7|15|ОК", u"9|26|Помощь...", u"", u""}));
    EXPECT_NE(n.Text.find(u"Сегодня:"), std::u16string::npos);
}

TEST_F(ScanTest, ReminderAnswers)
{
    TReminder* daily = AddReminder(u"Каждый день", At(2026, 3, 2, 9, 0), ReminderDaily);
    const int32_t id = daily->FID;

    TNotificationAnswer a = P().AnswerNotification(id, 2); // OK at 09:05
    EXPECT_TRUE(a.close);
    EXPECT_EQ(daily->FNext, At(2026, 3, 3, 9, 0));

    a = P().AnswerNotification(id, 110);
    EXPECT_TRUE(a.close);
    EXPECT_NEAR(daily->FNext, At(2026, 3, 2, 9, 15), 1e-9);

    a = P().AnswerNotification(id, 3);
    EXPECT_TRUE(a.close);
    EXPECT_EQ(a.editReminder, id);

    a = P().AnswerNotification(id, 6);
    EXPECT_FALSE(a.close);
    EXPECT_EQ(a.helpPage, "dlg_notify.htm");

    // A code that is no snooze choice changes nothing.
    const TDateTime before = daily->FNext;
    a = P().AnswerNotification(id, 7);
    EXPECT_FALSE(a.close);
    EXPECT_EQ(daily->FNext, before);

    a = P().AnswerNotification(id, 4);
    EXPECT_TRUE(a.close);
    EXPECT_EQ(daily->FEnabled, 0);

    // Deleting asks first; the deletion closes the window showing it.
    P().ShowReminderNotification(daily);
    a = P().AnswerNotification(id, 5);
    EXPECT_FALSE(a.close);
    EXPECT_TRUE(a.confirmDelete);
    EXPECT_FALSE(window_.Available());
    EXPECT_TRUE(P().DeleteReminder(id));
    EXPECT_TRUE(window_.Available());
    EXPECT_EQ(P().Reminders().Count(), 0);
    EXPECT_FALSE(P().DeleteReminder(id));

    // Reminder codes for an identifier that is gone keep the window.
    EXPECT_FALSE(P().AnswerNotification(id, 2).close);

    // Every answer was saved by the window's subscriber.
    TReminderList saved;
    saved.LoadFromFile(dir_.File("reminders.dat"));
    EXPECT_EQ(saved.Count(), 0);
}

TEST_F(ScanTest, HolidayAnswers)
{
    THoliminder* b = AddBinding(Today() + 3, u"Анна", Today());
    const int32_t id = b->FID;
    // Acknowledged before the day: once more on the day itself.
    EXPECT_TRUE(P().AnswerNotification(id, 7).close);
    EXPECT_EQ(b->FNotifyAt, Today() + 3);
    // Acknowledged on the day: no more.
    clock_.Set(Today() + 3 + 0.5);
    EXPECT_TRUE(P().AnswerNotification(id, 7).close);
    EXPECT_EQ(b->FNotifyAt, 0);

    b->FNotifyAt = Today();
    TNotificationAnswer a = P().AnswerNotification(id, 8);
    EXPECT_TRUE(a.close);
    EXPECT_EQ(a.congratulate, id);
    EXPECT_EQ(b->FNotifyAt, 0);

    a = P().AnswerNotification(id, 9);
    EXPECT_FALSE(a.close);
    EXPECT_EQ(a.helpPage, "dlg_notifyh.htm");

    // Holiday codes for a binding that is gone close the window; others keep it.
    EXPECT_TRUE(P().AnswerNotification(9999, 7).close);
    EXPECT_TRUE(P().AnswerNotification(9999, 8).close);
    EXPECT_FALSE(P().AnswerNotification(9999, 8).congratulate.has_value());
    EXPECT_FALSE(P().AnswerNotification(9999, 42).close);

    // The bindings file follows every answer.
    THoliminderList saved;
    saved.LoadFromFile(dir_.File("holidays.tmp"));
    ASSERT_EQ(saved.Count(), 1);
    EXPECT_EQ(saved.Get(0)->FNotifyAt, 0);
}

TEST_F(ScanTest, RemovingTheShownRecordClosesTheWindow)
{
    THoliminder* b = AddBinding(Today() + 3, u"Анна", Today());
    AddReminder(u"Другое", At(2026, 3, 2, 10, 0));
    P().ScanTick();
    ASSERT_EQ(ShownID(), b->FID);
    P().Reminders().Delete(0); // not the one on show
    EXPECT_FALSE(window_.Available());
    P().Bindings().Remove(b);
    EXPECT_TRUE(window_.Available());
}

} // namespace

namespace {

// Reminders made while the program ran, then the program closed until Monday 2 March
// 09:05: every moment that passed meanwhile comes up at the next start, several moments of
// one reminder as one notice that says how many.
TEST_F(ScanTest, MomentsThatPassedWhileTheProgramWasOffComeUpAtTheNextStart)
{
    struct Case {
        const char16_t* text;
        int kind;
        const char* weekDays;
        TDateTime start;
        const char16_t* says;
    };
    const Case cases[] = {
        {u"Один раз", ReminderOnce, "", At(2026, 2, 27, 18, 0), u"Было назначено на 27.02.2026 18:00"},
        {u"По понедельникам", ReminderWeekDays, "1", At(2026, 2, 9, 9, 0), u"Пропущено 4 раза, впервые 09.02.2026 09:00"},
        {u"Каждый месяц", ReminderMonthly, "", At(2025, 12, 2, 8, 0), u"Пропущено 4 раза, впервые 02.12.2025 08:00"},
        {u"Каждый день", ReminderDaily, "", At(2026, 2, 25, 8, 0), u"Пропущено 6 раз, впервые 25.02.2026 08:00"},
        {u"Раз в год", ReminderYearly, "", At(2025, 3, 2, 9, 0), u"Пропущено 2 раза, впервые 02.03.2025 09:00"},
    };
    const TDateTime now = clock_.Now();
    clock_.Set(At(2025, 1, 1, 12, 0));
    for (const Case& c : cases)
        P().Reminders().Add(Reminder(c.text, c.start, c.kind, c.weekDays));

    clock_.Set(now);
    MakeProject();
    P().LoadAll();
    window_.SetStacks(true);
    P().ScanTick();
    ASSERT_EQ(window_.Showing().size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        const std::u16string& html = window_.Showing()[i].Text;
        EXPECT_NE(html.find(cases[i].text), std::u16string::npos) << Utf16ToUtf8(html);
        EXPECT_NE(html.find(cases[i].says), std::u16string::npos) << Utf16ToUtf8(html);
    }
    // Answered, each goes on to its next regular moment from now; the once-only one is done.
    for (int i = 0; i < P().Reminders().Count(); ++i) {
        TReminder* r = P().Reminders().Get(i);
        P().AnswerNotification(r->FID, 2);
        EXPECT_TRUE(r->FNext == 0 ? r->FKind == ReminderOnce : r->FNext > now) << Utf16ToUtf8(r->FText);
    }
}

TEST_F(ScanTest, AReminderDueNowSaysNothingOfMissedMoments)
{
    EXPECT_EQ(MissedReminderHtml(1, u"02.03.2026 09:00", true), u"");
    EXPECT_EQ(MissedReminderHtml(0, u"", false), u"");
    EXPECT_EQ(MissedReminderHtml(21, u"x", true), u"<br><font size=2>Пропущено 21 раз, впервые x</font>");
    AddReminder(u"Сейчас", At(2026, 3, 2, 9, 0), ReminderDaily);
    P().ScanTick();
    ASSERT_TRUE(window_.Last());
    EXPECT_EQ(window_.Last()->Text, u"<font size=+1>Сейчас</font>");
}

} // namespace

namespace {

// Today's notices answered, an occasion of today that somebody joins (a person added, a
// birthday moved to today, a holiday chosen) comes up again; a change that brings nobody
// new does not.
TEST_F(ScanTest, AnOccasionJoinedOnItsDayAfterItsNoticeWasAnsweredComesUp)
{
    window_.SetStacks(true);
    P().Holidays().Add(Holiday(5, u"Праздник сегодня", "2.3"));
    P().ComputeHolidayDates();
    auto answerAll = [&] {
        for (const TNotification& n : std::vector<TNotification>(window_.Showing()))
            for (int32_t id : n.Members.empty() ? std::vector<int32_t>{n.FID} : n.Members)
                P().AnswerNotification(id, 7);
        window_.CloseNotification();
    };
    P().Identities().Add(Person("A", u"Анна", At(1980, 3, 2), "5=+\r\n"));
    P().ScanTick();
    ASSERT_EQ(window_.Showing().size(), 1u);
    answerAll();
    P().ScanTick();
    ASSERT_EQ(window_.ShownCount(), 1);

    struct Step {
        const char* what;
        std::function<void()> change;
        const char16_t* shows; // nullptr: nothing comes up
    };
    const Step steps[] = {
        {"a person born today added", [&] { P().Identities().Add(Person("B", u"Борис", At(1991, 3, 2))); }, u"Борис"},
        {"a birthday moved to today",
         [&] {
             P().Identities().Add(Person("C", u"Вера", At(1975, 6, 1)));
             TIdentity* vera = P().Identities().FindByName("C");
             vera->FBirthday = At(1975, 3, 2);
             P().Identities().Notify(vera, TNamedObjectEvent::Changed);
         },
         u"Вера"},
        {"today's holiday chosen", [&] { P().Identities().Add(Person("D", u"Дмитрий", 0, "5=+\r\n")); }, u"Дмитрий"},
        {"a change that adds nobody",
         [&] {
             TIdentity* anna = P().Identities().FindByName("A");
             anna->FEmail = "anna@example.org";
             P().Identities().Notify(anna, TNamedObjectEvent::Changed);
         },
         nullptr},
    };
    for (const Step& step : steps) {
        const int before = window_.ShownCount();
        step.change();
        P().ScanTick();
        if (!step.shows) {
            EXPECT_EQ(window_.ShownCount(), before) << step.what;
            continue;
        }
        ASSERT_EQ(window_.ShownCount(), before + 1) << step.what;
        EXPECT_NE(window_.Last()->Text.find(step.shows), std::u16string::npos) << step.what;
        answerAll();
    }
}

} // namespace

namespace {

TEST_F(ScanTest, AReminderTakenInFromAnotherProgramKeepsAMomentThatHasPassed)
{
    // This program knows the (empty) reminders file; another one adds a reminder for 09:00...
    P().Reminders().Add(Reminder(u"Своё", At(2026, 3, 9, 9, 0)));
    const TDateTime now = clock_.Now();
    clock_.Set(At(2026, 3, 2, 8, 0));
    {
        TOptionsList otherSettings;
        TProject other(TProjectFiles::InFolder(dir_.Path()), {}, &otherSettings);
        other.LoadReminders();
        other.Reminders().Add(Reminder(u"Чужое", At(2026, 3, 2, 9, 0)));
        ASSERT_TRUE(other.SaveReminders());
    }
    // ...and at 09:05 this one saves, taking it in: it is due, not dropped.
    clock_.Set(now);
    ASSERT_TRUE(P().SaveReminders());
    ASSERT_EQ(P().Reminders().Count(), 2);
    P().ScanTick();
    ASSERT_TRUE(window_.Last());
    EXPECT_NE(window_.Last()->Text.find(u"Чужое"), std::u16string::npos);
}

} // namespace
