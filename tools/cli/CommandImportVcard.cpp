// orlinda-cli import-vcard FILE... [--dry-run]: brings people in from vCard files.
#include "Cli.h"

#include "model/Paths.h"
#include "platform/DataFolderLock.h"
#include "ProjectLoad.h"

#include "core/Unicode.h"
#include "model/BirthYear.h"
#include "model/VCardImport.h"
#include "platform/Folders.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <unistd.h>

namespace orlinda::cli {

namespace {

using Json = nlohmann::ordered_json;

std::string Help()
{
    return "Usage: orlinda-cli import-vcard FILE... [--dry-run] [--sex N=SEX[,N=SEX...]]\n\n"
           "Adds the people of the vCard files (versions 2.1, 3.0 and 4.0, as phones, Google\n"
           "Contacts, Yandex and Thunderbird export them) to users.dat: name (FN, else N),\n"
           "birthday (a birthday without a year is kept, the age then counts as unknown),\n"
           "wedding date, sex, the preferred e-mail address, a VKontakte page, the spouse.\n"
           "The sex is the card's (GENDER, X-GENDER), else the one a Russian or Ukrainian\n"
           "name tells (a common given name, the patronymic, the surname's ending), else\n"
           "unknown: such a person gets the greeting texts for either sex.\n"
           "A card whose name is already in the list, or came earlier in the import, is\n"
           "reported as already present and changes nothing; a card without a name is\n"
           "skipped. All people are added in one step and users.dat is written once.\n\n"
           "Prints the summary as JSON: \"added\", \"present\", \"skipped\" (each a list of\n"
           "{file, card, name, reason or notes}; an added person also has \"sex\": female,\n"
           "male or unknown, and \"sexFrom\": card, given name, patronymic, surname, chosen\n"
           "or nothing), \"failedFiles\" and \"counts\".\n\n"
           "  --dry-run   only print the summary; nothing is written\n"
           "  --sex N=SEX,...  the sex of the N-th added person (1 for the first of \"added\")\n"
           "              as female, male or unknown, in place of what the card or the name\n"
           "              told; look at the summary of a dry run first\n\n"
           "A file that cannot be read or holds no card makes the exit code 1 and nothing\n"
           "is written.\n";
}

std::string DateText(TDateTime date, bool yearUnknown)
{
    if (date == 0)
        return {};
    const CivilDate d = DecodeDate(date);
    char text[32];
    if (yearUnknown)
        std::snprintf(text, sizeof text, "--%02d-%02d", d.month, d.day);
    else
        std::snprintf(text, sizeof text, "%04d-%02d-%02d", d.year, d.month, d.day);
    return text;
}

Json EntryJson(const TVCardImportEntry& e)
{
    Json j{{"file", e.file}, {"card", e.card}};
    if (!e.name.empty())
        j["name"] = Utf16ToUtf8(e.name);
    if (!e.reason.empty())
        j["reason"] = e.reason;
    return j;
}

const char* SexName(char sex)
{
    return sex == 'f' ? "female" : sex == 'm' ? "male" : "unknown";
}

const char* ClueName(TSexClue clue)
{
    switch (clue) {
    case TSexClue::Card: return "card";
    case TSexClue::GivenName: return "given name";
    case TSexClue::Patronymic: return "patronymic";
    case TSexClue::Surname: return "surname";
    case TSexClue::Chosen: return "chosen";
    case TSexClue::None: break;
    }
    return "nothing";
}

// "--sex 3=female,8=unknown": the sex of added people by their number in the summary.
void ApplySexChoices(const std::string& spec, TVCardImportPlan& plan)
{
    size_t from = 0;
    while (from <= spec.size()) {
        const size_t comma = std::min(spec.find(',', from), spec.size());
        const std::string item = spec.substr(from, comma - from);
        from = comma + 1;
        const size_t eq = item.find('=');
        const std::string number = item.substr(0, eq == std::string::npos ? 0 : eq);
        const std::string sex = eq == std::string::npos ? "" : item.substr(eq + 1);
        const bool digits = !number.empty() && number.size() < 7 &&
                            number.find_first_not_of("0123456789") == std::string::npos;
        if (!digits || (sex != "female" && sex != "male" && sex != "unknown"))
            throw UsageError("--sex takes N=female, N=male or N=unknown, separated by commas; not \"" + item + "\"");
        const int n = std::stoi(number);
        if (n < 1 || !ChangePlannedSex(plan, static_cast<size_t>(n - 1), sex == "female" ? 'f' : sex == "male" ? 'm' : 0))
            throw UsageError("--sex " + item + ": there is no added person number " + number + " (" +
                             std::to_string(plan.added.size()) + " are added)");
    }
}

Json SummaryJson(const TVCardImportPlan& plan, bool dryRun, bool written)
{
    Json added = Json::array();
    for (size_t i = 0; i < plan.added.size(); ++i) {
        Json j = EntryJson(plan.added[i]);
        if (i < plan.people.size() && plan.people[i]) {
            const TIdentity& p = *plan.people[i];
            if (p.FBirthday != 0)
                j["birthday"] = DateText(p.FBirthday, IsBirthYearUnknown(p));
            if (p.FMarriageDate != 0)
                j["weddingDate"] = DateText(p.FMarriageDate, IsMarriageYearUnknown(p));
        }
        j["sex"] = SexName(plan.added[i].sex);
        j["sexFrom"] = ClueName(plan.added[i].sexClue);
        if (!plan.added[i].notes.empty())
            j["notes"] = plan.added[i].notes;
        added.push_back(std::move(j));
    }
    Json present = Json::array();
    for (const auto& e : plan.present)
        present.push_back(EntryJson(e));
    Json skipped = Json::array();
    for (const auto& e : plan.skipped)
        skipped.push_back(EntryJson(e));
    Json failed = Json::array();
    for (const auto& f : plan.failedFiles)
        failed.push_back(Json{{"file", f.file}, {"error", f.error}});
    return Json{{"dryRun", dryRun},
                {"written", written},
                {"counts", Json{{"added", plan.added.size()}, {"present", plan.present.size()}, {"skipped", plan.skipped.size()}}},
                {"added", added},
                {"present", present},
                {"skipped", skipped},
                {"failedFiles", failed}};
}

int Run(Context& context)
{
    ParsedArgs parsed = ParseArgs(context.args, {"--sex"}, {"--dry-run"});
    if (parsed.positional.empty())
        throw UsageError("expected one or more vCard files");
    const bool dryRun = parsed.Has("--dry-run");

    std::vector<TVCardSource> sources;
    for (const auto& file : parsed.positional)
        sources.push_back(ReadVCardSource(file));

    // One writer at a time: the people are read under the lock they are written under.
    std::unique_ptr<TDataFolderLock> lock;
    if (!dryRun)
        lock = LockForWriting(AppPaths().UserFolder, true);
    // Read-only until the import itself: a failed or dry run writes nothing at all.
    auto loaded = LoadProject(false);
    TProject& p = *loaded->project;
    const bool damaged = ReportProblems(*loaded);
    // On a terminal a progress line (Ctrl+C stops the import: nothing is written before the
    // plan is whole); quiet otherwise.
    const bool terminal = ::isatty(STDERR_FILENO) != 0;
    int shown = -1;
    TVCardImportPlan plan = PlanVCardImport(sources, p.Identities(), [terminal, &shown](double done) {
        const int percent = static_cast<int>(done * 100);
        if (terminal && percent != shown) {
            shown = percent;
            std::fprintf(stderr, "\rreading the cards: %3d %%", percent);
            std::fflush(stderr);
        }
        return true;
    });
    if (terminal && shown >= 0)
        std::fprintf(stderr, "\r%*s\r", 24, "");
    if (parsed.Has("--sex"))
        ApplySexChoices(parsed.Get("--sex"), plan);

    int code = ExitOk;
    bool apply = !dryRun && plan.failedFiles.empty() && !plan.people.empty();
    if (damaged && apply) {
        std::cerr << "orlinda-cli: the data files did not load whole; nothing was imported\n";
        apply = false;
        code = ExitFailure;
    }
    for (const auto& f : plan.failedFiles) {
        std::cerr << "orlinda-cli: " << f.file << ": " << f.error << "\n";
        code = ExitFailure;
    }
    if (code != ExitOk && !dryRun && !plan.people.empty() && !damaged)
        std::cerr << "orlinda-cli: nothing was imported\n";

    Json summary = SummaryJson(plan, dryRun, false);
    if (apply) {
        CreateFolderWithParents(FolderOfPath(p.Files().UsersFile));
        p.SetReadOnly(false);
        const bool written = ApplyVCardImport(plan, p);
        summary["written"] = written;
        if (!written) {
            std::cerr << "orlinda-cli: cannot write " << p.Files().UsersFile << "\n";
            code = ExitFailure;
        }
    }
    WriteOut(summary.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n");
    return code;
}

const CommandRegistrar registrar({"import-vcard", "add people from vCard files", &Help, &Run});

} // namespace

} // namespace orlinda::cli
