// The greeting client answering one recipient from a library of 10,000 texts for the
// occasion, with no service: the first text (the pool is built then), and next and
// previous after that. Target: an answer in under 1 ms.
#include "greetings/GreetingLibrary.h"
#include "greetings/GreetingThread.h"

#include "core/MainThread.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

using namespace orlinda;

namespace {

constexpr int Texts = 10000;

std::shared_ptr<TGreetingLibrary> BigLibrary()
{
    std::vector<TLibraryGreeting> texts;
    for (int i = 0; i < Texts; ++i) {
        TLibraryGreeting g;
        g.HolidayUID = 1;
        g.Sex = i % 3;
        g.Style = i % 3 == 0 ? 0 : 1 + i % 2;
        g.Target = i % 7 == 0 ? 1 + i % 13 : 0;
        if (i % 11 == 0)
            g.MinAge = g.MaxAge = 18 + i % 80;
        g.Text = "Поздравление номер " + std::to_string(i) + ": пусть этот год будет добрым, светлым и щедрым.";
        g.WishID = LibraryWishID(1, g.Text);
        texts.push_back(std::move(g));
    }
    auto library = std::make_shared<TGreetingLibrary>();
    library->Assign(std::move(texts));
    return library;
}

void OneRecipient(TMultiOptions& list)
{
    TOptionsList* s = list.FindOrAdd("7");
    s->SetInt("FAge", 40);
    s->SetInt("FSex", 2);
    s->SetInt("FStyle", 1);
    s->SetInt("FTarget", 0);
}

void BM_FirstTextOfTheOccasion(benchmark::State& state)
{
    TQueuedMainThread main;
    SetMainThread(&main);
    TGreetingThread client;
    client.SetServiceUrl("");
    client.SetLibrary(BigLibrary());
    TMultiOptions recipients;
    OneRecipient(recipients);
    TOptionsList out;
    for (auto _ : state) {
        // Another occasion and back: the pool of the 10,000 texts is built afresh.
        client.SetRecipients(3, &recipients);
        client.SetRecipients(1, &recipients);
        benchmark::DoNotOptimize(client.GetCurrentGreeting(7, &out));
    }
    client.Stop();
    SetMainThread(nullptr);
}
BENCHMARK(BM_FirstTextOfTheOccasion)->Unit(benchmark::kMicrosecond);

void BM_NextAndPrevious(benchmark::State& state)
{
    TQueuedMainThread main;
    SetMainThread(&main);
    TGreetingThread client;
    client.SetServiceUrl("");
    client.SetLibrary(BigLibrary());
    TMultiOptions recipients;
    OneRecipient(recipients);
    client.SetRecipients(1, &recipients);
    TOptionsList out;
    client.GetCurrentGreeting(7, &out);
    bool forward = true;
    for (auto _ : state) {
        int r = forward ? client.GetNextGreeting(7, &out) : client.GetPrevGreeting(7, &out);
        if (r != TGreetingThread::Found)
            forward = !forward;
        benchmark::DoNotOptimize(r);
    }
    client.Stop();
    SetMainThread(nullptr);
}
BENCHMARK(BM_NextAndPrevious)->Unit(benchmark::kMicrosecond);

// The worst case for one answer: nothing suits, the whole pool is looked through.
void BM_NothingSuits(benchmark::State& state)
{
    TQueuedMainThread main;
    SetMainThread(&main);
    TGreetingThread client;
    client.SetServiceUrl("");
    client.SetLibrary(BigLibrary());
    TMultiOptions recipients;
    OneRecipient(recipients);
    client.SetRecipients(1, &recipients);
    TOptionsList out;
    client.GetCurrentGreeting(7, &out);
    for (auto _ : state)
        benchmark::DoNotOptimize(client.SearchGreetings(7, "словаэтогонет", &out));
    client.Stop();
    SetMainThread(nullptr);
}
BENCHMARK(BM_NothingSuits)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
