// orlinda-cli contacts sync: brings the people of CardDAV address books into users.dat.
#include "Cli.h"
#include "ProjectLoad.h"

#include "core/Error.h"
#include "model/Paths.h"
#include "net/DavClient.h"
#include "platform/DataFolderLock.h"
#include "platform/Folders.h"
#include "sync/CardDavDiscovery.h"
#include "sync/CardDavFetch.h"
#include "sync/CardDavState.h"
#include "sync/ContactsMerge.h"

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <iostream>

namespace orlinda::cli {

namespace {

using Json = nlohmann::ordered_json;

constexpr const char* kPasswordVariable = "ORLINDA_DAV_PASSWORD";
constexpr const char* kStateFile = "carddav.json";

std::string Help()
{
    return "Usage: orlinda-cli contacts sync --url URL --user USER [--book PATH]\n"
           "                                 [--security auto|ssl|none] [--trust SHA256]\n\n"
           "Reads the people of the user's address books on a CardDAV server (Nextcloud,\n"
           "Radicale, Baikal, ...) into users.dat. URL is the server's address: the host\n"
           "alone (the address books are then found through /.well-known/carddav), the\n"
           "user's folder, or one address book. The password comes from the environment\n"
           "variable ORLINDA_DAV_PASSWORD.\n\n"
           "A person is linked to their card by the card's UID. A changed card updates the\n"
           "name, e-mail address, birthday and wedding date it carries (and the sex when it\n"
           "names one); what only Orlinda knows of the person stays. A card removed from\n"
           "the server does not remove the person: the person is marked as removed from\n"
           "the address book. People added in Orlinda stay local; nothing is written back.\n"
           "Only what changed since the last run is fetched (the sync state is kept in\n"
           "carddav.json beside users.dat).\n\n"
           "Prints {\"added\", \"updated\", \"removed\", \"unchanged\", \"books\"} as JSON.\n\n"
           "Options:\n"
           "  --url URL        the server, the user's folder or an address book\n"
           "  --user USER      the login\n"
           "  --book PATH      only the address book with this path (or address)\n"
           "  --security S     auto (the default: the password only over https), ssl (https\n"
           "                   only), none (the password over a plain http connection too)\n"
           "  --trust SHA256   accept the server's certificate with this SHA-256 fingerprint\n"
           "                   although it does not verify\n\n"
           "Certificates are checked against the system's trusted authorities and those in\n"
           "the file named by ORLINDA_CA_FILE. A run is all or nothing: when any request\n"
           "fails, the exit code is 1, the server's answer is printed to standard error\n"
           "and nothing is changed.\n";
}

bool SameBook(const std::string& bookUrl, const std::string& wanted)
{
    return SameCollectionPath(HrefKey(bookUrl), HrefKey(ResolveHref(bookUrl, wanted)));
}

int Run(Context& context)
{
    ParsedArgs parsed = ParseArgs(context.args, {"--url", "--user", "--book", "--security", "--trust"});
    ExpectPositional(parsed, 1, "the action: sync");
    if (parsed.positional[0] != "sync")
        throw UsageError("unknown action \"" + parsed.positional[0] + "\"; expected sync");
    for (const char* required : {"--url", "--user"})
        if (!parsed.Has(required) || parsed.Get(required).empty())
            throw UsageError(std::string("option ") + required + " is required");
    TDavSecurity security = TDavSecurity::Auto;
    if (parsed.Has("--security") && !ParseDavSecurity(parsed.Get("--security"), security))
        throw UsageError("--security must be auto, ssl or none, not \"" + parsed.Get("--security") + "\"");
    const char* password = std::getenv(kPasswordVariable);
    if (!password)
        throw UsageError(std::string("the password is read from ") + kPasswordVariable + ", which is not set");
    const std::string url = parsed.Get("--url");
    const std::string user = parsed.Get("--user");

    std::unique_ptr<TDataFolderLock> lock = LockForWriting(AppPaths().UserFolder, true);
    auto loaded = LoadProject(false);
    TProject& project = *loaded->project;
    if (ReportProblems(*loaded)) {
        std::cerr << "orlinda-cli: the data files did not load whole; nothing was synchronised\n";
        return ExitFailure;
    }
    const std::string stateFile = AppPaths().UserFolder + kStateFile;
    TCardDavState state = LoadCardDavState(stateFile);

    // Everything is read from the server before anything is changed.
    std::vector<TBookChanges> changes;
    try {
        TDavClient dav(user, password, security, parsed.Get("--trust"));
        std::vector<TAddressBookInfo> books = DiscoverAddressBooks(dav, url);
        if (parsed.Has("--book")) {
            std::erase_if(books, [&](const TAddressBookInfo& b) { return !SameBook(b.url, parsed.Get("--book")); });
            if (books.empty()) {
                std::cerr << "orlinda-cli: the server has no address book " << parsed.Get("--book") << " for " << user << "\n";
                return ExitFailure;
            }
        }
        for (const TAddressBookInfo& book : books)
            changes.push_back(FetchBookChanges(dav, book, state.books[CardDavBookKey(user, book.url)]));
    } catch (const TDavFailure& e) {
        std::cerr << "orlinda-cli: " << e.what() << "\nnothing was changed\n";
        return ExitFailure;
    }

    TContactsPlan plan = PlanContactsMerge(changes, project.Identities());
    for (const std::string& note : plan.notes)
        std::cerr << "orlinda-cli: " << note << "\n";
    const bool anyPeople = !plan.added.empty() || !plan.updates.empty();
    if (anyPeople) {
        CreateFolderWithParents(FolderOfPath(project.Files().UsersFile));
        project.SetReadOnly(false);
        if (!ApplyContactsMerge(plan, project)) {
            std::cerr << "orlinda-cli: cannot write " << project.Files().UsersFile << "; nothing was changed\n";
            return ExitFailure;
        }
    }
    for (TBookChanges& book : changes)
        state.books[CardDavBookKey(user, book.bookUrl)] = std::move(book.state);
    try {
        CreateFolderWithParents(AppPaths().UserFolder);
        SaveCardDavState(stateFile, state);
    } catch (const std::exception& e) {
        std::cerr << "orlinda-cli: " << (anyPeople ? "the people were saved, but " : "") << "the sync state could not be saved ("
                  << e.what() << "); the next run reads every card again\n";
        return ExitFailure;
    }
    const Json summary{{"added", plan.counts.added},     {"updated", plan.counts.updated},
                       {"removed", plan.counts.removed}, {"unchanged", plan.counts.unchanged},
                       {"books", changes.size()}};
    WriteOut(summary.dump(2) + "\n");
    return ExitOk;
}

const CommandRegistrar registrar({"contacts", "bring people in from CardDAV address books", &Help, &Run});

} // namespace

} // namespace orlinda::cli
