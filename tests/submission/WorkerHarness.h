#pragma once
// A submission worker driven the way the project drives it, against the stand-in module:
// greetings handed over, outcomes taken back. Shared by the worker's and the CLI's tests.
#include "WorkerTestSupport.h"

#include "core/MainThread.h"
#include "core/OptionsList.h"
#include "model/Greeting.h"
#include "submission/worker/WorkerThread.h"

#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace orlinda::test {

inline TWorkerTimeouts ShortTimeouts()
{
    TWorkerTimeouts t;
    t.Overall = 15000;
    t.Reply = 1500;
    t.IdleTerminate = 3600000;
    t.TerminateKill = 300;
    t.IdleInterval = 50;
    t.BusyInterval = 50;
    return t;
}

struct Outcome {
    std::string FName;
    int32_t FStatus = 0;
    std::string FErrorStr;
};

inline std::unique_ptr<TGreeting> MakeGreeting(const std::string& key, int32_t type = GreetingVkontakteMessage)
{
    auto p = std::make_unique<TGreeting>();
    TGreeting& g = *p;
    g.FName = key;
    g.FType = type;
    g.FStatus = GreetingSending;
    g.FRecipient = "https://vk.example/id1";
    g.FText = u"С днём рождения!";
    g.FSender = "Ivan";
    g.FWishID = 7;
    g.FHolidayID = 1;
    g.FIdentityCRC = 12345;
    g.FDate = 45000.5;
    return p;
}

// Drives a worker the way the project does: hands greetings over and takes outcomes back.
class WorkerHarness {
public:
    explicit WorkerHarness(const std::string& modulePath = StandInModulePath(),
                           const TWorkerTimeouts& timeouts = ShortTimeouts())
        : worker(modulePath, "/tmp/orlinda skins\\")
    {
        SetMainThread(&mainThread);
        worker.SetTimeouts(timeouts);
        TOptionsList settings;
        settings.SetValue("Skin", "Office2007 Blue (internal)");
        settings.SetBool("Interactive", true);
        settings.SetValue("VkontakteEmail", "me@example.org");
        worker.SetSettings(settings.Text());
        worker.SetOnGreeting([this](TGreeting& working) {
            if (!working.FName.empty())
                outcomes.push_back({working.FName, working.FStatus, working.FErrorStr});
            if (!queue.empty()) {
                working.Assign(queue.front().get());
                queue.pop_front();
            } else {
                working.FName.clear();
            }
        });
        worker.Start();
    }
    ~WorkerHarness()
    {
        worker.Stop();
        mainThread.Close();
        SetMainThread(nullptr);
    }

    // Queues a greeting and waits for its outcome.
    std::optional<Outcome> Submit(std::unique_ptr<TGreeting> g, std::chrono::seconds limit = std::chrono::seconds(30))
    {
        const size_t before = outcomes.size();
        queue.push_back(std::move(g));
        worker.GreetingsChanged();
        if (!mainThread.PumpUntil([&] { return outcomes.size() > before; }, limit))
            return std::nullopt;
        return outcomes.back();
    }
    bool PumpUntil(const std::function<bool()>& done, std::chrono::seconds limit = std::chrono::seconds(30))
    {
        return mainThread.PumpUntil(done, limit);
    }

    TQueuedMainThread mainThread;
    TWorkerThread worker;
    std::deque<std::unique_ptr<TGreeting>> queue;
    std::vector<Outcome> outcomes;
};

} // namespace orlinda::test
