// orlinda-service: the other side of Orlinda's greeting, feedback and update services.
//
//   orlinda-service [--data DIR] [--database URL] [--listen ADDR:PORT] [--batch N] [--rate N]
//                   [--threads N] [--cert FILE --key FILE]
//   orlinda-service stats    [--data DIR] [--json]
//   orlinda-service feedback [--data DIR] [--json] [--all] [--show ID] [--mark-read ID]
//   orlinda-service texts import FILE [--data DIR]
//   orlinda-service publish FOLDER VERSION [--data DIR]
#include "http/ServiceServer.h"
#include "store/Store.h"

#include "core/AtomicFile.h"
#include "core/Digest.h"
#include "core/FileStream.h"
#include "core/MultiOptions.h"
#include "core/OptionsList.h"
#include "greetings/GreetingLibrary.h"
#include "platform/Folders.h"

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

using namespace orlinda;
using namespace orlinda::service;
using Json = nlohmann::json;

namespace {

constexpr const char* kUsage =
    "Usage:\n"
    "  orlinda-service [--data DIR] [--listen ADDR:PORT] [--batch N] [--rate N] [--threads N]\n"
    "                  [--cert FILE --key FILE]\n"
    "      serves greetings.php, contact.php and update/ (default 127.0.0.1:8080)\n"
    "  orlinda-service stats [--data DIR] [--json]\n"
    "      texts per occasion, usage reports, feedback waiting\n"
    "  orlinda-service feedback [--data DIR] [--json] [--all] [--show ID] [--mark-read ID]\n"
    "      the feedback messages not read yet (--all: every one), one of them with its log's\n"
    "      tail (--show), or one marked read\n"
    "  orlinda-service texts import FILE [--data DIR]\n"
    "      adds the texts of a greeting library file (Orlinda's greetings.dat format)\n"
    "  orlinda-service publish FOLDER VERSION [--data DIR]\n"
    "      an update: FOLDER's files (as the program's folder holds them) into update/\n\n"
    "DIR holds orlinda-service.db (SQLite) and the update/ folder; default\n"
    "$ORLINDA_SERVICE_DATA, else /var/lib/orlinda-service. Every command also takes\n"
    "--database postgresql://USER@HOST:PORT/DB: the data in PostgreSQL (the update/ folder\n"
    "stays in DIR). --rate 0 turns the per-address limit off (default 50 requests a second).\n";

struct TArgs {
    std::vector<std::string> words;
    std::map<std::string, std::string> values;
    std::set<std::string> flags;
};

TArgs Parse(int argc, char** argv)
{
    static const std::set<std::string> valued = {"--data", "--listen", "--batch", "--rate", "--threads",
                                                 "--cert",  "--key",    "--mark-read", "--database", "--show"};
    static const std::set<std::string> flags = {"--json", "--all", "--help"};
    TArgs args;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (valued.count(a)) {
            if (i + 1 >= argc)
                throw std::invalid_argument(a + " needs a value");
            args.values[a] = argv[++i];
        } else if (flags.count(a)) {
            args.flags.insert(a);
        } else if (a.rfind("--", 0) == 0) {
            throw std::invalid_argument("unknown option " + a);
        } else {
            args.words.push_back(a);
        }
    }
    return args;
}

int Whole(const std::string& text, const std::string& what)
{
    size_t used = 0;
    int value = 0;
    try {
        value = std::stoi(text, &used);
    } catch (...) {
        used = 0;
    }
    if (used == 0 || used != text.size() || value < 0)
        throw std::invalid_argument(what + " must be a whole number");
    return value;
}

std::string DataFolder(const TArgs& args)
{
    if (auto it = args.values.find("--data"); it != args.values.end())
        return it->second;
    if (const char* env = std::getenv("ORLINDA_SERVICE_DATA"); env && *env)
        return env;
    return "/var/lib/orlinda-service";
}

std::unique_ptr<TServiceStore> OpenStore(const TArgs& args)
{
    if (auto it = args.values.find("--database"); it != args.values.end())
        return OpenPostgresStore(it->second);
    const std::string folder = DataFolder(args);
    CreateFolderWithParents(folder);
    return OpenSqliteStore(folder);
}

int Serve(const TArgs& args)
{
    auto store = OpenStore(args);
    TServerOptions options;
    if (auto it = args.values.find("--listen"); it != args.values.end()) {
        const size_t colon = it->second.rfind(':');
        if (colon == std::string::npos)
            throw std::invalid_argument("--listen takes ADDR:PORT");
        options.host = it->second.substr(0, colon);
        options.port = Whole(it->second.substr(colon + 1), "the port");
    }
    if (auto it = args.values.find("--batch"); it != args.values.end())
        options.batch = Whole(it->second, "--batch");
    if (auto it = args.values.find("--rate"); it != args.values.end())
        options.ratePerSecond = Whole(it->second, "--rate");
    if (auto it = args.values.find("--threads"); it != args.values.end())
        options.threads = Whole(it->second, "--threads");
    options.certificate = args.values.count("--cert") ? args.values.at("--cert") : "";
    options.privateKey = args.values.count("--key") ? args.values.at("--key") : "";
    if (options.certificate.empty() != options.privateKey.empty())
        throw std::invalid_argument("--cert and --key go together");
    options.updateFolder = DataFolder(args) + "/update";
    CreateFolderWithParents(options.updateFolder);
    return Serve(*store, options);
}

int Stats(const TArgs& args)
{
    const TServiceStats s = OpenStore(args)->Stats();
    Json texts = Json::object();
    int64_t all = 0;
    for (const auto& [holiday, count] : s.textsPerHoliday) {
        texts[std::to_string(holiday)] = count;
        all += count;
    }
    if (args.flags.count("--json")) {
        std::cout << Json{{"texts", all}, {"textsPerOccasion", texts}, {"usageReports", s.usage},
                          {"feedback", s.feedbackAll}, {"feedbackWaiting", s.feedbackWaiting}}
                         .dump()
                  << "\n";
        return 0;
    }
    std::cout << "texts: " << all << " (" << s.textsPerHoliday.size() << " occasions)\n"
              << "usage reports: " << s.usage << "\n"
              << "feedback: " << s.feedbackAll << ", not read " << s.feedbackWaiting << "\n";
    return 0;
}

int Feedback(const TArgs& args)
{
    auto store = OpenStore(args);
    if (auto it = args.values.find("--mark-read"); it != args.values.end()) {
        if (!store->MarkRead(Whole(it->second, "--mark-read"))) {
            std::cerr << "orlinda-service: no feedback message " << it->second << "\n";
            return 1;
        }
        return 0;
    }
    const auto shown = args.values.find("--show");
    const int64_t only = shown == args.values.end() ? 0 : Whole(shown->second, "--show");
    bool found = false;
    for (const TFeedbackMessage& m : store->Feedback(!args.flags.count("--all") && only == 0)) {
        if (only != 0 && m.id != only)
            continue;
        found = true;
        if (args.flags.count("--json")) {
            std::cout << Json{{"id", m.id}, {"received", m.received}, {"message", m.message}, {"sender", m.sender},
                              {"debug", m.debug}, {"read", m.read}}
                             .dump(-1, ' ', false, Json::error_handler_t::replace)
                      << "\n";
        } else {
            std::cout << "#" << m.id << "  " << m.received << " UTC  " << (m.sender.empty() ? "(no address)" : m.sender)
                      << (m.read ? "  (read)" : "") << "\n"
                      << m.message << "\n";
            if (only != 0 && !m.debug.empty())
                std::cout << "--- the program's log ---\n" << m.debug << "\n";
            std::cout << "\n";
        }
    }
    if (only != 0 && !found) {
        std::cerr << "orlinda-service: no feedback message " << only << "\n";
        return 1;
    }
    return 0;
}

int ImportTexts(const TArgs& args)
{
    if (args.words.size() != 3)
        throw std::invalid_argument("texts import takes one FILE");
    TGreetingLibrary library;
    if (!library.Parse(ReadWholeFile(args.words[2])))
        throw std::invalid_argument(args.words[2] + " is not a greeting library file");
    std::vector<TServiceText> texts;
    for (const TLibraryGreeting& g : library.Texts()) {
        // The library's numbers are negative on the client; the service's are positive.
        TServiceText t;
        t.wishId = g.WishID < 0 ? -g.WishID : g.WishID;
        t.holiday = g.HolidayUID;
        t.sex = g.Sex;
        t.style = g.Style;
        t.target = g.Target;
        t.minAge = g.MinAge;
        t.maxAge = g.MaxAge;
        t.body = g.Text;
        texts.push_back(std::move(t));
    }
    std::cout << OpenStore(args)->PutTexts(texts) << " texts imported\n";
    return 0;
}

// The folder's files become one update section for the program's folder, stored as they
// are under update/appdir/ with their sizes and checksums; the index is written last, so a
// client never sees an index whose files are not there yet.
int Publish(const TArgs& args)
{
    namespace fs = std::filesystem;
    if (args.words.size() != 3)
        throw std::invalid_argument("publish takes FOLDER and VERSION");
    const fs::path source = args.words[1];
    const std::string version = args.words[2];
    if (!fs::is_directory(source))
        throw std::invalid_argument(source.string() + " is not a folder");
    const fs::path update = fs::path(DataFolder(args)) / "update";
    std::vector<fs::path> files;
    for (const auto& entry : fs::recursive_directory_iterator(source))
        if (entry.is_regular_file())
            files.push_back(fs::relative(entry.path(), source));
    std::sort(files.begin(), files.end());
    if (files.empty())
        throw std::invalid_argument(source.string() + " holds no file");
    TMultiOptions index;
    TOptionsList* section = index.FindOrAdd("Section_Program");
    section->SetValue("Path", "{{AppDir}}");
    section->SetValue("Description", "Orlinda " + version);
    int n = 0;
    for (const fs::path& relative : files) {
        const std::string bytes = ReadWholeFile((source / relative).string());
        const fs::path target = update / "appdir" / relative;
        fs::create_directories(target.parent_path());
        WriteFileAtomic(target.string(), bytes);
        std::string name = relative.generic_string();
        std::replace(name.begin(), name.end(), '/', '\\');  // the index's folder separator
        const std::string size = std::to_string(bytes.size());
        const std::string crc = std::to_string(static_cast<uint32_t>(Crc32(bytes)));
        section->SetValue("File_" + std::to_string(++n), size + "|" + crc + "|" + size + "|" + crc + "|" + name);
    }
    WriteFileAtomic((update / "index.dat").string(), index.Text());
    std::cout << "published " << version << ": " << n << (n == 1 ? " file\n" : " files\n");
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    try {
        const TArgs args = Parse(argc, argv);
        if (args.flags.count("--help")) {
            std::cout << kUsage;
            return 0;
        }
        const std::string command = args.words.empty() ? "serve" : args.words[0];
        if (command == "serve" && args.words.size() <= 1)
            return Serve(args);
        if (command == "stats" && args.words.size() == 1)
            return Stats(args);
        if (command == "feedback" && args.words.size() == 1)
            return Feedback(args);
        if (command == "texts" && args.words.size() >= 2 && args.words[1] == "import")
            return ImportTexts(args);
        if (command == "publish")
            return Publish(args);
        std::cerr << kUsage;
        return 2;
    } catch (const std::invalid_argument& e) {
        std::cerr << "orlinda-service: " << e.what() << "\n\n" << kUsage;
        return 2;
    } catch (const std::exception& e) {
        std::cerr << "orlinda-service: " << e.what() << "\n";
        return 1;
    }
}
