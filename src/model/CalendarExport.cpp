/*
 * Builds an iCalendar text from people and holidays, and writes it to a file. BuildCalendar
 * appends everything to one string through a TIcsWriter. It first refuses any known year after
 * kLastCalendarYear, before writing a single event. It then emits each person's birthday, name day
 * and wedding anniversary (one event for a mutually linked couple) and each holiday that is not
 * hidden, counting what it made. Birthdays and anniversaries recur yearly; name days and holidays
 * are single all-day events in the chosen year, or in the year of their next date when no year is
 * given. ExportCalendar saves the finished text with an atomic write.
 */
#include "model/CalendarExport.h"

#include "core/Clock.h"
#include "core/TimeZone.h"

#include "core/AtomicFile.h"
#include "core/DateTime.h"
#include "core/Error.h"
#include "core/Unicode.h"
#include "model/BirthYear.h"
#include "model/DateRules.h"

#include "model/IcsWriter.h"
#include "model/PersonNameDay.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <unordered_map>
#include <unordered_set>

namespace orlinda {

namespace {

constexpr const char* kProductId = "-//Tarvell//Orlinda//RU";
// Appended to every event identifier; with the per-person or per-holiday prefix it keeps
// identifiers the same across exports.
constexpr const char* kUidDomain = "@orlinda.tarvell";

std::string Utf8(const std::u16string& text)
{
    return Utf16ToUtf8(text);
}

std::string DateText(const CivilDate& d, bool withYear)
{
    char text[32];
    if (withYear)
        std::snprintf(text, sizeof text, "%02d.%02d.%04d", d.day, d.month, d.year);
    else
        std::snprintf(text, sizeof text, "%02d.%02d", d.day, d.month);
    return text;
}

// "1 год", "3 года", "11 лет".
std::string YearsText(int n)
{
    // Russian plural choice: 1 and 21 give "год", 2 to 4 and 23 give "года", 11 to 14, 111, 5 and
    // 0 give "лет".
    const int last = n % 10, lastTwo = n % 100;
    const char* word = (last == 1 && lastTwo != 11)                          ? "год"
                       : (last >= 2 && last <= 4 && (lastTwo < 12 || lastTwo > 14)) ? "года"
                                                                                     : "лет";
    return std::to_string(n) + " " + word;
}

// The day after.
CivilDate NextDay(const CivilDate& d)
{
    // Going through the day number carries over month and year ends: 31.12.2023 becomes
    // 01.01.2024.
    return DecodeDate(EncodeDate(d.year, d.month, d.day) + 1);
}

// An all-day event's identifier, stamp, start and end.
void BeginEvent(TIcsWriter& out, const std::string& uid, const std::string& stamp, const CivilDate& start)
{
    out.Begin("VEVENT");
    out.Raw("UID", uid);
    out.Raw("DTSTAMP", stamp);
    out.Date("DTSTART", start);
    // All-day events end on the following day, as the iCalendar DTEND is exclusive.
    out.Date("DTEND", NextDay(start));
}

// A yearly all-day event on the date's month and day, starting in `startYear`; the last
// day of February stands for 29 February in common years. A reminder the day before.
void YearlyEvent(TIcsWriter& out, const std::string& uid, const std::string& summary, const std::string& description,
                 const char* category, int startYear, const CivilDate& date, const std::string& stamp)
{
    const bool lastOfFebruary = date.month == 2 && date.day == 29;
    // Example: a date of 29.02 with startYear 2023 gives DaysInMonth 28, so the series starts on
    // 28.02.2023. BYMONTHDAY=-1 then repeats on February's last day, which is 29 in leap years and
    // 28 otherwise.
    const int firstDay = lastOfFebruary ? DaysInMonth(startYear, 2) : date.day;
    BeginEvent(out, uid, stamp, CivilDate{startYear, date.month, firstDay});
    out.Raw("RRULE", lastOfFebruary ? "FREQ=YEARLY;BYMONTHDAY=-1;BYMONTH=2" : "FREQ=YEARLY");
    out.Text("SUMMARY", summary);
    if (!description.empty())
        out.Text("DESCRIPTION", description);
    // TRANSPARENT marks the event as not occupying time, so it does not show the user as busy.
    out.Raw("TRANSP", "TRANSPARENT");
    out.Text("CATEGORIES", category);
    out.Begin("VALARM");
    out.Raw("ACTION", "DISPLAY");
    // The alarm fires one day before the event's start.
    out.Raw("TRIGGER", "-P1D");
    out.Text("DESCRIPTION", summary);
    out.End("VALARM");
    out.End("VEVENT");
}

bool IsValidStoredDate(TDateTime date)
{
    // Zero means no date. Non-finite values and day numbers outside these fixed bounds are refused
    // before any decoding.
    return date != 0 && std::isfinite(date) && date > -657434 && date < 2958466;
}

void AddBirthday(TIcsWriter& out, const TIdentity& person, int year, const std::string& stamp)
{
    const CivilDate born = DecodeDate(person.FBirthday);
    const bool yearKnown = !IsBirthYearUnknown(person);
    const std::string name = Utf8(person.FDisplayName);
    std::string description = "Дата рождения: " + DateText(born, yearKnown);
    // Example: born 1990 and exported for 2025 adds "В 2025 году исполняется 35 лет."; with an
    // unknown year, or an export year not after the birth year, no age is given.
    if (yearKnown && year > born.year)
        description += ". В " + std::to_string(year) + " году исполняется " + YearsText(year - born.year) + ".";
    YearlyEvent(out, "birthday-" + person.FName + kUidDomain, "День рождения: " + name, description, "День рождения",
                yearKnown ? born.year : year, born, stamp);
}

void AddAnniversary(TIcsWriter& out, const TIdentity& person, const TIdentity* spouse, int year,
                    const std::string& stamp)
{
    const CivilDate wed = DecodeDate(person.FMarriageDate);
    const bool yearKnown = !IsMarriageYearUnknown(person);
    std::string names = Utf8(person.FDisplayName);
    std::string uid = "wedding-" + person.FName;
    // With a spouse, keys "k2" and "k1" give "wedding-k1-k2" from either side.
    if (spouse) {
        names += " и " + Utf8(spouse->FDisplayName);
        // The couple's event has one identifier whichever spouse is listed first, so a
        // calendar updates it instead of showing it twice.
        uid = "wedding-" + std::min(person.FName, spouse->FName) + "-" + std::max(person.FName, spouse->FName);
    }
    std::string description = "Дата свадьбы: " + DateText(wed, yearKnown);
    if (yearKnown && year > wed.year)
        description += ". В " + std::to_string(year) + " году — " + YearsText(year - wed.year) + " вместе.";
    YearlyEvent(out, uid + kUidDomain, "Годовщина свадьбы: " + names, description, "Годовщина свадьбы",
                yearKnown ? wed.year : year, wed, stamp);
}

// The person's name day in the year (0: the twelve months from today) as an all-day event
// with a reminder the day before; false when the person has none.
bool AddNameDay(TIcsWriter& out, const TIdentity& person, const TCalendarExportOptions& options, int year,
                const std::string& stamp)
{
    const TDateTime today = DateOf(Now());
    const TPersonNameDay own =
        PersonNameDay(*options.nameDays, person, options.nameDaysForAll, year != 0 ? year : YearOf(today));
    if (!own.on || !own.rule)
        return false;
    // A given year takes that year's date, otherwise the next date from today. A result of 0 or
    // less means no date, and anything after the last calendar year is refused.
    const TDateTime date = year != 0 ? NameDayDate(*own.rule, year) : NextNameDay(*own.rule, today);
    if (date <= 0 || YearOf(date) > kLastCalendarYear)
        return false;
    const CivilDate d = DecodeDate(date);
    const std::string summary = "Именины: " + Utf8(person.FDisplayName);
    // The year in the identifier keeps each year's name day a separate event.
    BeginEvent(out, "nameday-" + person.FName + "-" + std::to_string(d.year) + kUidDomain, stamp, d);
    out.Text("SUMMARY", summary);
    out.Text("DESCRIPTION", "День памяти: " + own.rule->saint);
    out.Raw("TRANSP", "TRANSPARENT");
    out.Text("CATEGORIES", "Именины");
    out.Begin("VALARM");
    out.Raw("ACTION", "DISPLAY");
    out.Raw("TRIGGER", "-P1D");
    out.Text("DESCRIPTION", summary);
    out.End("VALARM");
    out.End("VEVENT");
    return true;
}

const char* CategoryText(const std::string& key)
{
    if (key == HolidayKeys::State)
        return "Государственные";
    if (key == HolidayKeys::Professional)
        return "Профессиональные";
    if (key == HolidayKeys::Religion)
        return "Религиозные";
    if (key == HolidayKeys::Other)
        return "Нет категории";
    return nullptr;
}

const char* CountryText(const std::string& key)
{
    if (key == HolidayKeys::Russian)
        return "Россия";
    if (key == HolidayKeys::Ukrainian)
        return "Украина";
    return nullptr;
}

// Splits on commas, trims spaces and tabs, lower-cases each byte and drops empty pieces: " State,
// ,RU" gives "state" and "ru".
std::vector<std::string> Keys(const std::string& commaList)
{
    std::vector<std::string> keys;
    std::string current;
    auto flush = [&] {
        size_t b = current.find_first_not_of(" \t"), e = current.find_last_not_of(" \t");
        if (b != std::string::npos) {
            std::string k = current.substr(b, e - b + 1);
            for (char& c : k)
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            keys.push_back(k);
        }
        current.clear();
    };
    for (char c : commaList) {
        if (c == ',')
            flush();
        else
            current.push_back(c);
    }
    flush();
    return keys;
}

bool AddHoliday(TIcsWriter& out, const THoliday& holiday, int year, const std::string& stamp)
{
    const TDateTime date = RuleDate(holiday.FRule, year);
    if (!IsValidStoredDate(date) || date < 0 || YearOf(date) != year)
        return false;  // no date that year (an Easter rule outside the known years, 29.2 in a common year)
    const CivilDate d = DecodeDate(date);
    BeginEvent(out, "holiday-" + holiday.FName + "-" + std::to_string(year) + kUidDomain, stamp, d);
    out.Text("SUMMARY", Utf8(holiday.FTitle));
    out.Raw("TRANSP", "TRANSPARENT");
    std::string countries;
    // Each known category and country becomes its own CATEGORIES line. Unknown keys are skipped,
    // and countries are also gathered for the description.
    for (const std::string& key : Keys(holiday.FCategories))
        if (const char* text = CategoryText(key))
            out.Text("CATEGORIES", text);
    for (const std::string& key : Keys(holiday.FCountries))
        if (const char* text = CountryText(key)) {
            out.Text("CATEGORIES", text);
            countries += (countries.empty() ? "" : ", ") + std::string(text);
        }
    if (!countries.empty())
        out.Text("DESCRIPTION", "Страны: " + countries);
    out.End("VEVENT");
    return true;
}

} // namespace

std::string BuildCalendar(const TIdentityList& people, const THolidayList& holidays,
                          const TCalendarExportOptions& options, TCalendarExportCounts* counts)
{
    TCalendarExportCounts made;
    std::string result;
    // About 700 bytes an event: one growth of the text instead of many.
    result.reserve((options.people ? static_cast<size_t>(people.Count()) : 0) * 700 +
                   (options.holidays ? static_cast<size_t>(holidays.Count()) : 0) * 700 + 256);
    TIcsWriter events(result);
    events.Begin("VCALENDAR");
    events.Raw("VERSION", "2.0");
    events.Raw("PRODID", kProductId);
    events.Raw("CALSCALE", "GREGORIAN");
    events.Raw("X-WR-CALNAME", "Orlinda");

    // The program's clock (tests and a demo fix it), as UTC.
    long long utc = 0;
    // The clock conversion may throw; the fallback turns the clock's day count straight into
    // seconds with no time-zone shift.
    try {
        utc = static_cast<long long>(DateTimeToUnixUtc(Now()));
    } catch (...) {
        utc = static_cast<long long>((Now() - 25569.0) * 86400.0);
    }
    const std::string stamp = IcsUtcStamp(utc);
    // The twelve months from today: each occasion in the year of its next date.
    const TDateTime today = DateOf(Now());
    const int thisYear = YearOf(today);
    // Example with today 10.06.2025: 05.03 gives 2026 and 20.06 gives 2025. The day is clamped to
    // the month's length, so 29.02 is compared as 28.02 in a common year.
    auto nextYearOf = [&](int month, int day) {
        const int d = std::min(day, DaysInMonth(thisYear, month));
        return EncodeDate(thisYear, month, d) < today ? thisYear + 1 : thisYear;
    };
    const int year = options.year;
    // Calendars (libical among them) hold no dates after the year 3000: such a date is
    // refused with its reason rather than written as "00000000".
    if (year > kLastCalendarYear)
        throw Error("the year " + std::to_string(year) + " is after " + std::to_string(kLastCalendarYear) +
                    ", which calendars cannot hold");
    // This pass checks every person before any event is written. Only dates with a known year are
    // checked, and a wedding date only when the person is greeted on it.
    if (options.people)
        for (int i = 0; i < people.Count(); ++i) {
            const TIdentity& person = *people.Get(i);
            auto check = [&](TDateTime day, bool yearKnown, const char* what) {
                if (IsValidStoredDate(day) && yearKnown && DecodeDate(day).year > kLastCalendarYear)
                    throw Error(std::string("the ") + what + " of " + Utf8(person.FDisplayName) + " is in the year " +
                                std::to_string(DecodeDate(day).year) + ", which calendars cannot hold; correct it first");
            };
            check(person.FBirthday, !IsBirthYearUnknown(person), "birthday");
            if (person.FMarriageCongrat)
                check(person.FMarriageDate, !IsMarriageYearUnknown(person), "wedding date");
        }

    if (options.people) {
        // The people by key, once: a spouse is looked up for every married person.
        std::unordered_map<std::string, const TIdentity*> byKey;
        byKey.reserve(static_cast<size_t>(people.Count()));
        for (int i = 0; i < people.Count(); ++i)
            byKey.emplace(people.Get(i)->FName, people.Get(i));
        std::unordered_set<std::string> couplesDone;
        for (int i = 0; i < people.Count(); ++i) {
            const TIdentity& person = *people.Get(i);
            if (IsValidStoredDate(person.FBirthday)) {
                const CivilDate b = DecodeDate(person.FBirthday);
                // With year 0, the age text uses the year of the next birthday.
                AddBirthday(events, person, year != 0 ? year : nextYearOf(b.month, b.day), stamp);
                ++made.birthdays;
            }
            if (options.nameDays && AddNameDay(events, person, options, year, stamp))
                ++made.nameDays;
            // The anniversary is skipped when the person is not greeted on it, the date is
            // invalid, or it was already written as the spouse's couple event.
            if (person.FMarriageCongrat == 0 || !IsValidStoredDate(person.FMarriageDate)
                || couplesDone.count(person.FName))
                continue;
            // A couple greeted on the same day gets one event.
            const auto found = person.FSpouse.empty() ? byKey.end() : byKey.find(person.FSpouse);
            const TIdentity* spouse = found == byKey.end() ? nullptr : found->second;
            // The spouse joins only when the link is mutual: the spouse is greeted on the wedding,
            // names this person back, and the date falls on the same calendar day. Otherwise the
            // person gets an event alone. Either spouse reached first writes the couple event and
            // marks the other as done.
            if (spouse && !(spouse->FMarriageCongrat != 0 && spouse->FSpouse == person.FName
                            && std::floor(spouse->FMarriageDate) == std::floor(person.FMarriageDate)))
                spouse = nullptr;
            if (spouse)
                couplesDone.insert(spouse->FName);
            const CivilDate w = DecodeDate(person.FMarriageDate);
            AddAnniversary(events, person, spouse, year != 0 ? year : nextYearOf(w.month, w.day), stamp);
            ++made.anniversaries;
        }
    }
    if (options.holidays) {
        for (int i = 0; i < holidays.Count(); ++i) {
            const THoliday& holiday = *holidays.Get(i);
            if (holiday.IsHidden())
                continue;
            int on = year;
            // With year 0, a holiday goes into this year when its date this year is today or
            // later, else into next year; AddHoliday may still drop it if the rule has no date
            // then.
            if (on == 0) {
                const TDateTime date = RuleDate(holiday.FRule, thisYear);
                on = IsValidStoredDate(date) && date >= today ? thisYear : thisYear + 1;
            }
            if (AddHoliday(events, holiday, on, stamp))
                ++made.holidays;
        }
    }
    events.End("VCALENDAR");
    // counts is optional; null skips the report.
    if (counts)
        *counts = made;
    return result;
}

TCalendarExportCounts ExportCalendar(const TIdentityList& people, const THolidayList& holidays,
                                     const TCalendarExportOptions& options, const std::string& fileName)
{
    TCalendarExportCounts counts;
    const std::string text = BuildCalendar(people, holidays, options, &counts);
    // The text is built fully before writing, so an Error from BuildCalendar leaves the file
    // untouched.
    WriteFileAtomic(fileName, text);
    return counts;
}

} // namespace orlinda
