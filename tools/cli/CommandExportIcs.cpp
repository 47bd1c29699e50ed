// orlinda-cli export-ics [--people] [--holidays] [--year Y] OUT: the occasions as iCalendar.
#include "Cli.h"
#include "ProjectLoad.h"

#include "core/Clock.h"
#include "model/CalendarExport.h"
#include "model/DateRules.h"

#include <nlohmann/json.hpp>

#include <iostream>

namespace orlinda::cli {

namespace {

std::string Help()
{
    return "Usage: orlinda-cli export-ics [--people] [--holidays] [--year Y] OUT\n\n"
           "Writes an iCalendar file (RFC 5545) that calendar programs and phones import:\n"
           "birthdays and wedding anniversaries as yearly all-day events with a reminder\n"
           "the day before (the age where the year is known in the description), and the\n"
           "calendar's holidays of one year as all-day events with their categories and\n"
           "countries. Each event keeps its UID from one export to the next, so importing\n"
           "the file again updates the events instead of doubling them. The file is\n"
           "written whole or not at all.\n\n"
           "  --people     the birthdays and wedding anniversaries\n"
           "  --holidays   the holidays\n"
           "               (neither: both)\n"
           "  --year Y     the holidays' year and the year ages are given for (default: the twelve\n"
           "               months from today, each occasion on its next date)\n\n"
           "With the people go the name days of those greeted on them (one event each, on its\n"
           "date in the year). Prints {\"file\", \"year\" (null for the twelve months), \"events\",\n"
           "\"birthdays\", \"anniversaries\", \"holidays\", \"namedays\"}.\n";
}

int Run(Context& context)
{
    ParsedArgs parsed = ParseArgs(context.args, {"--year"}, {"--people", "--holidays"});
    ExpectPositional(parsed, 1, "OUT");
    TCalendarExportOptions options;
    options.people = parsed.Has("--people") || !parsed.Has("--holidays");
    options.holidays = parsed.Has("--holidays") || !parsed.Has("--people");
    options.year = 0;
    if (parsed.Has("--year")) {
        const std::string y = parsed.Get("--year");
        const bool digits = !y.empty() && y.size() <= 4 && y.find_first_not_of("0123456789") == std::string::npos;
        const int year = digits ? std::stoi(y) : 0;
        if (year < 1900 || year > kLastCalendarYear)
            throw UsageError("--year must be a year from 1900 to " + std::to_string(kLastCalendarYear));
        options.year = year;
    }

    auto loaded = LoadProject(false);
    TProject& p = *loaded->project;
    int code = ReportProblems(*loaded) ? ExitFailure : ExitOk;
    const std::string& out = parsed.positional[0];
    options.nameDays = &p.NameDays();
    options.nameDaysForAll = p.NameDaysForAll();
    TCalendarExportCounts counts;
    try {
        counts = ExportCalendar(p.Identities(), p.Holidays(), options, out);
    } catch (const std::exception& e) {
        std::cerr << "orlinda-cli: " << out << " not written: " << e.what() << "\n";
        return ExitFailure;
    }
    nlohmann::ordered_json summary{{"file", out},           {"year", options.year == 0 ? nlohmann::ordered_json() : nlohmann::ordered_json(options.year)},
                                   {"events", counts.Events()}, {"birthdays", counts.birthdays},
                                   {"anniversaries", counts.anniversaries}, {"holidays", counts.holidays},
                                   {"namedays", counts.nameDays}};
    WriteOut(summary.dump(2) + "\n");
    return code;
}

const CommandRegistrar registrar({"export-ics", "write the occasions as an iCalendar file", &Help, &Run});

} // namespace

} // namespace orlinda::cli
