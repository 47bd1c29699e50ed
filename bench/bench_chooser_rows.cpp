// The greeting chooser's rows for a holiday that names 10,000 people, with a queue holding a
// greeting for each of them: people looked up by their number and the queue by person once
// (they were looked up with a scan of the whole list and the whole queue per row).
#include "core/Clock.h"
#include "core/MultiOptions.h"
#include "core/OptionsList.h"
#include "core/Utf8.h"
#include "model/ChooserRecipients.h"
#include "model/Holiminder.h"
#include "model/Project.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

using namespace orlinda;

namespace {

void BM_RowsOf10000Recipients(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    TFixedClock clock(EncodeDateTime(2026, 3, 2, 10, 0, 0), 1000);
    SetClock(&clock);
    char pattern[] = "/tmp/bench_chooser_XXXXXX";
    const std::string folder = ::mkdtemp(pattern);
    {
        TOptionsList settings;
        TProject project(TProjectFiles::InFolder(folder), {}, &settings);
        TOptionsList recipients;
        for (int i = 0; i < n; ++i) {
            auto p = std::make_unique<TIdentity>();
            p->FName = "K" + std::to_string(i);
            p->FDisplayName = u"Клиент " + Utf8DecodeWide(std::to_string(i));
            p->FEmail = "c" + std::to_string(i) + "@example.org";
            recipients.SetValue(p->FName, Utf8EncodeWide(p->FDisplayName));
            // Every other one has a greeting in the queue already.
            if (i % 2) {
                auto g = std::make_unique<TGreeting>();
                g->FName = "G" + std::to_string(i);
                g->FHolidayID = 77;
                g->FIdentityCRC = IdentityCRC(p->FDisplayName);
                project.Greetings().Add(std::move(g));
            }
            project.Identities().Add(std::move(p));
        }
        THoliminder binding;
        binding.FName = "77";
        binding.FDate = EncodeDate(2026, 3, 8);
        binding.FRecipients = recipients.Text();
        const TChooserOccasion occasion = ChooserOccasion(project.Holidays(), binding);
        for (auto _ : state) {
            TMultiOptions rows;
            benchmark::DoNotOptimize(BuildRecipientRows(project, binding, occasion, rows));
        }
    }
    std::filesystem::remove_all(folder);
    SetClock(nullptr);
}
BENCHMARK(BM_RowsOf10000Recipients)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
