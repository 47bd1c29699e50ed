// How often the submission worker and its channel thread wake while there is nothing to
// submit and no module runs: each should wake about once a second, not every 50 ms.
// Also the page-text matcher on a page-sized text.
#include "core/MainThread.h"
#include "core/OptionsList.h"
#include "submission/channel/ChannelBlock.h"
#include "submission/pagetext/TextMatcher.h"
#include "submission/worker/WorkerThread.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

using namespace orlinda;

void BM_IdleWakeups(benchmark::State& state)
{
    const std::string tag = "bench" + std::to_string(::getpid());
    ::setenv(kChannelTagVariable, tag.c_str(), 1);
    for (auto _ : state) {
        TQueuedMainThread mainThread;
        SetMainThread(&mainThread);
        std::atomic<int> passes{0};
        uint64_t cycles = 0;
        {
            TWorkerThread worker("/nonexistent/OrlindaContact", "/tmp/");
            worker.SetOnGreeting([&](TGreeting& working) {
                ++passes;
                working.FName.clear();
            });
            worker.Start();
            const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(state.range(0));
            while (std::chrono::steady_clock::now() < end)
                mainThread.PumpFor(std::chrono::milliseconds(200));
            cycles = worker.Channel().CycleCount();
            mainThread.Close();
        }
        SetMainThread(nullptr);
        state.counters["worker_wakeups_per_s"] = static_cast<double>(passes.load()) / static_cast<double>(state.range(0));
        state.counters["channel_wakeups_per_s"] = static_cast<double>(cycles) / static_cast<double>(state.range(0));
    }
    ::unsetenv(kChannelTagVariable);
}
BENCHMARK(BM_IdleWakeups)->Arg(5)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_MatchLinkOnPage(benchmark::State& state)
{
    std::string page;
    for (int i = 0; i < 2000; ++i)
        page += "<a href=\"/id" + std::to_string(i) + "\">Friend " + std::to_string(i) + "</a>\n";
    page += "<a href=\"/write12345\">Send</a>";
    for (auto _ : state) {
        TOptionsList values;
        benchmark::DoNotOptimize(Match(page, "href=\"/write{{id|1|12|#}}\"", 1, &values));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(page.size()));
}
BENCHMARK(BM_MatchLinkOnPage);

} // namespace

BENCHMARK_MAIN();
