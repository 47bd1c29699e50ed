// The three threads plugged into the project: queued e-mail greetings go out through the
// project's dispatch with the mail settings of the settings list, a sent greeting lands
// in the usage history, and the proxy settings reach the greeting and feedback clients.
#include "greetings/GreetingWorkers.h"

#include "core/MainThread.h"
#include "core/OptionsList.h"
#include "core/Scramble.h"
#include "greetings/FeedbackThread.h"
#include "greetings/GreetingThread.h"
#include "net/ServiceHost.h"
#include "greetings/SmtpThread.h"
#include "greetings/support/Peers.h"
#include "model/GreetingQueue.h"
#include "model/Project.h"
#include "model/SettingsKeys.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>

using namespace orlinda;
using namespace orlinda::test;
using Json = nlohmann::json;

namespace {

// Owns a temporary project folder, a queued main thread and a project whose workers come from
// GreetingWorkers over the caller's settings; those settings must outlive the object because the
// project keeps a pointer to them.
class ProjectRun {
public:
    explicit ProjectRun(TOptionsList& settings)
    {
        // main_ is registered as the main thread before the project is built, so the project and
        // its threads find it from the start.
        SetMainThread(&main_);
        project_ = std::make_unique<TProject>(TProjectFiles::InFolder(dir_.Path()), GreetingWorkers({}, &settings),
                                              &settings);
        project_->OnQueueDone = [this] { ++queueDone; };
    }
    ~ProjectRun()
    {
        // The project is destroyed while main_ is still registered; only then is the main thread
        // cleared.
        project_.reset();
        SetMainThread(nullptr);
    }
    TProject& operator*() { return *project_; }
    TProject* operator->() { return project_.get(); }
    // Runs queued main-thread work until done returns true or ms passes, 30000 being 30 seconds by
    // default; the tests assert on the returned bool.
    bool PumpUntil(const std::function<bool()>& done, int ms = 30000)
    {
        return main_.PumpUntil(done, std::chrono::milliseconds(ms));
    }

    // Counts OnQueueDone calls; the sending test waits for it to rise above zero.
    int queueDone = 0;

private:
    TempDir dir_;
    TQueuedMainThread main_;
    std::unique_ptr<TProject> project_;
};

// Builds an e-mail greeting with identity CRC 4242, holiday 1 and the given wish; the history
// checks after sending look up exactly these values.
void Queue(TProject& project, const std::string& name, const std::string& recipient, int32_t wish)
{
    auto g = std::make_unique<TGreeting>();
    g->FName = name;
    g->FType = GreetingEmail;
    g->FRecipient = recipient;
    g->FSender = "me@example.com";
    g->FSubject = u"Поздравление";
    g->FText = u"С днём рождения!";
    g->FIdentityCRC = 4242;
    g->FHolidayID = 1;
    g->FWishID = wish;
    g->FDate = EncodeDate(2025, 5, 17);
    project.Greetings().Add(std::move(g));
}

} // namespace

TEST(GreetingWorkers, TheProjectRunsTheThreadsOfThisLayer)
{
    TOptionsList settings;
    {
        ProjectRun project(settings);
        ASSERT_NE(MailThreadOf(*project), nullptr);
        ASSERT_NE(FeedbackThreadOf(*project), nullptr);
        ASSERT_NE(GreetingThreadOf(*project), nullptr);
        // With no service address set, the greeting thread's URL equals the default built from the
        // same settings; the block closes so this project is gone before the setting changes.
        EXPECT_EQ(GreetingThreadOf(*project)->ServiceUrl(), ServiceScriptUrl(ServiceBaseUrl(&settings), kGreetingsScript));
    }
    settings.SetValue(kServiceUrlSetting, "http://127.0.0.1:9/base");
    ProjectRun project(settings);
    // The environment variable overrides the setting, so the exact URLs are checked only when it
    // is unset; both scripts share the configured base.
    if (!std::getenv(kServiceUrlVariable)) {
        EXPECT_EQ(GreetingThreadOf(*project)->ServiceUrl(), "http://127.0.0.1:9/base/greetings.php");
        EXPECT_EQ(FeedbackThreadOf(*project)->ServiceUrl(), "http://127.0.0.1:9/base/contact.php");
    }
}

TEST(GreetingWorkers, QueuedEmailGreetingsAreSentAndRecorded)
{
    SmtpServer::Options options;
    options.users = {"me:pa55"};
    options.rejectRecipient = "nobody";
    SmtpServer server(options);
    TOptionsList settings;
    settings.SetValue(SettingsKey::SMTPHost, "127.0.0.1");
    settings.SetValue(SettingsKey::SMTPPort, server.PortText());
    settings.SetValue(SettingsKey::SMTPUser, "me");
    // The password is stored scrambled with kPasswordKey; the server's check of user "me" shows
    // the mail thread unscrambles it before login.
    settings.SetValue(SettingsKey::SMTPPass, Scramble("pa55", kPasswordKey));
    // The test server speaks plain text: this account allows its password over it.
    settings.SetValue(SettingsKey::SMTPSecurity, "none");
    ProjectRun project(settings);

    Queue(*project, "a", "anna@example.org", 105);
    // Goes to the address the server refuses, so one of the two fails.
    Queue(*project, "b", "nobody@example.org", 0);
    // The one sent leaves the queue; the refused one stays with its reason.
    ASSERT_TRUE(project.PumpUntil([&] {
        // Waits until just one greeting is left, it is marked failed, and the project has reported
        // the queue done.
        return project->Greetings().Count() == 1 && IsFailed(*project->Greetings().Get(0)) && project.queueDone > 0;
    }));
    ASSERT_TRUE(server.WaitForMessages(1));
    EXPECT_EQ(server.Messages().size(), 1u);
    EXPECT_EQ(server.Messages()[0].login, "me");
    EXPECT_EQ(project->FErrors.size(), 1u);
    // rfind from position 0 tests a prefix: the error starts with the bracketed recipient and the
    // server's 550 reply.
    EXPECT_EQ(project->FErrors.at(0).rfind("[nobody@example.org] 550 - ", 0), 0u);
    EXPECT_EQ(project->FLastErrorChannel, 0);

    TGreetingThread& greeter = *GreetingThreadOf(*project);
    // The sent greeting is recorded by identity CRC, holiday and year, and its wish 105 counts as
    // used.
    EXPECT_TRUE(greeter.WasGreeted(4242, 1, 2025));
    EXPECT_TRUE(greeter.History().WishUsed(105));
}

TEST(GreetingWorkers, TheProxySettingsReachTheGreetingAndFeedbackClients)
{
    // The stand-in answers requests for a host that does not exist: as a proxy it gets
    // the whole address in the request line.
    GreetingService service;
    TOptionsList settings;
    settings.SetValue(kServiceUrlSetting, "http://service.invalid/orlinda/");
    settings.SetBool(SettingsKey::UseProxy, true);
    settings.SetValue(SettingsKey::ProxyHost, "127.0.0.1");
    settings.SetValue(SettingsKey::ProxyPort, std::to_string(service.Port()));
    if (std::getenv(kServiceUrlVariable))
        GTEST_SKIP() << kServiceUrlVariable << " overrides the setting";
    ProjectRun project(settings);
    // Proxy settings are applied after construction, and the requests below must go through the
    // proxy.
    project->ApplyProxySettings();

    TGreetingThread& greeter = *GreetingThreadOf(*project);
    TMultiOptions recipients;
    TOptionsList* r = recipients.FindOrAdd("1");
    r->SetValue("FAge", "30");
    r->SetValue("FSex", "2");
    r->SetValue("FStyle", "1");
    r->SetValue("FTarget", "0");
    greeter.SetRecipients(6, &recipients);
    int changed = 0;
    greeter.SetOnGreetingsChanged([&] { ++changed; });
    TOptionsList out;
    // The first request finds no texts yet and starts a fetch; after the change callback the same
    // call finds one.
    ASSERT_EQ(greeter.GetNextGreeting(1, &out), TGreetingThread::Loading);
    ASSERT_TRUE(project.PumpUntil([&] { return changed > 0; }));
    EXPECT_EQ(greeter.GetNextGreeting(1, &out), TGreetingThread::Found);

    TFeedbackThread& feedback = *FeedbackThreadOf(*project);
    int sent = 0;
    feedback.SetOnAllSent([&](TFeedbackThread&) { ++sent; });
    feedback.SendFeedback(u"Через прокси", u"", false, u"");
    ASSERT_TRUE(project.PumpUntil([&] { return sent > 0; }));

    const auto requests = service.Requests();
    // Both clients reached the proxy port with the full address in the request line, greetings
    // first and then feedback.
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(Json::parse(requests[0])["path"], "http://service.invalid/orlinda/greetings.php");
    EXPECT_EQ(Json::parse(requests[1])["path"], "http://service.invalid/orlinda/contact.php");
}
