// From "Отправить поздравления" to the message in the local mail server: the project queues
// a greeting and the e-mail sender, woken by the queue, delivers it (target: under a second;
// the sender used to wait for its ten-second pass). A real SMTP server on loopback.
#include "core/MainThread.h"
#include "core/OptionsList.h"
#include "greetings/GreetingWorkers.h"
#include "greetings/support/Peers.h"
#include "model/Project.h"
#include "model/SettingsKeys.h"
#include "support/TempDir.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

namespace {

using namespace orlinda;

void BM_QueuedGreetingReachesTheMailServer(benchmark::State& state)
{
    test::SmtpServer server(test::SmtpServer::Options{});
    TOptionsList settings;
    settings.SetValue(SettingsKey::SMTPHost, "127.0.0.1");
    settings.SetValue(SettingsKey::SMTPPort, server.PortText());
    settings.SetValue(SettingsKey::SMTPSecurity, "none");
    test::TempDir dir;
    TQueuedMainThread main;
    SetMainThread(&main);
    {
        TProject project(TProjectFiles::InFolder(dir.Path()), GreetingWorkers({}, &settings), &settings);
        // Let the sender settle into its idle pause first: the figure is the wake-up, not the start.
        main.PumpFor(std::chrono::milliseconds(1500));
        int sent = 0;
        for (auto _ : state) {
            auto g = std::make_unique<TGreeting>();
            g->FName = "g" + std::to_string(sent);
            g->FType = GreetingEmail;
            g->FRecipient = "anna@example.org";
            g->FSender = "me@example.org";
            g->FSubject = u"С днём рождения";
            g->FText = u"Поздравляю!";
            project.Greetings().Add(std::move(g));
            ++sent;
            if (!main.PumpUntil([&] { return server.Messages().size() >= static_cast<size_t>(sent); },
                                std::chrono::milliseconds(20000))) {
                state.SkipWithError("the greeting did not arrive");
                break;
            }
            // Back to idle before the next one.
            state.PauseTiming();
            main.PumpFor(std::chrono::milliseconds(300));
            state.ResumeTiming();
        }
    }
    SetMainThread(nullptr);
}
BENCHMARK(BM_QueuedGreetingReachesTheMailServer)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
