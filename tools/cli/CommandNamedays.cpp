// orlinda-cli namedays: a name's days in a year with its день Angela, and the checks and
// build of the name-day calendar.
#include "Cli.h"
#include "FileKinds.h"

#include "core/AtomicFile.h"
#include "core/Clock.h"
#include "core/DateTime.h"
#include "core/Error.h"
#include "core/FileStream.h"
#include "model/NameDaySource.h"
#include "model/NameDays.h"
#include "model/Paths.h"

#include <iostream>
#include <sstream>

namespace orlinda::cli {

namespace {

std::string Help()
{
    return "Usage: orlinda-cli namedays --name NAME [--sex m|f] [--birthday YYYY-MM-DD] [--year Y]\n"
           "                            [--file FILE]\n"
           "       orlinda-cli namedays --check [--sources DIR | --file FILE]\n"
           "       orlinda-cli namedays --build DIR OUT\n\n"
           "The first form prints the name days of NAME (a church, everyday or Ukrainian\n"
           "form: \"Татьяна\", \"Иван\", \"Оксана\") in the year Y (by default the current one)\n"
           "as a JSON object: \"name\" (the church form), \"days\" (an array of {\"date\":\n"
           "\"YYYY-MM-DD\", \"saint\"} by date) and \"main\" (the день Ангела in that year: the\n"
           "date of the first of the days on or after the birthday; null without --birthday).\n"
           "A name the calendar does not know is an error (exit code 1); so is a form that\n"
           "leads to a man's and a woman's name (\"Саша\", \"Женя\") without --sex.\n\n"
           "  --sex m|f           the person's sex\n"
           "  --birthday DATE     the person's birthday\n"
           "  --year Y            1900 ... 9998\n"
           "  --file FILE         the calendar to read; by default the namedays.dat delivered\n"
           "                      with the program\n\n"
           "--check checks the calendar: every name has a day, every day is a valid one, every\n"
           "form leads to one church name for each sex, nothing is given twice. It reads the\n"
           "readable sources DIR/*.txt with --sources, else the delivered namedays.dat (or\n"
           "FILE), prints every problem and the numbers of names, forms and days, and exits 1\n"
           "when there is a problem.\n\n"
           "--build DIR OUT checks the sources DIR/*.txt and writes the delivered file OUT.\n";
}

std::string CalendarFile(const ParsedArgs& parsed)
{
    if (parsed.Has("--file"))
        return parsed.Get("--file");
    if (AppPaths().NameDaysFile.empty())
        throw Error("the delivered data folder with namedays.dat was not found (give --file)");
    return AppPaths().NameDaysFile;
}

TNameDayCalendar LoadCalendar(const std::string& file)
{
    TNameDayCalendar calendar;
    const std::string data = ReadWholeFile(file, TNameDayCalendar::kMaxFileBytes);
    if (!calendar.Parse(data))
        throw Error(file + ": not a name-day calendar");
    return calendar;
}

int Check(const ParsedArgs& parsed)
{
    std::vector<std::string> problems;
    std::vector<TChurchName> names;
    if (parsed.Has("--sources")) {
        names = ReadNameDaySources(parsed.Get("--sources"), problems);
    } else {
        names = LoadCalendar(CalendarFile(parsed)).Names();
        problems = CheckNameDays(names);
    }
    size_t forms = 0, days = 0;
    for (const TChurchName& n : names) {
        forms += 1 + n.forms.size();
        days += n.days.size();
    }
    std::ostringstream out;
    for (const std::string& p : problems)
        out << "problem: " << p << "\n";
    out << names.size() << " church names, " << forms << " forms, " << days << " days\n";
    out << (problems.empty() ? "The calendar passes its checks\n" : "The calendar fails its checks\n");
    WriteOut(out.str());
    return problems.empty() ? ExitOk : ExitFailure;
}

int Build(const ParsedArgs& parsed)
{
    return BuildFromSources(parsed, [](const std::string& folder, std::vector<std::string>& problems) {
        return TNameDayCalendar::Serialize(ReadNameDaySources(folder, problems));
    });
}

std::string IsoDate(TDateTime day)
{
    return FormatIsoDateTime(day).substr(0, 10);
}

int Show(const ParsedArgs& parsed)
{
    ExpectPositional(parsed, 0, "no positional arguments (the name goes after --name)");
    const std::string name = parsed.Get("--name");
    int sex = kNameSexAny;
    if (parsed.Has("--sex")) {
        const std::string s = parsed.Get("--sex");
        if (s != "m" && s != "f")
            throw UsageError("--sex needs m or f, not \"" + s + "\"");
        sex = s == "f" ? kNameSexFemale : kNameSexMale;
    }
    int year = DecodeDate(Now()).year;
    if (parsed.Has("--year")) {
        const std::string y = parsed.Get("--year");
        int value = 0;
        bool ok = !y.empty() && y.size() <= 4;
        for (char c : y) {
            ok = ok && c >= '0' && c <= '9';
            value = value * 10 + (c - '0');
        }
        if (!ok || value < 1900 || value > 9998)
            throw UsageError("--year needs a year from 1900 to 9998, not \"" + y + "\"");
        year = value;
    }
    TDateTime birthday = 0;
    if (parsed.Has("--birthday")) {
        const std::string b = parsed.Get("--birthday");
        if (b.size() != 10 || !ParseIsoDateTime(b, birthday) || birthday < EncodeDate(1583, 1, 1))
            throw UsageError("--birthday needs a date YYYY-MM-DD from 1583 on, not \"" + b + "\"");
    }

    const TNameDayCalendar calendar = LoadCalendar(CalendarFile(parsed));
    TNameLookup how = TNameLookup::Unknown;
    const TChurchName* church = calendar.Find(std::string_view(name), sex, &how);
    if (!church) {
        if (how == TNameLookup::NeedsSex)
            std::cerr << "orlinda-cli: \"" << name << "\" is both a man's and a woman's name: give --sex m or f\n";
        else
            std::cerr << "orlinda-cli: the name-day calendar does not know the name \"" << name << "\"\n";
        return ExitFailure;
    }

    Json out = Json::object();
    out["name"] = church->name;
    Json days = Json::array();
    for (const TNameDayDate& d : NameDaysIn(*church, year))
        days.push_back(Json{{"date", IsoDate(d.date)}, {"saint", d.rule->saint}});
    out["days"] = std::move(days);
    out["main"] = nullptr;
    if (birthday != 0)
        if (const TNameDayRule* angel = AngelDay(*church, birthday))
            if (const TDateTime date = NameDayDate(*angel, year); date != 0)
                out["main"] = IsoDate(date);
    WriteOut(out.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n");
    return ExitOk;
}

int Run(Context& context)
{
    if (!context.dataDir.empty())
        SetDataRoot(context.dataDir);
    ParsedArgs parsed = ParseArgs(context.args, {"--name", "--sex", "--birthday", "--year", "--file", "--sources"},
                                  {"--check", "--build"});
    const int modes = parsed.Has("--check") + parsed.Has("--build") + parsed.Has("--name");
    if (modes != 1)
        throw UsageError("give one of --name NAME, --check or --build DIR OUT");
    if (parsed.Has("--check")) {
        ExpectPositional(parsed, 0, "no positional arguments");
        return Check(parsed);
    }
    if (parsed.Has("--build"))
        return Build(parsed);
    return Show(parsed);
}

const CommandRegistrar registrar({"namedays", "a name's name days in a year; checks and builds the name-day calendar",
                                  &Help, &Run});

} // namespace

} // namespace orlinda::cli
