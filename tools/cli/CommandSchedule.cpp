// orlinda-cli schedule: the automatic greetings of the coming days, and their settings.
#include "Cli.h"
#include "ProjectLoad.h"
#include "ScheduleJson.h"

#include "core/Clock.h"
#include "core/Error.h"
#include "core/TextUtils.h"
#include "core/Unicode.h"
#include "core/Utf8.h"
#include "model/AutoGreetingSettings.h"
#include "model/AutoSchedule.h"
#include "model/DateRules.h"
#include "model/Paths.h"
#include "model/ScheduleStore.h"
#include "platform/DataFolderLock.h"
#include "platform/Folders.h"
#include "platform/ZoneTime.h"

#include <cmath>
#include <iostream>

namespace orlinda::cli {

namespace {

// The "60 by default" here must match the initial value of days in RunList, and "09:00" must match
// whatever AutoSettingOf yields for a person with no stored time.
std::string Help()
{
    return "Usage: orlinda-cli schedule list [--days N]\n"
           "       orlinda-cli schedule set --person NAME --occasion birthday|wedding|N [--time HH:MM]\n"
           "                                [--zone ZONE] [--text TEXT | --library] [--off]\n"
           "       orlinda-cli schedule skip --person NAME --occasion birthday|wedding|N\n\n"
           "The automatic greetings: those that go by themselves on the day, at a time of day\n"
           "in the recipient's time zone.\n\n"
           "  list  prints the greetings of the next N days (60 by default) as a JSON array,\n"
           "        one object a greeting: \"person\", \"occasion\" (\"birthday\", \"wedding\" or\n"
           "        the holiday's number), \"date\" and \"time\" in the recipient's zone, \"zone\",\n"
           "        \"channel\" (email, vk, vk-wall, ok, ok-forum), \"text\" (null while the\n"
           "        library is to pick it when it goes) and \"state\" (planned, sending, sent,\n"
           "        failed, unconfirmed, skipped, late).\n"
           "  set   switches the person's automatic greeting on the occasion on (or off with\n"
           "        --off) with the time of day (09:00 by default) and the recipient's zone\n"
           "        (a name of the system's zone data such as Europe/Kyiv; the computer's by\n"
           "        default). --text chooses the text of the coming greeting, --library\n"
           "        leaves it to the library again.\n"
           "  skip  does not send the coming greeting of the occasion.\n\n"
           "NAME is the person's name as the people list shows it. set and skip write the\n"
           "data folder and refuse while Orlinda runs on it.\n";
}

// Callers treat a result of 0 or below as "this occasion has no date in that year".
TDateTime OccasionDay(const TIdentity& person, const THolidayList& holidays, int32_t occasion, int year)
{
    return AutoOccasionDate(person, holidays, occasion, year);
}

// The UTF-8 argument is decoded to UTF-16, and both sides are trimmed before an exact,
// case-sensitive comparison. The loop keeps scanning after a match so that a second person with
// the same shown name is reported instead of silently picking the first.
TIdentity& FindPerson(TProject& p, const std::string& name)
{
    const std::u16string wanted = TrimWide(Utf8DecodeWide(name));
    TIdentity* found = nullptr;
    for (int i = 0; i < p.Identities().Count(); ++i) {
        TIdentity* person = p.Identities().Get(i);
        if (TrimWide(std::u16string(person->FDisplayName)) == wanted) {
            if (found)
                throw Error("more than one person is named \"" + name + "\"");
            found = person;
        }
    }
    if (!found)
        throw Error("nobody is named \"" + name + "\"");
    return *found;
}

// The year of the coming greeting of the occasion: this year's unless its day has passed
// or it has already been dealt with.
int ComingYear(const TIdentity& person, const TProject& p, const TScheduleStore& store, int32_t occasion)
{
    // Now() is floored to a whole day count, so today is the start of the current day. The
    // comparisons below work in whole days.
    const TDateTime today = std::floor(Now());
    const int year = YearOf(today);
    // Only this year and the next are tried, so at most two occasion dates are computed.
    for (int y = year; y <= year + 1; ++y) {
        const TDateTime day = OccasionDay(person, const_cast<TProject&>(p).Holidays(), occasion, y);
        // Days before yesterday are skipped, while yesterday's still counts. With today = 100, a
        // day of 99 is kept and a day of 98 moves on to next year.
        if (day <= 0 || day < today - 1)
            continue;
        const TScheduleEntry* e = store.Find(person.FName, occasion, y);
        // A year is chosen only while nothing has been recorded for it or its entry is still
        // Planned or Failed. Sent, Skipped and other states move on to the next year.
        if (!e || e->state == TScheduleState::Planned || e->state == TScheduleState::Failed)
            return y;
    }
    // Reached when neither year qualifies, for example when both have no date; next year is then
    // used regardless.
    return year + 1;
}

int RunList(const ParsedArgs& parsed)
{
    int days = 60;
    if (parsed.Has("--days")) {
        const std::string text = parsed.Get("--days");
        // At most four digits keeps std::stoi far from overflow. A sign, spaces or an empty value
        // are all refused, so "-5" fails and "0090" gives 90.
        if (text.empty() || text.size() > 4 || text.find_first_not_of("0123456789") != std::string::npos)
            throw UsageError("--days needs a number of days from 0 to 9999, not \"" + text + "\"");
        days = std::stoi(text);
    }
    auto loaded = LoadProject(false);
    // A damaged project is still listed; the damage only changes the exit code at the end.
    const bool damaged = ReportProblems(*loaded);
    TScheduleStore store(loaded->project->Files().ScheduleFile);
    // A damaged schedule file only warns, and whatever entries were read still feed the list.
    if (!store.Load())
        std::cerr << "orlinda-cli: " << store.FileName() << ": damaged; the entries read were used\n";
    TScheduleOptions o;
    o.now = Now();
    o.days = days;
    o.pastDays = 1;  // today's, sent or not, stay in the list
    Json list = Json::array();
    // The computer's zone name is looked up once and handed to ItemJson for every item.
    const std::string zone = ComputerZoneName();
    for (const TAutoGreetingItem& item :
         BuildAutoSchedule(loaded->project->Identities(), loaded->project->Holidays(), store, o))
        list.push_back(ItemJson(item, zone));
    // Indented by 2 without escaping non-ASCII. The replace handler substitutes invalid UTF-8 with
    // U+FFFD instead of letting dump throw.
    WriteOut(list.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n");
    return damaged ? ExitFailure : ExitOk;
}

// Every argument is validated before the lock is taken or anything is loaded, so a usage error
// leaves the data folder untouched.
int RunChange(const ParsedArgs& parsed, bool skip)
{
    if (!parsed.Has("--person") || !parsed.Has("--occasion"))
        throw UsageError("--person and --occasion are required");
    int32_t occasion = 0;
    if (!ParseOccasion(parsed.Get("--occasion"), occasion))
        throw UsageError("--occasion must be birthday, wedding or a holiday's number, not \"" + parsed.Get("--occasion") + "\"");
    // -1 means "no --time given": the stored time of day is kept, as the minutes >= 0 test below
    // shows.
    int minutes = -1;
    if (parsed.Has("--time") && !ParseClockText(parsed.Get("--time"), minutes))
        throw UsageError("--time needs HH:MM, not \"" + parsed.Get("--time") + "\"");
    // An empty --zone passes this check. It is stored as an empty zone, which the output then
    // shows as the computer's zone.
    if (parsed.Has("--zone") && !parsed.Get("--zone").empty() && !IsZoneName(parsed.Get("--zone")))
        throw UsageError("--zone: \"" + parsed.Get("--zone") + "\" is not a time zone of this system (as Europe/Moscow)");
    if (parsed.Has("--text") && parsed.Has("--library"))
        throw UsageError("--text and --library exclude each other");
    if (parsed.Has("--text") && Trim(parsed.Get("--text")).empty())
        throw UsageError("--text needs the greeting's words");

    // The lock is taken before loading, so the whole read-change-write cycle happens under it.
    const auto lock = LockForWriting(AppPaths().UserFolder);
    auto loaded = LoadProject(true);
    // Unlike list, any load problem aborts here, because writing back a partly read project would
    // lose data.
    if (ReportProblems(*loaded))
        throw Error("the data files did not load whole; nothing was changed");
    TProject& p = *loaded->project;
    TIdentity& person = FindPerson(p, parsed.Get("--person"));
    // Occasion 1 is the birthday and 2 the wedding. Numbers from 3 up are holidays, found in the
    // calendar by their number as a name.
    if (occasion == 1 && person.FBirthday == 0)
        throw Error("the person has no birthday");
    if (occasion == 2 && person.FMarriageDate == 0)
        throw Error("the person has no wedding date");
    if (occasion >= 3 && !p.Holidays().FindByName(std::to_string(occasion)))
        throw Error("the calendar has no holiday " + std::to_string(occasion));
    TScheduleStore store(p.Files().ScheduleFile);
    if (!store.Load())
        throw Error(store.FileName() + ": damaged; nothing was changed");

    std::string why;
    // Creates the folder of the users file before anything below writes into the data folder.
    CreateFolderWithParents(FolderOfPath(p.Files().UsersFile));
    const int year = ComingYear(person, p, store, occasion);
    TScheduleEntry entry;
    // An existing entry is copied whole, so fields this command does not set keep their stored
    // values.
    if (const TScheduleEntry* e = store.Find(person.FName, occasion, year))
        entry = *e;
    entry.person = person.FName;
    entry.occasion = occasion;
    entry.year = year;
    // skip changes only the schedule entry; the person's automatic setting stays as it was.
    if (skip) {
        entry.state = TScheduleState::Skipped;
        if (!store.Put(entry, why))
            throw Error(why);
    } else {
        TAutoSetting setting = AutoSettingOf(person, occasion);
        // set without --off always switches the greeting on, even if it was off before.
        setting.on = !parsed.Has("--off");
        if (minutes >= 0)
            setting.minutes = minutes;
        if (parsed.Has("--zone"))
            setting.zone = parsed.Get("--zone");
        // Either option resets the entry to Planned and clears its reason and wish. An empty text
        // leaves the choice to the library, shown as a null "text" in the output.
        if (parsed.Has("--text") || parsed.Has("--library")) {
            entry.state = TScheduleState::Planned;
            entry.reason.clear();
            entry.text = parsed.Has("--text") ? parsed.Get("--text") : std::string();
            entry.wish = 0;
            if (!store.Put(entry, why))
                throw Error(why);
        }
        // The identities file is written only when the setting actually differs, so a set that
        // changes nothing rewrites nothing.
        if (AutoSettingOf(person, occasion) != setting) {
            SetAutoSetting(person, occasion, setting);
            p.Identities().Notify(&person, TNamedObjectEvent::Changed);
            if (!p.SaveIdentities())
                throw Error("cannot write " + p.Files().UsersFile);
        }
    }
    // Read back after any change, so the output shows what is now stored.
    const TAutoSetting setting = AutoSettingOf(person, occasion);
    const TDateTime day = OccasionDay(person, p.Holidays(), occasion, year);
    // "date" is an empty string when the occasion has no day in the chosen year.
    Json j{{"person", Utf8EncodeWide(person.FDisplayName)},
           {"occasion", OccasionJson(occasion)},
           {"date", day > 0 ? DayText(static_cast<int64_t>(day)) : std::string()},
           {"time", ClockText(setting.minutes)},
           {"zone", setting.zone.empty() ? ComputerZoneName() : setting.zone},
           {"on", setting.on},
           {"text", entry.text.empty() ? Json(nullptr) : Json(entry.text)},
           {"state", ScheduleStateName(entry.state)}};
    WriteOut(j.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n");
    return ExitOk;
}

// The first argument picks the subcommand and the rest are parsed for it. skip is parsed with only
// --person and --occasion registered, and --library and --off are flags for set only.
int Run(Context& context)
{
    if (context.args.empty())
        throw UsageError("expected list, set or skip");
    const std::string what = context.args[0];
    const std::vector<std::string> rest(context.args.begin() + 1, context.args.end());
    if (what == "list") {
        const ParsedArgs parsed = ParseArgs(rest, {"--days"});
        ExpectPositional(parsed, 0, "");
        return RunList(parsed);
    }
    if (what == "set" || what == "skip") {
        const ParsedArgs parsed = what == "set"
            ? ParseArgs(rest, {"--person", "--occasion", "--time", "--zone", "--text"}, {"--library", "--off"})
            : ParseArgs(rest, {"--person", "--occasion"});
        ExpectPositional(parsed, 0, "");
        return RunChange(parsed, what == "skip");
    }
    throw UsageError("unknown schedule command \"" + what + "\"; expected list, set or skip");
}

const CommandRegistrar registrar({"schedule", "list and set the automatic greetings", &Help, &Run});

} // namespace

} // namespace orlinda::cli
