// Greeting dispatch: the senders hand back their greeting and take the next of their kind.
#include "ProjectFixture.h"

#include "core/MainThread.h"
#include "core/Scramble.h"
#include "core/Windows1251.h"
#include "model/GreetingQueue.h"
#include "model/SettingsKeys.h"
#include "model/UsageHistory.h"

#include <thread>

using namespace orlinda;
using namespace orlinda::test;

namespace {

// One call of RecordUsage as the greeter saw it; the defaulted equality lets EXPECT_EQ compare a
// whole record at once.
struct Usage {
    int32_t crc, holiday, wish, year;
    bool operator==(const Usage&) const = default;
};

// A greeting client whose only effect is appending each RecordUsage call to the test's vector.
// Every other override does nothing, and History hands back its own member.
class RecordingGreeter : public GreetingClient {
public:
    // Holds a reference, so the vector must outlive the greeter. The fixture's usage_ member does,
    // because the greeter is built from the fixture's factory.
    explicit RecordingGreeter(std::vector<Usage>& usage) : usage_(usage) {}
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

class DispatchTest : public ProjectTest {
protected:
    // The project builds its greetings worker through this factory. Each worker is a
    // RecordingGreeter bound to usage_, so what the project records after a sent greeting lands in
    // the test's vector.
    TProjectWorkers Workers() override
    {
        TProjectWorkers w;
        w.greetings = [this] { return std::make_unique<RecordingGreeter>(usage_); };
        return w;
    }
    void SetUp() override
    {
        ProjectTest::SetUp();
        // Counters for the two notifications the tests watch. started_ goes up each time a sender
        // is handed a greeting, and done_ goes up when the whole run ends. They are hooked after
        // ProjectTest::SetUp, once P() is usable.
        P().OnGreetingStarted = [this] { ++started_; };
        P().OnQueueDone = [this] { ++done_; };
    }

    // Adds a greeting to the project's queue and returns a raw pointer that stays valid only while
    // the list still owns it. The identity number comes from the key's last character: "E1" ends
    // in '1' (49), giving 1049, the value checked against usage later. Holiday 1, wish 77 and a
    // date in 2026 are the same for every greeting, so usage records differ only by identity.
    TGreeting* Queue(const std::string& key, int type, const std::string& recipient = "r@example.org")
    {
        auto g = std::make_unique<TGreeting>();
        g->FName = key;
        g->FType = type;
        g->FRecipient = recipient;
        g->FIdentityCRC = 1000 + static_cast<int>(key.back());
        g->FHolidayID = 1;
        g->FWishID = 77;
        g->FDate = At(2026, 12, 31);
        TGreeting* raw = g.get();
        P().Greetings().Add(std::move(g));
        return raw;
    }
    // One pass of a sender: hand back the working copy with an outcome, take the next.
    void Mail(TGreeting& working) { P().OnNextMail(working, mail_); }
    // mail_ is passed on every pass so that a test can read the mail settings OnNextMail filled
    // in.
    void Social(TGreeting& working) { P().OnGreeting(working); }
    // Plays the sender's part: it marks the working copy with its result before the copy is handed
    // back on the next pass.
    static void Outcome(TGreeting& working, int status, const std::string& error = "")
    {
        working.FStatus = status;
        working.FErrorStr = error;
    }
    std::vector<std::string> QueuedKeys()
    {
        std::vector<std::string> keys;
        for (int i = 0; i < P().Greetings().Count(); ++i)
            keys.push_back(P().Greetings().Get(i)->FName);
        return keys;
    }

    std::vector<Usage> usage_;
    TMailSettings mail_;
    int started_ = 0, done_ = 0;
};

TEST_F(DispatchTest, EachSenderTakesItsOwnKindAndTheRunEndsWhenBothAreDone)
{
    Queue("E1", GreetingEmail);
    Queue("V1", GreetingVkontakteMessage);
    Queue("E2", GreetingEmail);

    TGreeting mail, social;
    Mail(mail);
    EXPECT_EQ(mail.FName, "E1");
    EXPECT_EQ(mail.FStatus, GreetingWaiting);
    EXPECT_EQ(mail.FOwner, nullptr); // the thread's copy stands alone
    EXPECT_EQ(P().Greetings().FindByName("E1")->FStatus, GreetingSending);
    Social(social);
    EXPECT_EQ(social.FName, "V1");
    EXPECT_EQ(started_, 2);

    Outcome(mail, GreetingSent);
    Mail(mail);
    EXPECT_EQ(mail.FName, "E2");
    Outcome(mail, GreetingSent);
    Mail(mail);
    // An empty name means no email greeting is left to hand out.
    EXPECT_EQ(mail.FName, "");
    EXPECT_EQ(done_, 0); // the VKontakte greeting is still queued
    // A second idle mail pass still does not end the run, because the social sender has not handed
    // back V1.
    Mail(mail);
    EXPECT_EQ(done_, 0);

    Outcome(social, GreetingSent);
    Social(social);
    EXPECT_EQ(social.FName, "");
    // The run ends on the pass where both senders are idle, and done_ counts it once.
    EXPECT_EQ(done_, 1);
    Mail(mail); // an idle look finds nothing new to report
    EXPECT_EQ(done_, 1);
    EXPECT_TRUE(P().Greetings().Count() == 0);
    EXPECT_TRUE(P().FErrors.empty());
    // Three greetings were sent, so there are three usage records, starting with E1's.
    ASSERT_EQ(usage_.size(), 3u);
    // Recorded with the year of the occasion, not of the sending day.
    EXPECT_EQ(usage_[0], (Usage{1000 + '1', 1, 77, 2026}));
}

TEST_F(DispatchTest, FatalFailureFailsTheRestOfItsChannelOnlyAndDropsNone)
{
    Queue("V1", GreetingVkontakteMessage);
    Queue("W1", GreetingVkontakteWall);
    Queue("V2", GreetingVkontakteMessage);
    Queue("E1", GreetingEmail);
    Queue("V3", GreetingVkontakteMessage);

    TGreeting social;
    Social(social);
    ASSERT_EQ(social.FName, "V1");
    Outcome(social, GreetingFailedFatally, "Не удалось войти");
    // The error is replaced by its Windows-1251 bytes. Stored errors are compared through
    // Cp1251ToUtf16, so they are kept in that encoding.
    social.FErrorStr = Utf16ToCp1251(u"Не удалось войти");
    Social(social);
    // Nothing is dropped: the channel's other greetings wait, failed, with the same reason.
    EXPECT_EQ(QueuedKeys(), (std::vector<std::string>{"V1", "W1", "V2", "E1", "V3"}));
    for (const char* key : {"V1", "V2", "V3"}) {
        EXPECT_EQ(P().Greetings().FindByName(key)->FStatus, key == std::string("V1") ? GreetingFailedFatally
                                                                                      : GreetingFailed);
        EXPECT_EQ(Cp1251ToUtf16(P().Greetings().FindByName(key)->FErrorStr), u"Не удалось войти");
    }
    // W1 is a wall post. It is not among the greetings failed with V1, and it is the one handed
    // out next.
    EXPECT_EQ(social.FName, "W1");
    ASSERT_EQ(P().FErrors.size(), 1u);
    EXPECT_EQ(Cp1251ToUtf16(P().FErrors[0]), u"[Вконтакте] Не удалось войти");
    // A failure from the social sender leaves 1 here; a mail failure sets 0, as the mail test
    // shows.
    EXPECT_EQ(P().FLastErrorChannel, 1);

    // A non-fatal failure names the recipient in brackets in front of the reason, instead of the
    // network's name.
    Outcome(social, GreetingFailed, "Private messages are closed");
    social.FRecipient = "https://vk.example/id5";
    Social(social);
    EXPECT_EQ(P().FErrors.back(), "[https://vk.example/id5] Private messages are closed");
    // Nothing reached the Sent state, so nothing was recorded.
    EXPECT_TRUE(usage_.empty());
}

TEST_F(DispatchTest, OdnoklassnikiFatalFailureNamesTheNetwork)
{
    Queue("O1", GreetingOdnoklassnikiForum);
    TGreeting social;
    Social(social);
    Outcome(social, GreetingFailedFatally, "down");
    Social(social);
    EXPECT_EQ(Cp1251ToUtf16(P().FErrors.at(0)), u"[Одноклассники] down");
}

TEST_F(DispatchTest, MailFailuresKeepTheSendersLine)
{
    Queue("E1", GreetingEmail);
    TGreeting mail;
    Mail(mail);
    // Preset to 1 so the test can see that a mail failure puts the channel back to 0. The error
    // text already carries its bracketed address, and it is stored without a second prefix.
    P().FLastErrorChannel = 1;
    Outcome(mail, GreetingFailed, "[r@example.org] 550 No such user");
    Mail(mail);
    EXPECT_EQ(P().FErrors, std::vector<std::string>{"[r@example.org] 550 No such user"});
    EXPECT_EQ(P().FLastErrorChannel, 0);
    // The greeting stays queued with its reason.
    ASSERT_EQ(P().Greetings().Count(), 1);
    EXPECT_EQ(P().Greetings().Get(0)->FStatus, GreetingFailed);
    EXPECT_EQ(FailureText(*P().Greetings().Get(0)), u"не отправлено: [r@example.org] 550 No such user");
}

TEST_F(DispatchTest, FailedGreetingsSurviveARestartAndGoAgainWithNewMailSettings)
{
    // The queue is loaded first, as at a program start, before any greeting is added.
    P().LoadQueue();
    Queue("E1", GreetingEmail);
    Queue("E2", GreetingEmail);
    TGreeting mail;
    Mail(mail);
    Outcome(mail, GreetingFailed, Utf16ToCp1251(u"Не указан адрес почтового сервера"));
    Mail(mail);  // E2 is now being sent when the program stops
    ASSERT_EQ(mail.FName, "E2");

    MakeProject();
    P().LoadQueue();
    // Both greetings come back after the restart, in their original order.
    ASSERT_EQ(QueuedKeys(), (std::vector<std::string>{"E1", "E2"}));
    const TGreeting* e1 = P().Greetings().FindByName("E1");
    const TGreeting* e2 = P().Greetings().FindByName("E2");
    EXPECT_EQ(FailureText(*e1), u"не отправлено: Не указан адрес почтового сервера");
    // Whether E2 arrived is not known: only the user sends it again.
    EXPECT_EQ(e2->FStatus, GreetingFailed);
    EXPECT_EQ(Cp1251ToUtf16(e2->FErrorStr), QueueText::Interrupted);
    EXPECT_EQ(e1->FText, std::u16string());
    TGreeting next;
    Mail(next);
    // With no mail server set, the restored failed greetings are not handed out.
    EXPECT_EQ(next.FName, "");

    // The mail server set up: both go out again.
    settings_.SetValue(SettingsKey::SMTPHost, "127.0.0.1");
    Mail(next);
    EXPECT_EQ(next.FName, "E1");
    Outcome(next, GreetingSent);
    Mail(next);
    EXPECT_EQ(next.FName, "E2");
    Outcome(next, GreetingSent);
    Mail(next);
    EXPECT_EQ(P().Greetings().Count(), 0);

    // And the empty queue is what the next start finds.
    MakeProject();
    P().LoadQueue();
    EXPECT_EQ(P().Greetings().Count(), 0);
}

TEST_F(DispatchTest, GreetingRemovedWhileBeingSentIsNotRecorded)
{
    Queue("E1", GreetingEmail);
    TGreeting mail;
    Mail(mail);
    // The project's copy is gone, but the sender still holds its working copy.
    P().Greetings().Delete(0); // the user emptied the queue
    Outcome(mail, GreetingSent);
    Mail(mail);
    // The Sent outcome is not recorded because its queued greeting no longer exists. The run still
    // ends, with done_ at 1.
    EXPECT_TRUE(usage_.empty());
    EXPECT_EQ(mail.FName, "");
    EXPECT_EQ(done_, 1);
}

TEST_F(DispatchTest, HandlerFailuresInTheWindowAreSwallowed)
{
    // The window handler throws. The pass must not let the exception out, and it still hands out
    // E1.
    P().OnGreetingStarted = [] { throw std::runtime_error("window trouble"); };
    Queue("E1", GreetingEmail);
    TGreeting mail;
    EXPECT_NO_THROW(Mail(mail));
    EXPECT_EQ(mail.FName, "E1");
}

TEST_F(DispatchTest, MailSettingsComeFromTheSettings)
{
    settings_.SetValue(SettingsKey::SMTPHost, "127.0.0.1");
    settings_.SetValue(SettingsKey::SMTPPort, "2525");
    settings_.SetValue(SettingsKey::SMTPUser, "me");
    // The password is kept scrambled with kPasswordKey. OnNextMail hands the sender the plain
    // text.
    settings_.SetValue(SettingsKey::SMTPPass, Scramble("pa55", kPasswordKey));
    settings_.SetBool(SettingsKey::SMTPSSL, true);
    TGreeting mail;
    Mail(mail);
    EXPECT_EQ(mail_.Host, "127.0.0.1");
    EXPECT_EQ(mail_.Port, "2525");
    EXPECT_EQ(mail_.User, "me");
    EXPECT_EQ(mail_.Password, "pa55");
    EXPECT_TRUE(mail_.SSL);
}

// A sender thread calls through the main-thread interface; the handler runs on the
// main thread when the test pumps.
TEST_F(DispatchTest, SenderThreadsAreServedOnTheMainThread)
{
    // invoke from the sender thread waits until the main thread runs the call inside PumpUntil.
    // Three passes are enough: two greetings, then an empty one that breaks the loop.
    TQueuedMainThread mainThread;
    Queue("E1", GreetingEmail);
    Queue("E2", GreetingEmail);
    std::vector<std::string> sent;
    std::thread::id handlerThread;
    P().OnGreetingStarted = [&] { handlerThread = std::this_thread::get_id(); };

    std::thread sender([&] {
        TGreeting working;
        TMailSettings settings;
        for (int pass = 0; pass < 3; ++pass) {
            mainThread.invoke([&] { P().OnNextMail(working, settings); });
            if (working.FName.empty())
                break;
            sent.push_back(working.FName);
            working.FStatus = GreetingSent;
        }
    });
    // Pumps on the test's own thread until the run ends, or fails after ten seconds.
    EXPECT_TRUE(mainThread.PumpUntil([&] { return done_ > 0; }, std::chrono::seconds(10)));
    sender.join();
    EXPECT_EQ(sent, (std::vector<std::string>{"E1", "E2"}));
    // The handler ran on the pumping thread, not on the sender.
    EXPECT_EQ(handlerThread, std::this_thread::get_id());
    EXPECT_EQ(usage_.size(), 2u);
}

} // namespace
