// The submission worker against the stand-in module: outcomes, time-outs, module handling.
#include "ChannelTestSupport.h"
#include "WorkerHarness.h"
#include "WorkerTestSupport.h"

#include "core/MainThread.h"
#include "core/OptionsList.h"
#include "core/Windows1251.h"
#include "platform/Processes.h"
#include "submission/channel/ModuleCommandLine.h"
#include "submission/worker/WorkerThread.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <memory>
#include <optional>

namespace orlinda {
namespace {

using test::ChannelTagScope;
using test::ReadFile;
using test::StandInModulePath;
using test::TempDir;

using test::MakeGreeting;
using test::Outcome;
using test::ShortTimeouts;
using test::WorkerHarness;

TEST(WorkerThread, ModuleOutcomesBecomeGreetingStatuses)
{
    const std::string wrongPassword = "\xCD\xE5\xE2\xE5\xF0\xED\xFB\xE9 \xEF\xE0\xF0\xEE\xEB\xFC";
    struct Case {
        const char* mode;
        int32_t status;
        std::string error;
        bool moduleLeftRunning;
    } cases[] = {
        {"done", GreetingSent, "", true},
        {"failed", GreetingFailed, wrongPassword, true},
        {"fatal", GreetingFailedFatally, wrongPassword, true},
        {"both", GreetingFailed, wrongPassword, true},
        {"silent", GreetingFailed, Utf16ToCp1251(WorkerText::NotAnswering), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        ChannelTagScope tag(c.mode);
        WorkerHarness h;
        auto outcome = h.Submit(MakeGreeting("g1"));
        ASSERT_TRUE(outcome);
        EXPECT_EQ(outcome->FName, "g1");
        EXPECT_EQ(outcome->FStatus, c.status);
        EXPECT_EQ(outcome->FErrorStr, c.error);
        EXPECT_EQ(h.worker.ModuleProcessId() != 0, c.moduleLeftRunning);
        EXPECT_EQ(IsProcessAlive(h.worker.ModuleProcessId()), c.moduleLeftRunning);
    }
}

TEST(WorkerThread, AMissingModuleFailsTheGreeting)
{
    ChannelTagScope tag("done");
    TempDir dir;
    WorkerHarness h(dir.File("OrlindaContact"));
    auto outcome = h.Submit(MakeGreeting("g1"));
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->FStatus, GreetingFailed);
    EXPECT_EQ(outcome->FErrorStr, Utf16ToCp1251(WorkerText::CannotStart));
    EXPECT_EQ(h.worker.ModuleProcessId(), 0u);
}

TEST(WorkerThread, TheModuleGetsItsCommandLineAndTheCommandRecord)
{
    TempDir log;
    ChannelTagScope tag("done", log.Path());
    WorkerHarness h;
    auto outcome = h.Submit(MakeGreeting("g1"));
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->FStatus, GreetingSent);
    EXPECT_EQ(ReadFile(log.File("args")), "-H" + std::to_string(::getpid()) +
                                              "\n-S/tmp/orlinda skins\\\n-sOffice2007 Blue (internal)\n-VTRUE\n");
    // The record the job started with (an idle pass may send it again with the final status).
    const std::string records = ReadFile(log.File("records"));
    const std::string record = records.substr(0, records.find("\n----\n"));
    TOptionsList r;
    r.SetText(record);
    // Settings first, then the command's keys, then the greeting's, in the table's order.
    std::vector<std::string> names;
    for (int i = 0; i < r.Count(); ++i)
        names.push_back(r.Name(i));
    EXPECT_EQ(names, (std::vector<std::string>{"Skin", "Interactive", "VkontakteEmail", "Terminate", "CommandTick",
                                               "FWishID", "FHolidayID", "FIdentityCRC", "FText", "FRecipient",
                                               "FSender", "FType", "FStatus", "FDate"}));
    EXPECT_EQ(r.GetValue("Terminate"), "FALSE");
    EXPECT_EQ(r.GetValue("FText"), "\xD0\xA1 \xD0\xB4\xD0\xBD\xD1\x91\xD0\xBC \xD1\x80\xD0\xBE\xD0\xB6\xD0\xB4\xD0\xB5\xD0\xBD\xD0\xB8\xD1\x8F!");
    EXPECT_EQ(r.GetValue("FDate"), "2023-03-15 12:00:00");
    EXPECT_EQ(r.GetValue("FStatus"), "1");
    // Trimmed of its final line break.
    EXPECT_NE(record.back(), '\n');
}

TEST(WorkerThread, AModuleTheWorkerDidNotStartIsLeftAlone)
{
    // A module of the same name that another program started (or anyone): not this
    // worker's to end. The worker starts and watches its own, by its process.
    ChannelTagScope tag("done");
    const uint32_t other = StartProcess(StandInModulePath(), {}, "", true);
    ASSERT_NE(other, 0u);
    {
        WorkerHarness h;
        auto outcome = h.Submit(MakeGreeting("g1"));
        ASSERT_TRUE(outcome);
        EXPECT_EQ(outcome->FStatus, GreetingSent);
        EXPECT_NE(h.worker.ModuleProcessId(), other);
        EXPECT_TRUE(IsProcessAlive(other));
    }
    EXPECT_TRUE(IsProcessAlive(other));
    KillProcess(other);
}

TEST(WorkerThread, AbortLeavesTheModuleAndItsLateReplyIsIgnored)
{
    // The "late" module answers "done" for the first command it got, a second after it
    // got it, and for no other.
    TempDir log;
    ChannelTagScope tag("late", log.Path());
    TWorkerTimeouts t = ShortTimeouts();
    t.Overall = 4000;
    WorkerHarness h(StandInModulePath(), t);
    h.queue.push_back(MakeGreeting("g1"));
    h.worker.GreetingsChanged();
    ASSERT_TRUE(h.PumpUntil([&] { return !ReadFile(log.File("record")).empty(); }));
    h.worker.Abort();
    ASSERT_TRUE(h.PumpUntil([&] { return h.outcomes.size() == 1; }));
    EXPECT_EQ(h.outcomes[0].FStatus, GreetingFailed);
    EXPECT_EQ(h.outcomes[0].FErrorStr, Utf16ToCp1251(WorkerText::Aborted));
    const uint32_t module = h.worker.ModuleProcessId();
    EXPECT_TRUE(IsProcessAlive(module));

    // The next greeting has a command tick of its own: the answer meant for the first
    // one does not finish it.
    auto second = h.Submit(MakeGreeting("g2"));
    ASSERT_TRUE(second);
    EXPECT_EQ(second->FStatus, GreetingFailed);
    EXPECT_EQ(second->FErrorStr, Utf16ToCp1251(WorkerText::TimedOut));
}

TEST(WorkerThread, TheOverallTimeOutKillsAModuleThatNeverFinishes)
{
    ChannelTagScope tag("busy");
    TWorkerTimeouts t = ShortTimeouts();
    t.Overall = 2000;
    WorkerHarness h(StandInModulePath(), t);
    auto outcome = h.Submit(MakeGreeting("g1"));
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->FStatus, GreetingFailed);
    EXPECT_EQ(outcome->FErrorStr, Utf16ToCp1251(WorkerText::TimedOut));
    EXPECT_EQ(h.worker.ModuleProcessId(), 0u);
}

TEST(WorkerThread, AConfigurationChangeReachesTheModuleDuringAJob)
{
    TempDir log;
    ChannelTagScope tag("waitconfig", log.Path());
    WorkerHarness h;
    h.queue.push_back(MakeGreeting("g1"));
    h.worker.GreetingsChanged();
    ASSERT_TRUE(h.PumpUntil([&] { return !ReadFile(log.File("record")).empty(); }));
    TOptionsList settings;
    settings.SetValue("Skin", "Office2007 Blue (internal)");
    settings.SetBool("Interactive", true);
    settings.SetValue("Marker", "go");
    h.worker.SetSettings(settings.Text());
    ASSERT_TRUE(h.PumpUntil([&] { return h.outcomes.size() == 1; }));
    EXPECT_EQ(h.outcomes[0].FStatus, GreetingSent);
    EXPECT_NE(ReadFile(log.File("record")).find("Marker=go"), std::string::npos);
}

TEST(WorkerThread, AfterTheIdleTimeTheModuleIsToldToQuitThenKilled)
{
    struct Case {
        const char* mode;
    } cases[] = {{"done"}, {"stubborn"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        TempDir log;
        ChannelTagScope tag(c.mode, log.Path());
        TWorkerTimeouts t = ShortTimeouts();
        t.IdleTerminate = 500;
        WorkerHarness h(StandInModulePath(), t);
        h.queue.push_back(MakeGreeting("g1"));
        h.worker.GreetingsChanged();
        ASSERT_TRUE(h.PumpUntil([&] { return h.worker.ModuleProcessId() != 0; }));
        const uint32_t module = h.worker.ModuleProcessId();
        if (std::string(c.mode) == "stubborn") {
            h.worker.Abort();
        }
        ASSERT_TRUE(h.PumpUntil([&] { return h.outcomes.size() == 1; }));
        // Quiet for the idle time: "Terminate" goes out; a module that stays is killed.
        ASSERT_TRUE(h.PumpUntil([&] { return !IsProcessAlive(module); }));
        ASSERT_TRUE(h.PumpUntil([&] { return h.worker.ModuleProcessId() == 0; }));
        EXPECT_NE(ReadFile(log.File("record")).find("Terminate=TRUE"), std::string::npos);
        // A new job asks the module to stay and starts a fresh one.
        tag.SetMode("done");
        auto next = h.Submit(MakeGreeting("g2"));
        ASSERT_TRUE(next);
        EXPECT_EQ(next->FStatus, GreetingSent);
        EXPECT_NE(h.worker.ModuleProcessId(), 0u);
        EXPECT_NE(h.worker.ModuleProcessId(), module);
        EXPECT_NE(ReadFile(log.File("record")).find("Terminate=FALSE"), std::string::npos);
    }
}

TEST(WorkerThread, StoppingTheWorkerEndsItsModule)
{
    ChannelTagScope tag("done");
    uint32_t module = 0;
    {
        WorkerHarness h;
        auto outcome = h.Submit(MakeGreeting("g1"));
        ASSERT_TRUE(outcome);
        module = h.worker.ModuleProcessId();
        ASSERT_TRUE(IsProcessAlive(module));
    }
    EXPECT_FALSE(IsProcessAlive(module));
}

TEST(ModuleCommandLine, IsBuiltAndSplitByTheModulesRule)
{
    const std::string line = BuildModuleCommandLine(42, "C:\\Skins\\", "My Skin", "TRUE");
    EXPECT_EQ(line, "-H42 \"-SC:\\Skins\\\" \"-sMy Skin\" -VTRUE");
    EXPECT_EQ(SplitCommandLine(line), (std::vector<std::string>{"-H42", "-SC:\\Skins\\", "-sMy Skin", "-VTRUE"}));
    struct Case {
        std::string line;
        std::vector<std::string> args;
    } cases[] = {
        {"", {}},
        {"  a \t b  ", {"a", "b"}},
        {"a\"b c\"d", {"ab cd"}},
        {"\"\" x", {"", "x"}},
        {"\"unclosed quote", {"unclosed quote"}},
        {"back\\slash \\\"", {"back\\slash", "\\"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(SplitCommandLine(c.line), c.args);
    }
}

} // namespace
} // namespace orlinda
