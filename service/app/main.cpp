// orlinda-service: the other side of Orlinda's greeting, feedback and update services.
//
//   orlinda-service [--data DIR] [--database URL] [--listen ADDR:PORT] [--batch N] [--rate N]
//                   [--threads N] [--cert FILE --key FILE] [--per-address N]
//   orlinda-service stats    [--data DIR] [--json]
//   orlinda-service feedback [--data DIR] [--json] [--all] [--show ID] [--mark-read ID]
//   orlinda-service texts import FILE [--data DIR]
//   orlinda-service publish FOLDER VERSION [--data DIR]
#include "http/ServiceServer.h"
#include "http/UpdateFolder.h"
#include "store/Store.h"

#include "core/FileStream.h"
#include "greetings/GreetingLibrary.h"
#include "platform/Folders.h"

#include <nlohmann/json.hpp>

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <limits>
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
    "                  [--cert FILE --key FILE] [--per-address N]\n"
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
    "stays in DIR). --rate 0 turns the per-address rate limit off (default 50 requests a second);\n"
    "--per-address: connections one address may hold at once (16). --batch: 1 to 1000 (10).\n";

struct TArgs {
    std::vector<std::string> words;
    std::map<std::string, std::string> values;
    std::set<std::string> flags;
};

TArgs Parse(int argc, char** argv)
{
    static const std::set<std::string> valued = {"--data", "--listen", "--batch", "--rate", "--threads",
                                                 "--cert",  "--key",    "--mark-read", "--database", "--show", "--per-address"};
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

int Whole(const std::string& text, const std::string& what, int low = 0, int high = std::numeric_limits<int>::max())
{
    size_t used = 0;
    int value = 0;
    try {
        value = std::stoi(text, &used);
    } catch (...) {
        used = 0;
    }
    if (used == 0 || used != text.size() || value < low || value > high)
        throw std::invalid_argument(what + " must be a whole number from " + std::to_string(low) +
                                    (high == std::numeric_limits<int>::max() ? " on" : " to " + std::to_string(high)));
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

// The data folder, made when missing; the service user's alone (feedback holds addresses
// and logs).
void PrivateFolder(const std::string& folder)
{
    if (!CreateFolderWithParents(folder) || ::chmod(folder.c_str(), 0700) != 0)
        throw std::runtime_error("cannot make " + folder + " a folder of this user's alone: " + std::strerror(errno));
}

std::unique_ptr<TServiceStore> OpenStore(const TArgs& args, int connections = 1)
{
    if (auto it = args.values.find("--database"); it != args.values.end())
        return OpenPostgresStore(it->second, connections);
    const std::string folder = DataFolder(args);
    PrivateFolder(folder);
    return OpenSqliteStore(folder);
}

int Serve(const TArgs& args)
{
    // The server answers on several database connections side by side.
    auto store = OpenStore(args, 4);
    TServerOptions options;
    if (auto it = args.values.find("--listen"); it != args.values.end()) {
        const size_t colon = it->second.rfind(':');
        if (colon == std::string::npos)
            throw std::invalid_argument("--listen takes ADDR:PORT");
        options.host = it->second.substr(0, colon);
        options.port = Whole(it->second.substr(colon + 1), "the port");
    }
    if (auto it = args.values.find("--batch"); it != args.values.end())
        options.batch = Whole(it->second, "--batch", 1, 1000);
    if (auto it = args.values.find("--rate"); it != args.values.end())
        options.ratePerSecond = Whole(it->second, "--rate");
    if (auto it = args.values.find("--threads"); it != args.values.end())
        options.threads = Whole(it->second, "--threads", 1, 4096);
    if (auto it = args.values.find("--per-address"); it != args.values.end())
        options.limits.perAddress = Whole(it->second, "--per-address", 1, 100000);
    options.certificate = args.values.count("--cert") ? args.values.at("--cert") : "";
    options.privateKey = args.values.count("--key") ? args.values.at("--key") : "";
    if (options.certificate.empty() != options.privateKey.empty())
        throw std::invalid_argument("--cert and --key go together");
    PrivateFolder(DataFolder(args));
    options.updateFolder = DataFolder(args) + "/update";
    PrivateFolder(options.updateFolder);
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

// A stored text as it may reach the operator's terminal: control characters (C0, DEL and
// C1: escape sequences that retitle or clear it) written as \uXXXX, as in JSON; line
// breaks and tabs kept where `lines`.
std::string Shown(const std::string& text, bool lines = false)
{
    static const char* hex = "0123456789abcdef";
    std::string out;
    out.reserve(text.size());
    auto escape = [&](unsigned code) {
        out += "\\u00";
        out += hex[code >> 4];
        out += hex[code & 15];
    };
    for (size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (lines && (c == '\n' || c == '\t'))
            out += static_cast<char>(c);
        else if (c < 0x20 || c == 0x7f)
            escape(c);
        else if (c == 0xc2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
                 static_cast<unsigned char>(text[i + 1]) <= 0x9f)
            escape(static_cast<unsigned char>(text[++i]));  // U+0080..U+009F in UTF-8
        else
            out += static_cast<char>(c);
    }
    return out;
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
            std::cout << "#" << m.id << "  " << Shown(m.received) << " UTC  "
                      << (m.sender.empty() ? "(no address)" : Shown(m.sender)) << (m.read ? "  (read)" : "") << "\n"
                      << Shown(m.message, true) << "\n";
            if (only != 0 && !m.debug.empty())
                std::cout << "--- the program's log ---\n" << Shown(m.debug, true) << "\n";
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
        throw std::invalid_argument(args.words[2] + " is not a whole greeting library file (cut short or of another kind)");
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
        if (t.body.find('\0') != std::string::npos)
            throw std::invalid_argument(args.words[2] + ": text " + std::to_string(g.WishID) + " holds a NUL character");
        texts.push_back(std::move(t));
    }
    std::cout << OpenStore(args)->PutTexts(texts) << " texts imported\n";
    return 0;
}

int Publish(const TArgs& args)
{
    if (args.words.size() != 3)
        throw std::invalid_argument("publish takes FOLDER and VERSION");
    PrivateFolder(DataFolder(args));
    PrivateFolder(DataFolder(args) + "/update");
    const int n = PublishUpdate(args.words[1], args.words[2], DataFolder(args) + "/update");
    std::cout << "published " << args.words[2] << ": " << n << (n == 1 ? " file\n" : " files\n");
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    // Whatever the service writes (its database, the published files) is its user's alone.
    ::umask(077);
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
