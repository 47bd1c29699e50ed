// Reading an address book from Radicale on loopback (the test suite's server): the first
// sync of 2,000 cards (listing, multiget, merge into the people), and an incremental sync
// with one changed card. The server's own first reading of its files is not measured.
#include "net/DavClient.h"
#include "sync/CardDavDiscovery.h"
#include "sync/CardDavFetch.h"
#include "sync/ContactsMerge.h"

#include "support/Radicale.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

using namespace orlinda;
using namespace orlinda::test;

namespace {

// Radicale itself needs minutes for its first reading of 10,000 cards on a small machine.
constexpr int kCards = 2000;

std::string Card(int i, const std::string& name)
{
    return "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:card-" + std::to_string(i) + "\r\nFN:" + name + " " + std::to_string(i) +
           "\r\nBDAY:19" + std::to_string(50 + i % 50) + "-0" + std::to_string(1 + i % 9) + "-1" + std::to_string(i % 9) +
           "\r\nEMAIL:p" + std::to_string(i) + "@example.org\r\nEND:VCARD\r\n";
}

struct Setup {
    Radicale server;
    TAddressBookInfo book;
    Setup()
    {
        server.MakeBook("book");
        for (int i = 0; i < kCards; ++i)
            WriteFile(server.Storage("/alice/book/c" + std::to_string(i) + ".vcf"), Card(i, "Человек"));
        TDavClient dav("alice", "secret", TDavSecurity::None, "");
        dav.SetTimeout(600000);
        book = DiscoverAddressBooks(dav, server.Url("/alice/book/")).front();
        FetchBookChanges(dav, book, TCardDavBook{});  // the server reads its files once
    }
};

// The server and its cards, made once; null (with the reason) when that failed.
Setup* Shared(benchmark::State& state)
{
    static std::unique_ptr<Setup> setup;
    static std::string failure;
    if (!setup && failure.empty()) {
        try {
            setup = std::make_unique<Setup>();
        } catch (const std::exception& e) {
            failure = e.what();
        }
    }
    if (!setup)
        state.SkipWithError(failure.c_str());
    return setup.get();
}

void BM_FirstSync(benchmark::State& state)
{
    if (!HaveRadicale()) {
        state.SkipWithError("Radicale is not installed");
        return;
    }
    Setup* shared = Shared(state);
    if (!shared)
        return;
    Setup& setup = *shared;
    for (auto _ : state) {
        TDavClient dav("alice", "secret", TDavSecurity::None, "");
        std::vector<TBookChanges> books{FetchBookChanges(dav, setup.book, TCardDavBook{})};
        TIdentityList people;
        TContactsPlan plan = PlanContactsMerge(books, people);
        if (plan.counts.added != kCards)
            state.SkipWithError("not every card came");
        benchmark::DoNotOptimize(plan);
    }
}
BENCHMARK(BM_FirstSync)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_IncrementalSyncOneChangedCard(benchmark::State& state)
{
    if (!HaveRadicale()) {
        state.SkipWithError("Radicale is not installed");
        return;
    }
    Setup* shared = Shared(state);
    if (!shared)
        return;
    Setup& setup = *shared;
    TDavClient dav("alice", "secret", TDavSecurity::None, "");
    TBookChanges first = FetchBookChanges(dav, setup.book, TCardDavBook{});
    std::vector<TBookChanges> all{first};
    TIdentityList people;
    TContactsPlan start = PlanContactsMerge(all, people);
    for (auto& p : start.added)
        people.Add(std::move(p));
    TCardDavBook known = all[0].state;
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        setup.server.PutCard("book", "c7.vcf", Card(7, "Изменённый " + std::to_string(++round)));
        state.ResumeTiming();
        std::vector<TBookChanges> books{FetchBookChanges(dav, setup.book, known)};
        TContactsPlan plan = PlanContactsMerge(books, people);
        if (plan.counts.updated != 1)
            state.SkipWithError("the change did not come");
        known = books[0].state;
        benchmark::DoNotOptimize(plan);
    }
}
BENCHMARK(BM_IncrementalSyncOneChangedCard)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

BENCHMARK_MAIN();
