// orlinda-cli send-due and schedule against the loopback mail server: a due greeting goes
// once, a late one does not go, one whose outcome was lost is never sent again by itself.
#include "platform/DataFolderLock.h"
#include "support/LoopbackPeers.h"
#include "support/Peers.h"
#include "support/RunCli.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <csignal>
#include <filesystem>

using namespace orlinda::test;
using Json = nlohmann::ordered_json;

namespace {

class CliSendDue : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder_ = root_.Path() + "/Tarvell/Orlinda";
        std::filesystem::create_directories(folder_);
        WriteFile(root_.File("in.json"),
                  Json::array({Json{{"FID", 1}, {"FName", "K1"}, {"FDisplayName", "Анна Смирнова"}, {"FSex", "Female"},
                                    {"FBirthday", 33325.0 /* 28.03.1991 */}, {"FEmail", "anna@example.org"}},
                               Json{{"FID", 2}, {"FName", "K2"}, {"FDisplayName", "Борис"},
                                    {"FBirthday", 33325.0}, {"FEmail", "boris@example.org"}}})
                      .dump());
        CliResult r = RunCli({"build", "--kind", "users", root_.File("in.json"), folder_ + "/users.dat"});
        ASSERT_EQ(r.code, 0) << r.err;
        UseMailServer(smtp_.Port());
    }
    void UseMailServer(int port)
    {
        WriteFile(folder_ + "/config.dat", "SMTPHost=127.0.0.1\r\nSMTPPort=" + std::to_string(port) +
                                               "\r\nSMTPSecurity=none\r\nSender=me@example.org\r\n");
    }
    // send-due in the background.
    std::unique_ptr<Process> StartSendDue(const std::string& now, const std::string& log)
    {
        return std::make_unique<Process>(
            std::vector<std::string>{"/usr/bin/env", "TZ=UTC", CliPath(), "--data", root_.Path(), "--now", now, "send-due"},
            root_.File(log));
    }
    std::string StateOfAnna(const std::string& now)
    {
        Json list = RunJson(now, {"schedule", "list", "--days", "1"});
        for (const Json& item : list)
            if (item["person"] == "Анна Смирнова")
                return item["state"];
        return "missing";
    }
    CliResult Run(const std::string& now, std::vector<std::string> args)
    {
        args.insert(args.begin(), {"--data", root_.Path(), "--now", now});
        return RunCli(args, CliOptions::WithEnvironment("TZ=UTC"));
    }
    Json RunJson(const std::string& now, std::vector<std::string> args)
    {
        CliResult r = Run(now, std::move(args));
        EXPECT_EQ(r.code, 0) << r.err;
        return r.code == 0 ? Json::parse(r.out) : Json();
    }

    TempDir root_;
    std::string folder_;
    SmtpServer smtp_;
};

TEST_F(CliSendDue, ADueGreetingGoesOnceWithTheTextChosenAhead)
{
    RunJson("2026-03-20 12:00:00", {"schedule", "set", "--person", "Анна Смирнова", "--occasion", "birthday",
                                    "--time", "09:30", "--zone", "Europe/Moscow", "--text", "С днём рождения, Аня!"});
    Json list = RunJson("2026-03-20 12:00:00", {"schedule", "list"});
    ASSERT_EQ(list.size(), 1u) << list.dump();
    EXPECT_EQ(list[0]["person"], "Анна Смирнова");
    EXPECT_EQ(list[0]["occasion"], "birthday");
    EXPECT_EQ(list[0]["date"], "2026-03-28");
    EXPECT_EQ(list[0]["time"], "09:30");
    EXPECT_EQ(list[0]["zone"], "Europe/Moscow");
    EXPECT_EQ(list[0]["channel"], "email");
    EXPECT_EQ(list[0]["text"], "С днём рождения, Аня!");
    EXPECT_EQ(list[0]["state"], "planned");

    // 09:30 in Moscow is 06:30 UTC: a minute before, nothing; then it goes.
    Json before = RunJson("2026-03-28 06:29:00", {"send-due"});
    EXPECT_TRUE(before["sent"].empty()) << before.dump();
    Json dry = RunJson("2026-03-28 06:31:00", {"send-due", "--dry-run"});
    EXPECT_EQ(dry["sent"].size(), 1u) << dry.dump();
    Json run = RunJson("2026-03-28 06:31:00", {"send-due"});
    ASSERT_EQ(run["sent"].size(), 1u) << run.dump();
    EXPECT_EQ(run["sent"][0], (Json{{"person", "Анна Смирнова"}, {"occasion", "birthday"}, {"date", "2026-03-28"}}));
    ASSERT_TRUE(smtp_.WaitForMessages(1));
    EXPECT_EQ(smtp_.Messages()[0].recipients, std::vector<std::string>{"anna@example.org"});

    // Again and again within the window: nothing more goes.
    for (const char* now : {"2026-03-28 06:41:00", "2026-03-28 09:00:00"}) {
        Json again = RunJson(now, {"send-due"});
        EXPECT_TRUE(again["sent"].empty()) << again.dump();
    }
    EXPECT_EQ(smtp_.Messages().size(), 1u);
    list = RunJson("2026-03-28 09:00:00", {"schedule", "list", "--days", "1"});
    EXPECT_EQ(list[0]["state"], "sent") << list.dump();
}

// The library picks the text when it goes, and never one the person got before.
TEST_F(CliSendDue, TheLibrarysTextIsANewOneEveryYear)
{
    RunJson("2026-03-20 12:00:00", {"schedule", "set", "--person", "Анна Смирнова", "--occasion", "birthday",
                                    "--zone", "UTC", "--library"});
    std::vector<std::string> texts;
    for (const char* year : {"2026", "2027"}) {
        const std::string day = std::string(year) + "-03-28";
        Json list = RunJson(day + " 08:00:00", {"schedule", "list", "--days", "1"});
        ASSERT_EQ(list.size(), 1u) << list.dump();
        EXPECT_TRUE(list[0]["text"].is_null()) << list.dump();
        Json run = RunJson(day + " 09:05:00", {"send-due"});
        ASSERT_EQ(run["sent"].size(), 1u) << run.dump();
        list = RunJson(day + " 10:00:00", {"schedule", "list", "--days", "1"});
        ASSERT_TRUE(list[0]["text"].is_string()) << list.dump();
        texts.push_back(list[0]["text"]);
    }
    ASSERT_TRUE(smtp_.WaitForMessages(2));
    EXPECT_NE(texts[0], texts[1]);
    EXPECT_FALSE(texts[0].empty());
}

TEST_F(CliSendDue, ALateGreetingIsNotSentAndAnInterruptedOneIsNeverSentAgain)
{
    RunJson("2026-03-20 12:00:00", {"schedule", "set", "--person", "Борис", "--occasion", "birthday", "--zone", "UTC",
                                    "--text", "Поздравляю!"});
    Json late = RunJson("2026-03-28 15:00:00", {"send-due"});
    EXPECT_EQ(late["late"].size(), 1u) << late.dump();
    EXPECT_TRUE(late["sent"].empty());

    // A run that ended between "sending" and the outcome, as a kill leaves it.
    RunJson("2026-03-20 12:00:00", {"schedule", "set", "--person", "Анна Смирнова", "--occasion", "birthday",
                                    "--zone", "UTC", "--text", "Текст"});
    const std::string file = folder_ + "/schedule.dat";
    std::string text = ReadFile(file);
    const size_t at = text.find("\tplanned\t");
    ASSERT_NE(at, std::string::npos) << text;
    text.replace(at, 9, "\tsending\t");
    WriteFile(file, text);
    Json run = RunJson("2026-03-28 09:05:00", {"send-due"});
    EXPECT_EQ(run["unconfirmed"].size(), 1u) << run.dump();
    EXPECT_TRUE(run["sent"].empty()) << run.dump();
    run = RunJson("2026-03-28 09:15:00", {"send-due"});
    EXPECT_TRUE(run["sent"].empty()) << run.dump();
    EXPECT_TRUE(smtp_.Messages().empty());
}

TEST_F(CliSendDue, BadInputIsRefusedWithAClearError)
{
    struct Case {
        std::vector<std::string> args;
        const char* message;
    } cases[] = {
        {{"schedule", "set", "--person", "Никто", "--occasion", "birthday"}, "nobody is named"},
        {{"schedule", "set", "--person", "Борис", "--occasion", "wedding"}, "no wedding date"},
        {{"schedule", "set", "--person", "Борис", "--occasion", "birthday", "--zone", "Mars/Base"}, "not a time zone"},
        {{"schedule", "set", "--person", "Борис", "--occasion", "birthday", "--time", "25:00"}, "HH:MM"},
        {{"schedule", "set", "--person", "Борис", "--occasion", "easter"}, "--occasion"},
    };
    for (const Case& c : cases) {
        CliResult r = Run("2026-03-20 12:00:00", c.args);
        EXPECT_NE(r.code, 0) << c.message;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    }
}

// The sender killed at each step of a send: at most one message ever, and a message that
// arrived is never shown as not sent.
TEST_F(CliSendDue, KilledAtAnyStepOfASendNothingGoesTwice)
{
    struct Case {
        const char* mode;   // where the stand-in stops: see hold_smtp.py
        const char* waitFor;
    } cases[] = {
        {"silent", ""},           // before the conversation: "sending" is on the disk
        {"hold", "msg-1.eml"},    // the message is in, its reply not
        {"mark", "replied-1"},    // the reply went; the state may not be written yet
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        std::filesystem::remove(folder_ + "/schedule.dat");
        TempDir out;
        const int port = FreePort();
        Process server({"/usr/bin/python3", std::string(ORLINDA_SOURCE_DIR) + "/tests/greetings/support/hold_smtp.py",
                        std::to_string(port), out.Path(), c.mode},
                       out.File("server.log"));
        ASSERT_TRUE(WaitForPort(port, 10000));
        UseMailServer(port);
        RunJson("2026-03-20 12:00:00", {"schedule", "set", "--person", "Анна Смирнова", "--occasion", "birthday",
                                        "--zone", "UTC", "--text", "С днём рождения!"});
        auto sendDue = StartSendDue("2026-03-28 09:01:00", std::string("send-due-") + c.mode + ".log");
        const std::string marker = *c.waitFor ? out.File(c.waitFor) : std::string();
        ASSERT_TRUE(WaitUntil(
            [&] {
                return marker.empty() ? ReadFile(folder_ + "/schedule.dat").find("\tsending\t") != std::string::npos
                                      : std::filesystem::exists(marker);
            },
            20000))
            << ReadFile(root_.File(std::string("send-due-") + c.mode + ".log")) << ReadFile(out.File("server.log"))
            << ReadFile(folder_ + "/schedule.dat");
        ::kill(sendDue->Pid(), SIGKILL);
        ASSERT_TRUE(WaitUntil([&] { return !sendDue->Running(); }, 10000));
        const bool arrived = std::filesystem::exists(out.File("msg-1.eml"));

        // The next runs, with a mail server that takes everything: nothing goes again.
        UseMailServer(smtp_.Port());
        for (const char* now : {"2026-03-28 09:11:00", "2026-03-28 09:21:00"}) {
            Json run = RunJson(now, {"send-due"});
            EXPECT_TRUE(run["sent"].empty()) << run.dump();
        }
        EXPECT_TRUE(smtp_.Messages().empty());
        const std::string state = StateOfAnna("2026-03-28 09:30:00");
        if (arrived)
            EXPECT_TRUE(state == "sent" || state == "unconfirmed") << state;
        else
            EXPECT_EQ(state, "unconfirmed");
    }
}

// The connection lost after the message went: not known whether it arrived, so it is
// never sent again by itself. A refusal before the message is a failure that may go again.
TEST_F(CliSendDue, AnAnswerLostAfterTheMessageLeavesItUnconfirmed)
{
    TempDir out;
    const int port = FreePort();
    Process server({"/usr/bin/python3", std::string(ORLINDA_SOURCE_DIR) + "/tests/greetings/support/hold_smtp.py",
                    std::to_string(port), out.Path(), "drop"},
                   out.File("server.log"));
    ASSERT_TRUE(WaitForPort(port, 10000));
    UseMailServer(port);
    RunJson("2026-03-20 12:00:00", {"schedule", "set", "--person", "Анна Смирнова", "--occasion", "birthday", "--zone",
                                    "UTC", "--text", "С днём рождения!"});
    Json run = RunJson("2026-03-28 09:01:00", {"send-due"});
    ASSERT_EQ(run["unconfirmed"].size(), 1u) << run.dump();
    EXPECT_TRUE(run["failed"].empty()) << run.dump();
    UseMailServer(smtp_.Port());
    run = RunJson("2026-03-28 09:11:00", {"send-due"});
    EXPECT_TRUE(run["sent"].empty()) << run.dump();
    EXPECT_TRUE(smtp_.Messages().empty());
    EXPECT_EQ(StateOfAnna("2026-03-28 09:30:00"), "unconfirmed");
}

TEST_F(CliSendDue, ARefusalBeforeTheMessageIsAFailureThatGoesAgainWithinTheWindow)
{
    SmtpServer::Options refusing;
    refusing.rejectRecipient = "anna@";
    SmtpServer strict(refusing);
    UseMailServer(strict.Port());
    RunJson("2026-03-20 12:00:00", {"schedule", "set", "--person", "Анна Смирнова", "--occasion", "birthday", "--zone",
                                    "UTC", "--text", "С днём рождения!"});
    Json run = RunJson("2026-03-28 09:01:00", {"send-due"});
    ASSERT_EQ(run["failed"].size(), 1u) << run.dump();
    EXPECT_NE(run["failed"][0]["reason"].get<std::string>().find("550"), std::string::npos) << run.dump();
    EXPECT_EQ(StateOfAnna("2026-03-28 09:05:00"), "failed");
    UseMailServer(smtp_.Port());
    run = RunJson("2026-03-28 09:11:00", {"send-due"});
    EXPECT_EQ(run["sent"].size(), 1u) << run.dump();
    ASSERT_TRUE(smtp_.WaitForMessages(1));
    EXPECT_EQ(StateOfAnna("2026-03-28 09:30:00"), "sent");
}

// Two senders on one folder: the one that holds the writer lock sends; the other waits for
// it and finds the greeting on its way, never sending it a second time.
TEST_F(CliSendDue, TwoSendersAtOnceSendOnce)
{
    TempDir out;
    const int port = FreePort();
    Process server({"/usr/bin/python3", std::string(ORLINDA_SOURCE_DIR) + "/tests/greetings/support/hold_smtp.py",
                    std::to_string(port), out.Path(), "hold"},
                   out.File("server.log"));
    ASSERT_TRUE(WaitForPort(port, 10000));
    UseMailServer(port);
    RunJson("2026-03-20 12:00:00", {"schedule", "set", "--person", "Анна Смирнова", "--occasion", "birthday", "--zone",
                                    "UTC", "--text", "С днём рождения!"});
    auto first = StartSendDue("2026-03-28 09:01:00", "first.log");
    ASSERT_TRUE(WaitUntil([&] { return std::filesystem::exists(out.File("msg-1.eml")); }, 20000));
    UseMailServer(smtp_.Port());
    auto second = StartSendDue("2026-03-28 09:01:00", "second.log");
    // The second waits for the lock while the first holds it; the first then dies.
    EXPECT_TRUE(WaitUntil([&] { return ReadFile(root_.File("second.log")).find("waiting") != std::string::npos; }, 20000))
        << ReadFile(root_.File("second.log"));
    ::kill(first->Pid(), SIGKILL);
    ASSERT_TRUE(WaitUntil([&] { return !second->Running(); }, 30000));
    const Json run = Json::parse(ReadFile(root_.File("second.log")).substr(ReadFile(root_.File("second.log")).find('{')));
    EXPECT_TRUE(run["sent"].empty()) << run.dump();
    EXPECT_EQ(run["unconfirmed"].size(), 1u) << run.dump();
    EXPECT_TRUE(smtp_.Messages().empty());
}

TEST_F(CliSendDue, RefusesWhileTheProgramRunsOnTheFolder)
{
    orlinda::TDataFolderLock program(folder_ + "/");
    ASSERT_TRUE(program.HoldForProgram(1000));
    CliResult r = Run("2026-03-28 09:01:00", {"send-due"});
    EXPECT_EQ(r.code, 1) << r.out;
    EXPECT_FALSE(r.err.empty());
}

} // namespace
