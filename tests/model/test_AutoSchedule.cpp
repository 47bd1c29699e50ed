// Automatic greetings: the settings kept with the person, the schedule in the recipient's
// time zone, the late window, the states' file and the road of a due greeting through the
// project's send queue.
#include "ProjectFixture.h"

#include "model/AutoGreetingSettings.h"
#include "model/AutoGreetingTexts.h"
#include "model/AutoSchedule.h"
#include "model/AutoSender.h"
#include "model/GreetingQueue.h"
#include "model/ScheduleStore.h"
#include "model/SettingsKeys.h"
#include "model/UsageHistory.h"
#include "platform/Folders.h"
#include "platform/ZoneTime.h"

#include <filesystem>
#include <sys/stat.h>

using namespace orlinda;
using namespace orlinda::test;

namespace {

std::string Hm(TDateTime moment)
{
    return FormatIsoDateTime(moment).substr(0, 16);
}

std::unique_ptr<TIdentity> AutoPerson(const std::string& key, const std::u16string& name, TDateTime birthday,
                                      const std::string& zone, int minutes = kDefaultAutoMinutes)
{
    auto p = Person(key, name, birthday);
    p->FEmail = key + "@example.org";
    SetAutoSetting(*p, 1, {true, minutes, zone});
    return p;
}

TEST(AutoGreetingSettings, KeptInThePersonsOptionsBesideTheOtherKeys)
{
    TIdentity p;
    p.SetOption(IdentityOptions::Style, "1");
    SetAutoSetting(p, 1, {true, 9 * 60 + 30, "Europe/Kyiv"});
    SetAutoSetting(p, 57, {false, 8 * 60, ""});
    SetAutoSetting(p, 2, {true, kDefaultAutoMinutes, ""});
    EXPECT_EQ(p.Option("Auto1"), "1;09:30;Europe/Kyiv");
    EXPECT_EQ(AutoSettingOf(p, 1), (TAutoSetting{true, 570, "Europe/Kyiv"}));
    EXPECT_EQ(AutoSettingOf(p, 57), (TAutoSetting{false, 480, ""}));
    EXPECT_EQ(AutoOccasionsOf(p), (std::vector<int32_t>{1, 2}));
    EXPECT_EQ(p.Style(), 1);
    // Off with the defaults leaves no key; a damaged value reads as off.
    SetAutoSetting(p, 57, {});
    EXPECT_EQ(p.Option("Auto57"), "");
    p.SetOption("Auto3", "1;25:00;UTC");
    EXPECT_FALSE(AutoSettingOf(p, 3).on);
}

TEST(ZoneTime, NamesAreCheckedAgainstTheSystemsData)
{
    EXPECT_TRUE(IsZoneName("Europe/Kyiv"));
    EXPECT_TRUE(IsZoneName("UTC"));
    for (const char* bad : {"", "Europe/Nowhere", "../../etc/passwd", "/etc/localtime", "Europe/Kyiv\n"})
        EXPECT_FALSE(IsZoneName(bad)) << bad;
}

class ScheduleTest : public ProjectTest {
protected:
    ScheduleTest() : ProjectTest(At(2026, 3, 20, 12, 0)) {}

    std::vector<TAutoGreetingItem> Build(TDateTime now, const std::string& computerZone = "Europe/Moscow",
                                         double lateHours = 6, int days = 60)
    {
        TScheduleOptions o;
        o.now = now;
        o.days = days;
        o.lateHours = lateHours;
        o.computerZone = computerZone;
        return BuildAutoSchedule(P().Identities(), P().Holidays(), store_, o);
    }
    TScheduleStore store_{dir_.File("schedule.dat")};
};

// The recipient's wall clock holds across the changes of summer time; the computer's
// moment moves instead.
TEST_F(ScheduleTest, TheRecipientsTimeOfDayHoldsAcrossSummerTime)
{
    struct Case {
        TDateTime birthday;
        const char* zone;
        const char* computer;
        const char* due;
    } cases[] = {
        {At(1990, 3, 28), "Europe/Kyiv", "Europe/Moscow", "2026-03-28 10:00"},   // Kyiv +2, Moscow +3
        {At(1990, 3, 29), "Europe/Kyiv", "Europe/Moscow", "2026-03-29 09:00"},   // the change's Sunday: +3
        {At(1990, 3, 30), "Europe/Kyiv", "Europe/Moscow", "2026-03-30 09:00"},
        {At(1990, 10, 24), "Europe/Kyiv", "Europe/Moscow", "2026-10-24 09:00"},
        {At(1990, 10, 25), "Europe/Kyiv", "Europe/Moscow", "2026-10-25 10:00"},  // back to +2
        {At(1990, 10, 26), "Europe/Kyiv", "Europe/Moscow", "2026-10-26 10:00"},
        {At(1990, 3, 28), "Europe/Moscow", "UTC", "2026-03-28 06:00"},
        {At(1990, 3, 30), "Europe/Moscow", "Europe/Kyiv", "2026-03-30 09:00"},
        {At(1990, 3, 28), "Europe/Moscow", "Europe/Kyiv", "2026-03-28 08:00"},
        // Far east: the day begins before the computer's.
        {At(1990, 3, 28), "Asia/Vladivostok", "Europe/Moscow", "2026-03-28 02:00"},
        // Empty: the computer's own zone.
        {At(1990, 3, 28), "", "Europe/Moscow", "2026-03-28 09:00"},
    };
    for (const Case& c : cases) {
        P().Identities().Clear();
        P().Identities().Add(AutoPerson("A", u"Анна", c.birthday, c.zone));
        const TDateTime now = c.birthday < At(1990, 6, 1) ? At(2026, 3, 20, 12, 0) : At(2026, 10, 1, 12, 0);
        const auto items = Build(now, c.computer, 6, 300);
        ASSERT_EQ(items.size(), 1u) << c.zone << " " << Hm(c.birthday);
        EXPECT_EQ(Hm(items[0].due), c.due) << c.zone << " -> " << c.computer;
        EXPECT_EQ(items[0].minutes, 9 * 60);
    }
}

TEST_F(ScheduleTest, TwentyNinthOfFebruaryComesOnTheTwentyEighthInACommonYear)
{
    P().Identities().Add(AutoPerson("A", u"Анна", At(2000, 2, 29), ""));
    const auto items = Build(At(2027, 2, 20, 12, 0), "UTC");
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(Hm(items[0].due), "2027-02-28 09:00");
    const auto leap = Build(At(2028, 2, 20, 12, 0), "UTC");
    ASSERT_EQ(leap.size(), 1u);
    EXPECT_EQ(Hm(leap[0].due), "2028-02-29 09:00");
}

// Both sides of the late window, and the end of the recipient's day before it.
TEST_F(ScheduleTest, AGreetingGoesOnlyWithinTheLateWindowAndOnItsDay)
{
    struct Case {
        int minutes;           // the time of day set
        TDateTime now;
        bool sendNow;
        TScheduleState state;
    } cases[] = {
        {9 * 60, At(2026, 3, 28, 8, 59), false, TScheduleState::Planned},
        {9 * 60, At(2026, 3, 28, 9, 0), true, TScheduleState::Planned},
        {9 * 60, At(2026, 3, 28, 14, 59), true, TScheduleState::Planned},
        {9 * 60, At(2026, 3, 28, 15, 0), false, TScheduleState::Late},
        {21 * 60, At(2026, 3, 28, 23, 59), true, TScheduleState::Planned},
        // The day has ended in the recipient's zone, an hour into the window.
        {23 * 60, At(2026, 3, 29, 0, 0), false, TScheduleState::Late},
    };
    for (const Case& c : cases) {
        P().Identities().Clear();
        P().Identities().Add(AutoPerson("A", u"Анна", At(1990, 3, 28), "UTC", c.minutes));
        const auto items = Build(c.now, "UTC");
        ASSERT_EQ(items.size(), 1u) << Hm(c.now);
        EXPECT_EQ(items[0].sendNow, c.sendNow) << Hm(c.now);
        EXPECT_EQ(items[0].state, c.state) << Hm(c.now);
    }
}

TEST_F(ScheduleTest, TheRangeHoldsTheComingDaysAndTheOccasionsSwitchedOn)
{
    P().Holidays().Add(Holiday(57, u"Праздник весны", "1.5"));
    auto a = AutoPerson("A", u"Анна", At(1990, 4, 10), "");
    SetAutoSetting(*a, 57, {true, 12 * 60, "Europe/Kyiv"});
    a->FMarriageDate = At(2010, 4, 1);
    SetAutoSetting(*a, 2, {false, 600, ""});  // off
    P().Identities().Add(std::move(a));
    P().Identities().Add(AutoPerson("B", u"Борис", At(1990, 7, 10), ""));  // beyond 60 days
    P().Identities().Add(Person("C", u"Вера", At(1990, 3, 25)));             // not switched on
    const auto items = Build(At(2026, 3, 20, 12, 0), "Europe/Moscow");
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].occasion, 1);
    EXPECT_EQ(Hm(items[0].due), "2026-04-10 09:00");
    EXPECT_EQ(items[1].occasion, 57);
    EXPECT_EQ(Hm(items[1].due), "2026-05-01 12:00");
}

// --- the states' file --------------------------------------------------------------------

TEST(ScheduleStore, EntriesSurviveAReadAndADamagedFileKeepsWhatWasRead)
{
    TempDir dir;
    const std::string file = dir.File("schedule.dat");
    TScheduleStore store(file);
    std::string why;
    TScheduleEntry e{"P1", 1, 2026, TScheduleState::Sent, -5, "Текст\tс табуляцией\nи строкой", "причина"};
    TScheduleEntry f{"P2", 57, 2026, TScheduleState::Sending, 0, "", ""};
    ASSERT_TRUE(store.PutAll({e, f}, why)) << why;

    TScheduleStore again(file);
    ASSERT_TRUE(again.Load());
    ASSERT_EQ(again.Entries().size(), 2u);
    EXPECT_EQ(again.Entries()[0].text, e.text);
    EXPECT_EQ(again.Entries()[0].wish, -5);
    ASSERT_EQ(again.FoundSending().size(), 1u);
    EXPECT_EQ(again.FoundSending()[0].person, "P2");

    // A damaged line and a cut last line: the good entries stay, the original is kept.
    const std::string bytes = ReadFile(file) + "P3\tx\t2026\tsent\t0\t\t\nP4\t1\t2026\tse";
    WriteFile(file, bytes);
    TScheduleStore damaged(file);
    EXPECT_FALSE(damaged.Load());
    EXPECT_EQ(damaged.Entries().size(), 2u);
    ASSERT_TRUE(damaged.Put({"P5", 1, 2026, TScheduleState::Planned, 0, "", ""}, why)) << why;
    bool copied = false;
    for (const std::string& name : FilesInFolder(dir.Path()))
        if (name.find("schedule.dat.bad-") == 0)
            copied = ReadFile(dir.File(name)) == bytes;
    EXPECT_TRUE(copied);

    // Not a schedule at all: nothing read, the file kept aside before it is replaced.
    WriteFile(file, "garbage");
    TScheduleStore foreign(file);
    EXPECT_FALSE(foreign.Load());
    EXPECT_TRUE(foreign.Entries().empty());
}

TEST(ScheduleStore, AFailedWriteChangesNothing)
{
    TempDir dir;
    // The file's place is taken by a folder: the atomic save cannot rename over it.
    const std::string file = dir.File("schedule.dat");
    std::filesystem::create_directory(file + "-x");
    TScheduleStore store(dir.File("missing-folder/schedule.dat"));
    std::string why;
    EXPECT_FALSE(store.Put({"P1", 1, 2026, TScheduleState::Sending, 0, "", ""}, why));
    EXPECT_FALSE(why.empty());
    EXPECT_TRUE(store.Entries().empty());
}

// --- the road of a due greeting ------------------------------------------------------------

struct Usage {
    int32_t crc, holiday, wish, year;
};

class UsageGreeter : public GreetingClient {
public:
    explicit UsageGreeter(std::vector<Usage>& usage) : usage_(usage) {}
    void SetHistoryFolder(const std::string&) override {}
    void SetPendingFile(const std::string&) override {}
    void SetProxy(const TProxySettings&) override {}
    void RecordUsage(int32_t crc, int32_t holiday, int32_t wish, int32_t year) override
    {
        usage_.push_back({crc, holiday, wish, year});
    }
    TUsageHistory& History() override { return history_; }
    void Start() override {}
    void Stop() override {}

private:
    std::vector<Usage>& usage_;
    TUsageHistory history_;
};

class AutoSenderTest : public ProjectTest {
protected:
    AutoSenderTest() : ProjectTest(At(2026, 3, 28, 9, 30)) {}
    TProjectWorkers Workers() override
    {
        TProjectWorkers w;
        w.greetings = [this] { return std::make_unique<UsageGreeter>(usage_); };
        return w;
    }
    void SetUp() override
    {
        ProjectTest::SetUp();
        settings_.SetValue(SettingsKey::Sender, "me@example.org");
        MakeSender();
    }
    void MakeSender()
    {
        sender_.reset();
        store_ = std::make_unique<TScheduleStore>(dir_.File("schedule.dat"));
        sender_ = std::make_unique<TAutoSender>(P(), *store_, settings_);
        sender_->SetTextPicker([this](const TIdentity&, const TAutoGreetingItem&, int32_t& wish, std::string& text) {
            ++picks_;
            wish = -42;
            text = "Текст из библиотеки";
            return true;
        });
    }
    void TearDown() override
    {
        sender_.reset();
        ProjectTest::TearDown();
    }
    TScheduleOptions Options(TDateTime now)
    {
        TScheduleOptions o;
        o.now = now;
        o.computerZone = "UTC";
        return o;
    }
    // The state on disk, as another run would read it.
    TScheduleState StateOnDisk(const std::string& person)
    {
        TScheduleStore disk(dir_.File("schedule.dat"));
        disk.Load();
        const TScheduleEntry* e = disk.Find(person, 1, 2026);
        return e ? e->state : TScheduleState::Planned;
    }
    // The e-mail sender's pass: outcome of the last greeting in, the next one out.
    void Mail(TGreeting& working)
    {
        TMailSettings m;
        P().OnNextMail(working, m);
    }

    std::vector<Usage> usage_;
    std::unique_ptr<TScheduleStore> store_;
    std::unique_ptr<TAutoSender> sender_;
    int picks_ = 0;
};

TEST_F(AutoSenderTest, SendingIsWrittenBeforeTheGreetingGoesAndSentWhenTheServerTookIt)
{
    P().Identities().Add(AutoPerson("A", u"Анна Смирнова", At(1990, 3, 28), "UTC"));
    const auto run = sender_->QueueDue(Options(Now()), false);
    ASSERT_EQ(run.queued.size(), 1u);
    EXPECT_EQ(picks_, 1);
    EXPECT_EQ(StateOnDisk("A"), TScheduleState::Sending);

    TGreeting working;
    Mail(working);
    ASSERT_EQ(working.FName, TAutoSender::QueueName(run.queued[0].Entry()));
    EXPECT_EQ(working.FRecipient, "A@example.org");
    EXPECT_EQ(working.FSender, "me@example.org");
    EXPECT_EQ(working.FText, u"Текст из библиотеки");
    EXPECT_EQ(working.FSubject, BirthdayTitle);
    EXPECT_EQ(working.FDate, At(2026, 3, 28));
    // A second run while it is on its way queues nothing more.
    EXPECT_TRUE(sender_->QueueDue(Options(Now()), false).queued.empty());

    working.FStatus = GreetingSent;
    Mail(working);
    EXPECT_EQ(StateOnDisk("A"), TScheduleState::Sent);
    ASSERT_EQ(usage_.size(), 1u);
    EXPECT_EQ(usage_[0].wish, -42);
    EXPECT_EQ(usage_[0].year, 2026);
    EXPECT_EQ(P().Greetings().Count(), 0);
    // Sent stays sent: nothing goes again within the window.
    EXPECT_TRUE(sender_->QueueDue(Options(Now() + 1.0 / 24), false).queued.empty());
}

TEST_F(AutoSenderTest, AnOutcomeNotKnownIsNeverSentAgainByItself)
{
    struct Case {
        int type;
        int status;
        TScheduleState state;
    } cases[] = {
        {GreetingEmail, GreetingUnconfirmed, TScheduleState::Unconfirmed},
        {GreetingEmail, GreetingFailed, TScheduleState::Failed},
        // A site's page that failed part way may have posted it.
        {GreetingVkontakteMessage, GreetingFailed, TScheduleState::Unconfirmed},
    };
    for (const Case& c : cases) {
        P().Identities().Clear();
        P().Greetings().Clear();
        std::filesystem::remove(dir_.File("schedule.dat"));
        MakeSender();
        auto a = AutoPerson("A", u"Анна", At(1990, 3, 28), "UTC");
        a->SetIntOption(IdentityOptions::CongratType, c.type);
        a->SetOption(IdentityOptions::URLVkontakte, "https://vk.example/anna");
        P().Identities().Add(std::move(a));
        ASSERT_EQ(sender_->QueueDue(Options(Now()), false).queued.size(), 1u);
        TGreeting working;
        if (c.type == GreetingEmail)
            Mail(working);
        else
            P().OnGreeting(working);
        ASSERT_FALSE(working.FName.empty());
        working.FStatus = c.status;
        working.FErrorStr = "[x] 10054 - connection reset";
        if (c.type == GreetingEmail)
            Mail(working);
        else
            P().OnGreeting(working);
        EXPECT_EQ(StateOnDisk("A"), c.state) << c.type << "/" << c.status;
        // Out of the queue either way: nothing there sends it again.
        EXPECT_EQ(P().Greetings().Count(), 0);
        EXPECT_EQ(P().RetryGreetings(), 0);
        const auto again = sender_->QueueDue(Options(Now() + 0.01), false);
        // Only a refusal before anything went may go again within the window.
        EXPECT_EQ(again.queued.size(), c.state == TScheduleState::Failed ? 1u : 0u) << c.type << "/" << c.status;
    }
}

// The program killed while a greeting was on its way: the next start finds it "sending".
TEST_F(AutoSenderTest, AGreetingFoundSendingAtStartBecomesUnconfirmed)
{
    P().Identities().Add(AutoPerson("A", u"Анна", At(1990, 3, 28), "UTC"));
    std::string why;
    ASSERT_TRUE(store_->Put({"A", 1, 2026, TScheduleState::Sending, -42, "Текст", ""}, why));
    // The last run's copy in the send queue, as queue.dat brings it back.
    auto left = std::make_unique<TGreeting>();
    left->FName = "auto:A:1:2026";
    left->FStatus = GreetingFailed;
    P().Greetings().Add(std::move(left));

    sender_.reset();
    TScheduleStore reread(dir_.File("schedule.dat"));
    ASSERT_TRUE(reread.Load());
    TAutoSender next(P(), reread, settings_);
    bool ok = false;
    const auto resolved = next.ResolveInterrupted(ok, why);
    EXPECT_TRUE(ok) << why;
    ASSERT_EQ(resolved.size(), 1u);
    EXPECT_EQ(StateOnDisk("A"), TScheduleState::Unconfirmed);
    EXPECT_EQ(P().Greetings().Count(), 0);
    EXPECT_TRUE(next.QueueDue(Options(Now()), false).queued.empty());
}

TEST_F(AutoSenderTest, AChangeOfThePersonAfterTheTextWasChosenGoesWithTheGreeting)
{
    P().Identities().Add(AutoPerson("A", u"Анна", At(1990, 3, 28), "UTC"));
    std::string why;
    ASSERT_TRUE(store_->Put({"A", 1, 2026, TScheduleState::Planned, 0, "Выбранный заранее текст", ""}, why));
    TIdentity* a = P().Identities().FindByName("A");
    a->FEmail = "new@example.org";
    a->FDisplayName = u"Анна Петрова";
    P().Identities().Notify(a, TNamedObjectEvent::Changed);

    ASSERT_EQ(sender_->QueueDue(Options(Now()), false).queued.size(), 1u);
    EXPECT_EQ(picks_, 0);  // the text chosen stays
    TGreeting working;
    Mail(working);
    EXPECT_EQ(working.FRecipient, "new@example.org");
    EXPECT_EQ(working.FIdentityCRC, IdentityCRC(u"Анна Петрова"));
    EXPECT_EQ(working.FText, u"Выбранный заранее текст");
}

TEST_F(AutoSenderTest, LateOnesAreWrittenOnceAndDeletedPeopleTakeTheirGreetingsAlong)
{
    P().Identities().Add(AutoPerson("A", u"Анна", At(1990, 3, 28), "UTC"));
    P().Identities().Add(AutoPerson("B", u"Борис", At(1990, 3, 29), "UTC"));
    const auto run = sender_->QueueDue(Options(At(2026, 3, 28, 16, 0)), false);
    ASSERT_EQ(run.late.size(), 1u);
    EXPECT_TRUE(run.queued.empty());
    EXPECT_EQ(StateOnDisk("A"), TScheduleState::Late);
    EXPECT_TRUE(sender_->QueueDue(Options(At(2026, 3, 28, 16, 10)), false).late.empty());

    // The dry run writes nothing.
    const auto dry = sender_->QueueDue(Options(At(2026, 3, 29, 9, 5)), true);
    EXPECT_EQ(dry.queued.size(), 1u);
    EXPECT_EQ(P().Greetings().Count(), 0);

    P().Identities().Delete(P().Identities().IndexOf(P().Identities().FindByName("A")));
    bool ok = false;
    std::string why;
    sender_->ResolveInterrupted(ok, why);
    EXPECT_TRUE(ok);
    EXPECT_EQ(store_->Find("A", 1, 2026), nullptr);
}

} // namespace

namespace {

TAutoGreetingItem Planned(const std::u16string& name, TDateTime due, int channel = 0)
{
    TAutoGreetingItem item;
    item.name = name;
    item.due = due;
    item.channel = channel;
    return item;
}

TEST(AutoGreetingTexts, TheDayBeforeNoticeNamesExactlyTomorrowsPlannedGreetings)
{
    const TDateTime now = At(2026, 3, 27, 18, 0);
    TAutoGreetingItem sent = Planned(u"Вера", At(2026, 3, 28, 8, 0));
    sent.state = TScheduleState::Skipped;
    const std::vector<TAutoGreetingItem> items = {
        Planned(u"Анна Смирнова", At(2026, 3, 28, 9, 0)), Planned(u"Борис", At(2026, 3, 28, 10, 30), 1), sent,
        Planned(u"Глеб", At(2026, 3, 29, 0, 0)), Planned(u"Дина", At(2026, 3, 27, 23, 0))};
    EXPECT_EQ(DayBeforeNoticeText(items, now),
              u"Завтра Орлинда поздравит: Анна Смирнова (E-mail, 09:00), Борис (Вконтакте, 10:30)");
    EXPECT_EQ(DayBeforeNoticeText({}, now), u"");
}

TEST(AutoGreetingTexts, TheQuitQuestionCountsTheNextTwelveHours)
{
    const TDateTime now = At(2026, 3, 28, 7, 0);
    std::vector<TAutoGreetingItem> items = {Planned(u"А", At(2026, 3, 28, 9, 0)), Planned(u"Б", At(2026, 3, 28, 9, 0)),
                                            Planned(u"В", At(2026, 3, 28, 18, 0)), Planned(u"Г", At(2026, 3, 28, 19, 30))};
    EXPECT_EQ(QuitQuestionText(items, now, 6),
              u"Через 2 ч Орлинда должна отправить 3 поздравления. Если закрыть её, они уйдут при следующем "
              u"запуске, если опоздание не превысит 6 ч.");
    items.resize(1);
    EXPECT_NE(QuitQuestionText(items, now, 6).find(u"1 поздравление."), std::u16string::npos);
    EXPECT_EQ(QuitQuestionText(items, At(2026, 3, 27, 7, 0), 6), u"");
}

} // namespace

namespace {

// The states' file cannot be written: nothing goes without "sending" on the disk, and an
// outcome that could not be written is found unconfirmed by the next start.
TEST_F(AutoSenderTest, NothingGoesWhenTheStateCannotBeWritten)
{
    P().Identities().Add(AutoPerson("A", u"Анна", At(1990, 3, 28), "UTC"));
    const std::string file = dir_.File("schedule.dat");
    std::filesystem::create_directory(file);  // the save cannot put its file there
    const auto run = sender_->QueueDue(Options(Now()), false);
    EXPECT_TRUE(run.queued.empty());
    ASSERT_EQ(run.errors.size(), 1u);
    EXPECT_EQ(P().Greetings().Count(), 0);
    EXPECT_EQ(store_->Find("A", 1, 2026), nullptr);
    std::filesystem::remove(file);

    // "sending" written; then the file becomes unwritable before the outcome.
    ASSERT_EQ(sender_->QueueDue(Options(Now()), false).queued.size(), 1u);
    bool told = false, written = true;
    sender_->OnOutcome = [&](const TScheduleEntry&, bool ok) {
        told = true;
        written = ok;
    };
    TGreeting working;
    Mail(working);
    std::filesystem::remove(file);
    std::filesystem::create_directory(file);
    working.FStatus = GreetingSent;
    Mail(working);
    EXPECT_TRUE(told);
    EXPECT_FALSE(written);
    EXPECT_EQ(P().Greetings().Count(), 0);
    std::filesystem::remove(file);
}

// A time that the move to summer time skips comes as long after the move.
TEST(ZoneTime, ASkippedTimeComesAfterTheMoveAndARepeatedOneAtItsFirst)
{
    int64_t twice = 0;
    {
        // One scope at a time: a scope holds the zone lock.
        TZoneScope kyiv("Europe/Kyiv");
        ASSERT_TRUE(kyiv.Ok());
        // 29 March 2026: 03:00 EET becomes 04:00 EEST (01:00 UTC).
        const int64_t skipped = kyiv.ToUtc({2026, 3, 29, 3, 30, 0});
        const TWallClock after = kyiv.FromUtc(skipped);
        EXPECT_EQ(after.hour * 60 + after.minute, 4 * 60 + 30);
        // 25 October 2026: 03:30 is shown twice; the first is 00:30 UTC.
        twice = kyiv.ToUtc({2026, 10, 25, 3, 30, 0});
    }
    TZoneScope utc("UTC");
    const TWallClock u = utc.FromUtc(twice);
    EXPECT_EQ(u.hour * 60 + u.minute, 30);
}

} // namespace

namespace {

// A greeting whose answer was lost after it went is shown as not confirmed, and a change
// of the mail settings sends only the failed ones again.
TEST_F(AutoSenderTest, AnUnconfirmedGreetingIsNotShownAsNotSentNorSentAgainByNewMailSettings)
{
    P().LoadQueue();  // the program's start: from here on new mail settings send failures again
    for (const auto& [key, status] : {std::pair{"U", GreetingUnconfirmed}, std::pair{"F", GreetingFailed}}) {
        auto g = std::make_unique<TGreeting>();
        g->FName = key;
        g->FType = GreetingEmail;
        g->FStatus = status;
        g->FErrorStr = "[x] 10054 - reset";
        P().Greetings().Add(std::move(g));
    }
    EXPECT_EQ(FailureText(*P().Greetings().FindByName("U")),
              u"отправка не подтверждена: проверьте, дошло ли поздравление");
    EXPECT_EQ(FailureText(*P().Greetings().FindByName("F")), u"не отправлено: [x] 10054 - reset");
    settings_.SetValue(SettingsKey::SMTPHost, "mail.example.org");
    EXPECT_EQ(P().Greetings().FindByName("U")->FStatus, GreetingUnconfirmed);
    EXPECT_EQ(P().Greetings().FindByName("F")->FStatus, GreetingWaiting);
}

} // namespace
