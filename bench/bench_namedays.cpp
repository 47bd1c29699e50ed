// Name days: the name day of each of 100,000 people in a year (their display names looked
// up in the calendar, the день Ангела from the birthday, its date that year), and what
// "orlinda-cli namedays" does for one name (read the delivered file, find the name, its days).
#include "core/DateTime.h"
#include "core/Utf8.h"
#include "model/Identity.h"
#include "model/NameDaySource.h"
#include "model/NameDays.h"
#include "model/PersonNameDay.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

using namespace orlinda;

namespace {

const std::string kSources = std::string(ORLINDA_SOURCE_DIR) + "/data/namedays";

std::vector<TChurchName> Sources()
{
    std::vector<std::string> errors;
    return ReadNameDaySources(kSources, errors);
}

// 100,000 people named by the calendar's forms (and one in ten by a name it does not know),
// born on days spread over seventy years.
std::vector<std::unique_ptr<TIdentity>> People(const std::vector<TChurchName>& names)
{
    std::vector<std::pair<std::string, bool>> forms;
    for (const TChurchName& n : names) {
        forms.emplace_back(n.name, n.sex == kNameSexFemale);
        for (const std::string& f : n.forms)
            forms.emplace_back(f, n.sex == kNameSexFemale);
    }
    std::vector<std::unique_ptr<TIdentity>> people;
    uint32_t seed = 12345;
    for (int i = 0; i < 100000; ++i) {
        seed = seed * 1103515245u + 12345u;
        auto p = std::make_unique<TIdentity>();
        const auto& [form, female] = forms[(seed >> 8) % forms.size()];
        p->FDisplayName = Utf8DecodeWide(i % 10 == 0 ? "Незнакомец" : form) + u" Фамилия" + std::u16string(1, u'а' + i % 20);
        if (female)
            p->FSex = SexFemale;
        p->FBirthday = EncodeDate(1950, 1, 1) + static_cast<double>((seed >> 4) % 25000);
        p->SetOption(IdentityOptions::NameDay, NameDayOption::Computed);
        people.push_back(std::move(p));
    }
    return people;
}

void BM_NameDaysOf100000People(benchmark::State& state)
{
    TNameDayCalendar calendar;
    calendar.Assign(Sources());
    const auto people = People(calendar.Names());
    int64_t found = 0;
    for (auto _ : state) {
        for (const auto& p : people) {
            const TPersonNameDay day = PersonNameDay(calendar, *p, false, 2026);
            if (day.rule)
                found += NameDayDate(*day.rule, 2026) != 0;
        }
        benchmark::DoNotOptimize(found);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(people.size()));
}
BENCHMARK(BM_NameDaysOf100000People)->Unit(benchmark::kMillisecond);

void BM_OneNameFromTheDeliveredFile(benchmark::State& state)
{
    const std::string data = TNameDayCalendar::Serialize(Sources());
    size_t days = 0;
    for (auto _ : state) {
        TNameDayCalendar calendar;
        calendar.Parse(data);
        const TChurchName* n = calendar.Find(std::string_view("Татьяна"), kNameSexFemale);
        days += NameDaysIn(*n, 2026).size();
        benchmark::DoNotOptimize(days);
    }
}
BENCHMARK(BM_OneNameFromTheDeliveredFile)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
