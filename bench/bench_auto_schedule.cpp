// The schedule of automatic greetings: 10,000 people with their birthday switched on, in a
// few time zones, with a state for every tenth; the next 60 days' schedule built once.
#include "core/DateTime.h"
#include "model/AutoGreetingSettings.h"
#include "model/AutoSchedule.h"
#include "model/Holiday.h"
#include "model/Identity.h"
#include "model/ScheduleStore.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

using namespace orlinda;

static void BM_Schedule60Days(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    TIdentityList people;
    THolidayList holidays;
    TScheduleStore store("/nonexistent/schedule.dat");
    const char* zones[] = {"", "Europe/Moscow", "Europe/Kyiv", "Asia/Vladivostok", "Europe/Berlin"};
    const TDateTime first = EncodeDate(1960, 1, 1);
    for (int i = 0; i < count; ++i) {
        auto p = std::make_unique<TIdentity>();
        p->FName = "P" + std::to_string(i);
        p->FDisplayName = u"Человек " + std::u16string(1, static_cast<char16_t>(u'А' + i % 32));
        p->FBirthday = first + (i * 7919) % 20000;
        p->FEmail = "p" + std::to_string(i) + "@example.org";
        SetAutoSetting(*p, 1, {true, 9 * 60 + i % 60, zones[i % 5]});
        people.Add(std::move(p));
    }
    TScheduleOptions o;
    o.now = EncodeDateTime(2026, 3, 20, 12, 0, 0);
    o.days = 60;
    o.computerZone = "Europe/Moscow";
    size_t n = 0;
    for (auto _ : state) {
        const auto items = BuildAutoSchedule(people, holidays, store, o);
        n = items.size();
        benchmark::DoNotOptimize(items.data());
    }
    state.counters["greetings"] = static_cast<double>(n);
}

BENCHMARK(BM_Schedule60Days)->Arg(10000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
