// Views of compact text fields: a field of 64 KiB viewed a thousand times costs no more
// than a short one (its length is kept, never measured again).
#include "core/CompactText.h"

#include <benchmark/benchmark.h>

#include <string>

using namespace orlinda;

namespace {

void BM_ViewThousandTimes(benchmark::State& state)
{
    const TCompactText field = std::string(static_cast<size_t>(state.range(0)), 'x');
    for (auto _ : state) {
        size_t total = 0;
        for (int i = 0; i < 1000; ++i) {
            benchmark::DoNotOptimize(field);
            total += field.view().size();
        }
        benchmark::DoNotOptimize(total);
    }
}
BENCHMARK(BM_ViewThousandTimes)->Arg(40)->Arg(65536);

} // namespace

BENCHMARK_MAIN();
