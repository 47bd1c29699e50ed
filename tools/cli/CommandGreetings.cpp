// orlinda-cli greetings: the greetings offered to one recipient, and the library's checks
// and build.
#include "Cli.h"

#include "core/Error.h"
#include "core/FileStream.h"
#include "core/AtomicFile.h"
#include "core/MainThread.h"
#include "core/MultiOptions.h"
#include "core/OptionsList.h"
#include "core/Unicode.h"
#include "core/Utf8.h"
#include "greetings/GreetingChecks.h"
#include "greetings/GreetingThread.h"
#include "greetings/GreetingWorkers.h"
#include "model/Holiday.h"
#include "model/Paths.h"
#include "net/ServiceHost.h"
#include "platform/Folders.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <unistd.h>

namespace orlinda::cli {

namespace {

std::string Help()
{
    return "Usage: orlinda-cli greetings --holiday UID [--sex N] [--style N] [--target N]\n"
           "                             [--age N] [--count K]\n"
           "       orlinda-cli greetings --check [--sources DIR] [--calendar FILE] [--words FILE]\n"
           "       orlinda-cli greetings --build DIR OUT\n\n"
           "The first form prints the greetings the program offers one recipient on an\n"
           "occasion, in the order the greeting chooser shows them, as a JSON array of\n"
           "{\"FWishID\", \"FText\", \"FSex\", \"FStyle\", \"FTarget\", \"FMinAge\", \"FMaxAge\",\n"
           "\"FHolidayUID\"}. The texts come from Orlinda's own greeting library and the\n"
           "user's own texts (\"Мои поздравления\"); when a greeting service is configured\n"
           "(the setting \"ServiceURL\" of config.dat or ORLINDA_SERVICE_URL) its texts come\n"
           "first. Texts already sent to this recipient are left out, as the program does.\n"
           "The exit code is 1 when a configured service could not be reached and nothing\n"
           "else suited.\n\n"
           "Options:\n"
           "  --holiday UID   1 birthday, 2 wedding anniversary, 10000 name day, else the\n"
           "                  holiday's number\n"
           "  --sex N         1 male (default), 2 female\n"
           "  --style N       1 \"Ты\" (default), 2 \"Вы\"\n"
           "  --target N      the relation 1-13 of the person editor, 0 (default) for none\n"
           "  --age N         age in years (for an anniversary: years of marriage), 0 (default)\n"
           "                  for unknown\n"
           "  --count K       at most K greetings (default 10); 0 prints every suitable text\n\n"
           "--check checks the library: attributes, coverage of every occasion, repeated\n"
           "sentences, the agreement of each text with its reader's sex and form of address,\n"
           "and spelling through hunspell (ru_RU) when it is installed. It prints the coverage\n"
           "table and every problem, and exits 1 when there is one. By default it reads the\n"
           "installed greetings.dat; --sources DIR reads the readable sources instead (the\n"
           "messages then name file and line). --calendar FILE is the calendar whose occasions\n"
           "must be covered (default: the program's holidays.dat); --words FILE a word list of\n"
           "names and rare words hunspell does not know (default: DIR/words.dic).\n\n"
           "--build DIR OUT turns the sources DIR/*.txt into the shipped file OUT.\n";
}

int32_t Number(const ParsedArgs& parsed, const char* name, int32_t fallback, int32_t minimum)
{
    if (!parsed.Has(name))
        return fallback;
    const std::string text = parsed.Get(name);
    int32_t value = 0;
    auto r = std::from_chars(text.data(), text.data() + text.size(), value);
    if (r.ec != std::errc() || r.ptr != text.data() + text.size() || value < minimum)
        throw UsageError(std::string("option ") + name + " needs a whole number of " + std::to_string(minimum) +
                         " or more, not \"" + text + "\"");
    return value;
}

// Every text of the sources DIR/*.txt, in file-name order; problems are appended.
std::vector<TLibraryGreeting> ReadSources(const std::string& dir, std::vector<std::string>& problems)
{
    std::error_code ec;
    if (!std::filesystem::is_directory(dir, ec))
        throw Error(dir + ": not a folder");
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(dir, ec))
        if (entry.path().extension() == ".txt")
            files.push_back(entry.path().string());
    std::sort(files.begin(), files.end());
    std::vector<TLibraryGreeting> texts;
    for (const std::string& file : files) {
        auto more = ParseGreetingSource(ReadWholeFile(file), std::filesystem::path(file).filename().string(), problems);
        texts.insert(texts.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
    }
    if (texts.empty())
        problems.push_back(dir + ": no texts");
    return texts;
}

std::vector<TCheckedHoliday> ReadCalendar(const std::string& file)
{
    std::vector<TCheckedHoliday> holidays;
    TBytesReadStream stream(ReadWholeFile(file));
    while (stream.Position() < stream.Size()) {
        THoliday h;
        h.LoadFromStream(stream);
        if (h.FHidden || IsRemembranceDay(h.FID))
            continue;
        holidays.push_back({h.FID, Utf16ToUtf8(h.FTitle), h.FSex == "Male" ? 1 : h.FSex == "Female" ? 2 : 0});
    }
    return holidays;
}

// Words hunspell does not know, each with the first text that uses it; nullopt when
// hunspell (or its Russian dictionary) is missing.
std::optional<std::map<std::string, std::string>> Misspelt(const std::vector<TLibraryGreeting>& texts,
                                                           const std::string& words)
{
    if (std::system("command -v hunspell >/dev/null 2>&1") != 0 ||
        !std::filesystem::exists("/usr/share/hunspell/ru_RU.dic"))
        return std::nullopt;
    std::map<std::string, std::string> firstUse;
    std::string all;
    for (const TLibraryGreeting& g : texts)
        for (const std::string& w : TextWords(g.Text, true))
            if (firstUse.emplace(w, g.Source.empty() ? "text " + std::to_string(g.WishID)
                                                     : g.Source + ":" + std::to_string(g.Line))
                    .second)
                all += w + "\n";
    char name[] = "/tmp/orlinda-spell-XXXXXX";
    const int fd = mkstemp(name);
    if (fd < 0)
        return std::nullopt;
    close(fd);
    WriteFileAtomic(name, all);
    std::string command = "hunspell -d ru_RU -i utf-8 -l";
    if (!words.empty() && std::filesystem::exists(words))
        command += " -p '" + words + "'";
    command += std::string(" < '") + name + "'";
    std::map<std::string, std::string> bad;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char line[512];
        while (std::fgets(line, sizeof line, pipe)) {
            std::string w = line;
            while (!w.empty() && (w.back() == '\n' || w.back() == '\r'))
                w.pop_back();
            if (!w.empty())
                bad[w] = firstUse.count(w) ? firstUse[w] : std::string();
        }
        pclose(pipe);
    }
    std::filesystem::remove(name);
    return bad;
}

int Check(const ParsedArgs& parsed)
{
    std::vector<std::string> problems;
    std::vector<TLibraryGreeting> texts;
    std::string words;
    if (parsed.Has("--sources")) {
        const std::string dir = parsed.Get("--sources");
        texts = ReadSources(dir, problems);
        words = dir + "/words.dic";
    } else {
        const std::string file = AppPaths().DataFolder + "greetings.dat";
        TGreetingLibrary library;
        if (!library.LoadFromFile(file))
            throw Error(file + ": not a greeting library");
        texts = library.Texts();
    }
    if (parsed.Has("--words"))
        words = parsed.Get("--words");
    const std::string calendar = parsed.Has("--calendar") ? parsed.Get("--calendar") : DefaultHolidaysFile();
    TLibraryReport report = CheckLibrary(texts, ReadCalendar(calendar));
    report.Problems.insert(report.Problems.begin(), problems.begin(), problems.end());

    std::ostringstream out;
    out << "Coverage (found / needed):\n";
    for (const TCoverageRow& row : report.Coverage)
        out << (row.Ok() ? "  ok   " : "  LOW  ") << row.Found << " / " << row.Needed << "  " << row.What << "\n";
    // A text for several occasions (a general text for every professional day) is one
    // record for each of them: both numbers are told.
    std::set<std::string> distinct;
    int verse = 0;
    for (const TLibraryGreeting& g : texts)
        if (distinct.insert(g.Text).second)
            verse += g.Verse;
    out << texts.size() << " records (a text for several occasions is one for each), " << distinct.size()
        << " distinct texts, " << verse << " of them in verse\n";
    if (auto bad = Misspelt(texts, words)) {
        for (const auto& [word, where] : *bad)
            report.Problems.push_back(where + ": spelling: \"" + word + "\"");
        out << "Spelling checked with hunspell (ru_RU)\n";
    } else {
        out << "Spelling not checked: hunspell with its ru_RU dictionary is not installed\n";
    }
    for (const std::string& p : report.Problems)
        out << "problem: " << p << "\n";
    const bool ok = report.Ok();
    out << (ok ? "The library passes its checks\n" : "The library fails its checks\n");
    WriteOut(out.str());
    return ok ? ExitOk : ExitFailure;
}

int Build(const ParsedArgs& parsed)
{
    return BuildFromSources(parsed, [](const std::string& folder, std::vector<std::string>& problems) {
        return TGreetingLibrary::Serialize(ReadSources(folder, problems));
    });
}

int Run(Context& context)
{
    ParsedArgs parsed = ParseArgs(context.args,
                                  {"--holiday", "--sex", "--style", "--target", "--age", "--count", "--sources",
                                   "--calendar", "--words"},
                                  {"--check", "--build"});
    if (!context.dataDir.empty())
        SetDataRoot(context.dataDir);
    if (parsed.Has("--build"))
        return Build(parsed);
    if (parsed.Has("--check")) {
        ExpectPositional(parsed, 0, "");
        return Check(parsed);
    }
    ExpectPositional(parsed, 0, "");
    if (!parsed.Has("--holiday"))
        throw UsageError("option --holiday is required (or --check, or --build)");
    const int32_t holiday = Number(parsed, "--holiday", 0, 0);
    const int32_t sex = Number(parsed, "--sex", 1, 0);
    const int32_t style = Number(parsed, "--style", 1, 0);
    const int32_t target = Number(parsed, "--target", 0, 0);
    const int32_t age = Number(parsed, "--age", 0, 0);
    const int32_t count = Number(parsed, "--count", 10, 0);

    const TAppPaths& paths = AppPaths();
    TOptionsList settings;
    try {
        if (IsExistingFile(paths.ConfigFile))
            settings.LoadFromFile(paths.ConfigFile);
    } catch (...) {
        // An unreadable config.dat leaves the service unconfigured.
    }

    constexpr int32_t kRecipient = 1;
    TMultiOptions recipients;
    TOptionsList* r = recipients.FindOrAdd(std::to_string(kRecipient));
    r->SetInt("FAge", age);
    r->SetInt("FSex", sex);
    r->SetInt("FStyle", style);
    r->SetInt("FTarget", target);

    TQueuedMainThread mainThread;
    SetMainThread(&mainThread);
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    int result = TGreetingThread::Found;
    {
        TGreetingThread client;
        client.SetServiceUrl(ServiceScriptUrl(ServiceBaseUrl(&settings), kGreetingsScript));
        client.SetLibrary(DeliveredGreetingLibrary());
        client.SetHistoryFolder(paths.HistoryFolder);
        client.SetPendingFile(paths.HistoryFile);
        int changed = 0;
        client.SetOnGreetingsChanged([&] { ++changed; });
        client.Start();
        client.SetRecipients(holiday, &recipients);

        TOptionsList out;
        while (count == 0 || static_cast<int32_t>(list.size()) < count) {
            const int before = changed;
            result = client.GetNextGreeting(kRecipient, &out);
            if (result == TGreetingThread::Loading) {
                while (changed == before)
                    mainThread.PumpFor(std::chrono::milliseconds(100));
                continue;
            }
            if (result != TGreetingThread::Found)
                break;
            int32_t wish = 0;
            std::from_chars(out.FSectionName.data(), out.FSectionName.data() + out.FSectionName.size(), wish);
            nlohmann::ordered_json item;
            item["FWishID"] = wish;
            item["FText"] = Utf16ToUtf8(Utf8DecodeWide(out.GetValue("FText")));
            for (const char* key : {"FSex", "FStyle", "FTarget", "FMinAge", "FMaxAge", "FHolidayUID"})
                item[key] = out.GetInt(key, 0);
            list.push_back(std::move(item));
        }
        client.Stop();
    }
    SetMainThread(nullptr);

    if (list.empty() && (result == TGreetingThread::ServiceFailed || result == TGreetingThread::BadArguments)) {
        std::cerr << "orlinda-cli: greetings: the greeting service did not answer or refused\n";
        return ExitFailure;
    }
    WriteOut(list.dump(2) + "\n");
    return ExitOk;
}

const CommandRegistrar registrar({"greetings", "list the greetings offered a recipient; check or build the library",
                                  &Help, &Run});

} // namespace

} // namespace orlinda::cli
