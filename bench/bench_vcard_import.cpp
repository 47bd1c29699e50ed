// A phone's whole address book: 5,000 vCard 2.1 cards in UTF-8 quoted-printable (name,
// birthday, telephone, e-mail) planned against a list of 1,000 people, a tenth of the
// cards being people already there. Target: under 0.2 s for the plan.
#include "core/Unicode.h"
#include "model/Identity.h"
#include "model/Project.h"
#include "model/VCardImport.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <unistd.h>

#include <cstdio>
#include <string>

using namespace orlinda;

namespace {

constexpr int Cards = 5000;
constexpr int Existing = 1000;

std::string Qp(const std::string& utf8)
{
    std::string out;
    char hex[4];
    for (unsigned char c : utf8) {
        if (c >= 128 || c == '=' || c == ';') {
            std::snprintf(hex, sizeof hex, "=%02X", c);
            out += hex;
        } else {
            out.push_back(static_cast<char>(c));
        }
    }
    return out;
}

std::string Name(int i)
{
    return "Человек Номер " + std::to_string(i);
}

std::string AddressBook()
{
    std::string text;
    for (int i = 0; i < Cards; ++i) {
        text += "BEGIN:VCARD\r\nVERSION:2.1\r\n";
        text += "FN;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:" + Qp(Name(i)) + "\r\n";
        text += "TEL;CELL:+7 912 " + std::to_string(1000000 + i) + "\r\n";
        text += "EMAIL;PREF:person" + std::to_string(i) + "@example.ru\r\n";
        text += i % 3 ? "BDAY:1980-05-17\r\n" : "BDAY:--0517\r\n";
        text += "END:VCARD\r\n";
    }
    return text;
}

void PlanAddressBook(benchmark::State& state)
{
    TVCardSource source;
    source.file = "contacts.vcf";
    source.bytes = AddressBook();
    TIdentityList existing;
    for (int i = 0; i < Existing; ++i) {
        auto p = std::make_unique<TIdentity>();
        p->FName = "K" + std::to_string(i);
        p->FDisplayName = Utf8ToUtf16(Name(i * 10));  // cards 0, 10, 20 ... are already there
        existing.Add(std::move(p));
    }
    for (auto _ : state) {
        TVCardImportPlan plan = PlanVCardImport({source}, existing);
        benchmark::DoNotOptimize(plan.people.size());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(source.bytes.size()));
}
BENCHMARK(PlanAddressBook)->Unit(benchmark::kMillisecond);

// 760 KB of quoted-printable soft breaks on lines without a colon: each line used to
// make the reader look through everything joined so far (63 s); now linear.
void SoftBreaksWithoutColon(benchmark::State& state)
{
    std::string text = "BEGIN:VCARD\r\nVERSION:2.1\r\nNOTE;ENCODING=QUOTED-PRINTABLE:start=\r\n";
    while (text.size() < 760 * 1024)
        text += "=D0=90=D0=91=D0=92=\r\n";
    text += "end\r\nFN:Anna\r\nEND:VCARD\r\n";
    TVCardSource source;
    source.file = "long.vcf";
    source.bytes = text;
    TIdentityList existing;
    for (auto _ : state) {
        TVCardImportPlan plan = PlanVCardImport({source}, existing);
        benchmark::DoNotOptimize(plan.people.size());
    }
}
BENCHMARK(SoftBreaksWithoutColon)->Unit(benchmark::kMillisecond);

// An address book of 100,000 cards into a project that holds 1,000 people: planned, then
// added in one step (the bindings rebuilt and users.dat written once). Target: under 2 s
// (10,000 cards took 0.26 s on the landed tree).
void HundredThousandCardsIntoAProject(benchmark::State& state)
{
    std::string text;
    for (int i = 0; i < 100000; ++i) {
        text += "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:" + Name(i) + "\r\n";
        text += "EMAIL;TYPE=INTERNET,PREF:person" + std::to_string(i) + "@example.ru\r\n";
        text += i % 3 ? "BDAY:1980-05-17\r\n" : "BDAY:--0517\r\n";
        text += "END:VCARD\r\n";
    }
    TVCardSource source;
    source.file = "contacts.vcf";
    source.bytes = std::move(text);
    for (auto _ : state) {
        state.PauseTiming();
        char pattern[] = "/tmp/bench_vcard_XXXXXX";
        const std::string folder = ::mkdtemp(pattern);
        TOptionsList settings;
        auto project = std::make_unique<TProject>(TProjectFiles::InFolder(folder), TProjectWorkers{}, &settings);
        std::vector<std::unique_ptr<TIdentity>> people;
        for (int i = 0; i < Existing; ++i) {
            auto p = std::make_unique<TIdentity>();
            p->FName = "K" + std::to_string(i);
            p->FDisplayName = Utf8ToUtf16(Name(i * 100));
            people.push_back(std::move(p));
        }
        project->AddIdentities(std::move(people));
        int reports = 0;
        state.ResumeTiming();
        TVCardImportPlan plan = PlanVCardImport({source}, project->Identities(), [&reports](double) {
            ++reports;
            return true;
        });
        ApplyVCardImport(plan, *project);
        state.PauseTiming();
        state.counters["people"] = project->Identities().Count();
        state.counters["progress_reports"] = reports;
        project.reset();
        std::filesystem::remove_all(folder);
        state.ResumeTiming();
    }
}
BENCHMARK(HundredThousandCardsIntoAProject)->Unit(benchmark::kMillisecond)->Iterations(2);

// A million tiny cards: the record keys are given without searching the used ones.
void MillionTinyCards(benchmark::State& state)
{
    std::string text;
    text.reserve(60u * 1000000u);
    for (int i = 0; i < 1000000; ++i)
        text += "BEGIN:VCARD\r\nFN:P" + std::to_string(i) + "\r\nEND:VCARD\r\n";
    TVCardSource source;
    source.file = "million.vcf";
    source.bytes = std::move(text);
    TIdentityList existing;
    for (auto _ : state) {
        TVCardImportPlan plan = PlanVCardImport({source}, existing);
        benchmark::DoNotOptimize(plan.people.size());
    }
}
BENCHMARK(MillionTinyCards)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

BENCHMARK_MAIN();
