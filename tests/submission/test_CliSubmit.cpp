// orlinda-cli submit, match and condition.
#include "WorkerHarness.h"
#include "WorkerTestSupport.h"

#include "core/OptionsList.h"
#include "support/RunCli.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>

namespace orlinda {
namespace {

using test::ChannelTagScope;
using test::ReadFile;
using test::RunCli;
using test::ShellQuote;
using test::StandInModulePath;
using test::TempDir;
using test::WriteFile;

// A data folder with a config.dat of its own.
struct DataFolder {
    DataFolder()
    {
        std::filesystem::create_directories(dir.File("Tarvell/Orlinda"));
        WriteFile(dir.File("Tarvell/Orlinda/config.dat"),
                  "VkontakteEmail=user.example.org\r\nSkin=My Skin\r\nInteractive=FALSE\r\n"
                  "Check For Updates=TRUE\r\nClose To Tray=TRUE\r\nFirstRun=FALSE\r\nUseProxy=FALSE\r\n");
    }
    TempDir dir;
};

test::CliResult Submit(const ChannelTagScope& tag, const std::string& mode, const std::string& log,
                       const std::string& data, std::vector<std::string> extra)
{
    std::vector<std::string> args = {"--data", data, "--now", "2026-12-12 10:30:00", "submit",
                                     "--type", "2", "--recipient", "https://vk.example/id5",
                                     "--text", "С праздником!", "--module", StandInModulePath()};
    args.insert(args.end(), extra.begin(), extra.end());
    const std::string env = "ORLINDA_CHANNEL_TAG=" + ShellQuote(tag.Tag()) + " ORLINDA_TEST_MODULE_MODE=" + mode
                            + (log.empty() ? std::string() : " ORLINDA_TEST_MODULE_LOG=" + ShellQuote(log));
    return RunCli(args, test::CliOptions::WithEnvironment(env));
}

TEST(CliSubmit, DeliversTheCommandRecordByteForByte)
{
    ChannelTagScope tag("done");
    DataFolder data;
    TempDir log;
    const auto r = Submit(tag, "done", log.Path(), data.dir.Path(), {"--subject", "Тема"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "status: 2 (sent)\n");
    // The record the job started with: once the outcome is in, an idle pass may send the
    // record again with the greeting's final status, which the module ignores (same tick).
    const std::string records = ReadFile(log.File("records"));
    const std::string record = records.substr(0, records.find("\n----\n"));
    TOptionsList parsed;
    parsed.SetText(record);
    const std::string tick = parsed.GetValue("CommandTick");
    ASSERT_FALSE(tick.empty());
    const std::string expected =
        "VkontakteEmail=user.example.org\r\nSkin=My Skin\r\nInteractive=FALSE\r\nCheck For Updates=TRUE\r\n"
        "Close To Tray=TRUE\r\nFirstRun=FALSE\r\nUseProxy=FALSE\r\n"
        "Minimize On Startup=TRUE\r\n"
        "Terminate=FALSE\r\nCommandTick=" + tick + "\r\n"
        "FWishID=0\r\nFHolidayID=0\r\nFIdentityCRC=0\r\n"
        "FText=%D0%A1 %D0%BF%D1%80%D0%B0%D0%B7%D0%B4%D0%BD%D0%B8%D0%BA%D0%BE%D0%BC!\r\n"
        "FSubject=%D0%A2%D0%B5%D0%BC%D0%B0\r\n"
        "FRecipient=https://vk.example/id5\r\nFType=2\r\nFStatus=1\r\nFDate=2026-12-12 10:30:00";
    EXPECT_EQ(record, expected);
    const std::string args = ReadFile(log.File("args"));
    EXPECT_NE(args.find("-sMy Skin\n-VFALSE\n"), std::string::npos);
}

TEST(CliSubmit, ASecondSenderSaysSoAndLeavesTheFirstAtWork)
{
    // The first sender: a worker of this process whose module is still running after its
    // greeting, so it owns the channel.
    ChannelTagScope tag("done");
    DataFolder data;
    {
        test::WorkerHarness first;
        auto outcome = first.Submit(test::MakeGreeting("g1"));
        ASSERT_TRUE(outcome);
        ASSERT_EQ(outcome->FStatus, GreetingSent);
        // The second, another process: it says another Orlinda is sending, and touches
        // nothing of the first.
        const auto r = Submit(tag, "done", "", data.dir.Path(), {});
        EXPECT_EQ(r.code, 1) << r.out << r.err;
        EXPECT_NE(r.out.find("status: 3 (failed)"), std::string::npos) << r.out;
        EXPECT_NE(r.out.find("Орлинды сейчас отправляет"), std::string::npos) << r.out;
        EXPECT_TRUE(IsProcessAlive(first.worker.ModuleProcessId()));
        auto again = first.Submit(test::MakeGreeting("g2"));
        ASSERT_TRUE(again);
        EXPECT_EQ(again->FStatus, GreetingSent);
    }
    // The first gone, its module ended and the channel free: the second goes through.
    const auto r = Submit(tag, "done", "", data.dir.Path(), {});
    EXPECT_EQ(r.code, 0) << r.out << r.err;
    EXPECT_EQ(r.out, "status: 2 (sent)\n");
}

TEST(CliSubmit, ReportsEachOutcome)
{
    struct Case {
        const char* mode;
        int code;
        std::string out;
    } cases[] = {
        {"failed", 1, "status: 3 (failed)\nerror: Неверный пароль\n"},
        {"fatal", 1, "status: 4 (failed, channel stopped)\nerror: Неверный пароль\n"},
        {"both", 1, "status: 3 (failed)\nerror: Неверный пароль\n"},
    };
    DataFolder data;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        ChannelTagScope tag(c.mode);
        const auto r = Submit(tag, c.mode, "", data.dir.Path(), {});
        EXPECT_EQ(r.code, c.code) << r.err;
        EXPECT_EQ(r.out, c.out);
    }
}

TEST(CliSubmit, AMissingModuleIsReported)
{
    ChannelTagScope tag("done");
    DataFolder data;
    TempDir nowhere;
    const auto r = Submit(tag, "done", "", data.dir.Path(), {"--module", nowhere.File("OrlindaContact")});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out, "status: 3 (failed)\nerror: Не удалось загрузить модуль отправки сообщений\n");
}

TEST(CliSubmit, BadArgumentsAreUsageErrors)
{
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"submit", "--type", "0", "--recipient", "r", "--text", "t"},
          std::vector<std::string>{"submit", "--type", "5", "--recipient", "r", "--text", "t"},
          std::vector<std::string>{"submit", "--type", "1", "--text", "t"},
          std::vector<std::string>{"submit", "--type", "1", "--recipient", "r"}}) {
        const auto r = RunCli(args);
        EXPECT_EQ(r.code, 2) << r.err;
        EXPECT_FALSE(r.err.empty());
    }
}

TEST(CliMatch, AnswersTheExamples)
{
    struct Case {
        std::vector<std::string> args;
        nlohmann::json out;
    } cases[] = {
        {{"match", "abc xyz", "abc"}, {{"position", 4}, {"values", nlohmann::json::object()}}},
        {{"match", "abc xyz", "qqq"}, {{"position", -1}, {"values", nlohmann::json::object()}}},
        {{"match", "abc xyz", ""}, {{"position", 8}, {"values", nlohmann::json::object()}}},
        {{"match", "name: Ivan;", "name: {{who|1|10|Zz}};"}, {{"position", 12}, {"values", {{"who", "Ivan"}}}}},
        {{"match", "abc abc", "abc", "--start", "2"}, {{"position", 8}, {"values", nlohmann::json::object()}}},
        {{"match", "имя: Иван;", "имя: {{кто}};"}, {{"position", 11}, {"values", nlohmann::json::object()}}},
        {{"match", "имя: Иван;", "имя: {{who|||Яя||^}};"}, {{"position", 11}, {"values", {{"who", "ИВАН"}}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args[1] + " / " + c.args[2]);
        const auto r = RunCli(c.args);
        ASSERT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(nlohmann::json::parse(r.out), c.out);
    }
    EXPECT_EQ(RunCli({"match", "a", "a", "--start", "x"}).code, 2);
    EXPECT_EQ(RunCli({"match", "a"}).code, 2);
}

TEST(CliCondition, AnswersWithResultAndError)
{
    struct Case {
        std::string text, expression;
        bool result;
        int error, position;
    } cases[] = {
        {"hello", "h* and not *o", false, 0, -1},
        {"hello", "x* or *llo", true, 0, -1},
        {"hello", "", false, 2, 1},
        {"hello", "and h*", false, 2, 1},
        {"hello", "h* *o", true, 3, 4},
        {"hello", "(h*", true, 4, 4},
        {"hello", "h*)", true, 5, 3},
        {"hello", "\"h*", false, 6, 1},
        {"привет", "п* and not *т", false, 0, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expression);
        const auto r = RunCli({"condition", c.text, c.expression});
        ASSERT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(r.out, "{\"result\":" + std::string(c.result ? "true" : "false") + ",\"error\":"
                             + std::to_string(c.error) + ",\"errorPosition\":" + std::to_string(c.position) + "}\n");
    }
}

} // namespace
} // namespace orlinda
