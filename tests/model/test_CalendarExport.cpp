// The calendar export, read back with libical: events, dates, recurrence, alarms and UIDs.
#include "model/CalendarExport.h"

#include "ProjectFixture.h"
#include "core/Error.h"
#include "model/BirthYear.h"
#include "model/NameDaySource.h"
#include "model/PersonNameDay.h"
#include "support/TempDir.h"

#include "core/Clock.h"
#include "core/TimeZone.h"
#include <ctime>
#include <gtest/gtest.h>
#include <libical/ical.h>

#include <map>
#include <string>

using namespace orlinda;
using namespace orlinda::test;

namespace {

struct Event {
    std::string summary, description, rrule, start, end, trigger;
    std::vector<std::string> categories;
};

// Events by UID, as libical reads the text.
std::map<std::string, Event> ReadBack(const std::string& text)
{
    std::map<std::string, Event> events;
    icalcomponent* calendar = icalparser_parse_string(text.c_str());
    EXPECT_NE(calendar, nullptr);
    if (!calendar)
        return events;
    EXPECT_EQ(icalcomponent_isa(calendar), ICAL_VCALENDAR_COMPONENT);
    for (icalcomponent* c = icalcomponent_get_first_component(calendar, ICAL_VEVENT_COMPONENT); c;
         c = icalcomponent_get_next_component(calendar, ICAL_VEVENT_COMPONENT)) {
        Event e;
        e.summary = icalcomponent_get_summary(c) ? icalcomponent_get_summary(c) : "";
        e.description = icalcomponent_get_description(c) ? icalcomponent_get_description(c) : "";
        icaltimetype start = icalcomponent_get_dtstart(c), end = icalcomponent_get_dtend(c);
        EXPECT_TRUE(start.is_date);
        e.start = icaltime_as_ical_string(start);
        e.end = icaltime_as_ical_string(end);
        if (icalproperty* r = icalcomponent_get_first_property(c, ICAL_RRULE_PROPERTY)) {
            icalrecurrencetype rule = icalproperty_get_rrule(r);
            e.rrule = icalrecurrencetype_as_string(&rule);
        }
        for (icalproperty* p = icalcomponent_get_first_property(c, ICAL_CATEGORIES_PROPERTY); p;
             p = icalcomponent_get_next_property(c, ICAL_CATEGORIES_PROPERTY))
            e.categories.push_back(icalproperty_get_categories(p));
        if (icalcomponent* alarm = icalcomponent_get_first_component(c, ICAL_VALARM_COMPONENT)) {
            icaltriggertype t = icalproperty_get_trigger(icalcomponent_get_first_property(alarm, ICAL_TRIGGER_PROPERTY));
            e.trigger = icaldurationtype_as_ical_string(t.duration);
        }
        events[icalcomponent_get_uid(c)] = e;
    }
    icalcomponent_free(calendar);
    return events;
}

class CalendarExport : public ProjectTest {
protected:
    void SetUp() override
    {
        ProjectTest::SetUp();
        auto anna = Person("KA", u"Анна", At(1985, 3, 14));
        auto boris = Person("KB", u"Борис", At(1983, 2, 28));
        anna->FMarriageDate = boris->FMarriageDate = At(2010, 6, 12);
        anna->FMarriageCongrat = boris->FMarriageCongrat = 1;
        anna->FSpouse = "KB";
        boris->FSpouse = "KA";
        auto vera = Person("KV", u"Вера", At(BirthYear::StoredYear, 2, 29));
        SetBirthYearUnknown(*vera, true);
        auto gleb = Person("KG", u"Глеб");
        gleb->FMarriageDate = At(2001, 1, 1);  // not greeted on it
        people_.Add(std::move(anna));
        people_.Add(std::move(boris));
        people_.Add(std::move(vera));
        people_.Add(std::move(gleb));
        auto day = Holiday(3, u"Международный женский день", "8.3");
        day->FCountries = "Russian,ukrainian";
        holidays_.Add(std::move(day));
        holidays_.Add(Holiday(4, u"Троица", "Easter+49"));
        holidays_.Add(Holiday(7, u"Високосный", "29.2"));  // no date in common years
        holidays_.Add(Holiday(5, u"Скрытый", "1.5", 1));
        holidays_.Add(Holiday(6, u"День программиста", "255"));
    }
    TIdentityList people_;
    THolidayList holidays_;
};

} // namespace

TEST_F(CalendarExport, BirthdaysAnniversariesAndHolidaysReadBack)
{
    TCalendarExportOptions options;
    options.year = 2026;
    TCalendarExportCounts counts;
    const std::string text = BuildCalendar(people_, holidays_, options, &counts);
    EXPECT_EQ(counts.birthdays, 3);
    EXPECT_EQ(counts.anniversaries, 1) << "one event for the couple";
    EXPECT_EQ(counts.holidays, 3);
    auto events = ReadBack(text);
    ASSERT_EQ(events.size(), 7u) << text;

    const Event& anna = events.at("birthday-KA@orlinda.tarvell");
    EXPECT_EQ(anna.summary, "День рождения: Анна");
    EXPECT_EQ(anna.start, "19850314");
    EXPECT_EQ(anna.end, "19850315");
    EXPECT_EQ(anna.rrule, "FREQ=YEARLY");
    EXPECT_EQ(anna.trigger, "-P1D");
    EXPECT_NE(anna.description.find("исполняется 41 год"), std::string::npos) << anna.description;

    // Without the year: no age, and the event starts in the export's year; 29 February
    // falls on the last day of February in common years.
    const Event& vera = events.at("birthday-KV@orlinda.tarvell");
    EXPECT_EQ(vera.start, "20260228");
    EXPECT_EQ(vera.rrule, "FREQ=YEARLY;BYMONTHDAY=-1;BYMONTH=2");
    EXPECT_EQ(vera.description, "Дата рождения: 29.02");

    const Event& wedding = events.at("wedding-KA-KB@orlinda.tarvell");
    EXPECT_EQ(wedding.summary, "Годовщина свадьбы: Анна и Борис");
    EXPECT_EQ(wedding.start, "20100612");
    EXPECT_NE(wedding.description.find("16 лет"), std::string::npos);
    EXPECT_EQ(wedding.trigger, "-P1D");

    const Event& womensDay = events.at("holiday-3-2026@orlinda.tarvell");
    EXPECT_EQ(womensDay.start, "20260308");
    EXPECT_EQ(womensDay.end, "20260309");
    EXPECT_TRUE(womensDay.rrule.empty());
    EXPECT_EQ(womensDay.categories, (std::vector<std::string>{"Государственные", "Россия", "Украина"}));
    EXPECT_EQ(events.at("holiday-6-2026@orlinda.tarvell").start, "20260913");
    EXPECT_EQ(events.at("holiday-4-2026@orlinda.tarvell").start, "20260531");
    EXPECT_EQ(events.count("holiday-7-2026@orlinda.tarvell"), 0u);
    EXPECT_EQ(events.count("holiday-5-2026@orlinda.tarvell"), 0u);
}

TEST_F(CalendarExport, ChoicesYearsAndStableUids)
{
    TCalendarExportOptions people;
    people.holidays = false;
    people.year = 2026;
    EXPECT_EQ(ReadBack(BuildCalendar(people_, holidays_, people)).size(), 4u);

    TCalendarExportOptions only;
    only.people = false;
    only.year = 2016;  // a leap year: Trinity on 19 June, 29 February there
    auto events = ReadBack(BuildCalendar(people_, holidays_, only));
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(events.at("holiday-7-2016@orlinda.tarvell").start, "20160229");
    EXPECT_EQ(events.at("holiday-4-2016@orlinda.tarvell").start, "20160619");

    // The same data gives the same UIDs: a calendar updates its events on a second import.
    TCalendarExportOptions all;
    all.year = 2026;
    auto first = ReadBack(BuildCalendar(people_, holidays_, all));
    auto second = ReadBack(BuildCalendar(people_, holidays_, all));
    ASSERT_EQ(first.size(), second.size());
    for (auto a = first.begin(), b = second.begin(); a != first.end(); ++a, ++b)
        EXPECT_EQ(a->first, b->first);
}

TEST_F(CalendarExport, TheCoupleKeepsItsUidAndTheStampComesFromTheClock)
{
    TCalendarExportOptions options;
    options.holidays = false;
    options.year = 2026;
    TFixedClock clock(EncodeDateTime(2026, 12, 13, 12, 0, 0));
    SetClock(&clock);
    const std::string text = BuildCalendar(people_, holidays_, options);
    SetClock(nullptr);
    // One event for the couple, whoever comes first in the list.
    EXPECT_EQ(ReadBack(text).count("wedding-KA-KB@orlinda.tarvell"), 1u);
    // The stamp is the program's clock as UTC, not the system's.
    const int64_t utc = DateTimeToUnixUtc(EncodeDateTime(2026, 12, 13, 12, 0, 0));
    char expected[32];
    const time_t t = static_cast<time_t>(utc);
    std::strftime(expected, sizeof expected, "DTSTAMP:%Y%m%dT%H%M%SZ", std::gmtime(&t));
    EXPECT_NE(text.find(expected), std::string::npos) << text.substr(0, 600);

    // The same couple entered the other way round: the same UID.
    TIdentityList swapped;
    for (const char* key : {"KB", "KA"}) {
        auto copy = std::make_unique<TIdentity>();
        copy->Assign(people_.FindByName(key));
        swapped.Add(std::move(copy));
    }
    EXPECT_EQ(ReadBack(BuildCalendar(swapped, holidays_, options)).count("wedding-KA-KB@orlinda.tarvell"), 1u);
}

TEST_F(CalendarExport, DatesAfterTheYear3000AreRefusedNotWrittenAsZeros)
{
    TCalendarExportOptions options;
    options.year = 3001;
    EXPECT_THROW(BuildCalendar(people_, holidays_, options), Error);
    options.year = 2026;
    people_.FindByName("KA")->FBirthday = At(9999, 12, 31);
    try {
        BuildCalendar(people_, holidays_, options);
        ADD_FAILURE() << "a birthday in 9999 was written";
    } catch (const Error& e) {
        EXPECT_NE(std::string(e.what()).find("Анна"), std::string::npos) << e.what();
    }
}

TEST_F(CalendarExport, TheFileIsWrittenWholeOrNotAtAll)
{
    TCalendarExportOptions options;
    options.year = 2026;
    const std::string file = dir_.File("occasions.ics");
    WriteFile(file, "old");
    TCalendarExportCounts counts = ExportCalendar(people_, holidays_, options, file);
    EXPECT_EQ(counts.Events(), 7);
    const std::string text = ReadFile(file);
    EXPECT_EQ(text.rfind("BEGIN:VCALENDAR\r\n", 0), 0u);
    EXPECT_EQ(ReadBack(text).size(), 7u);
    EXPECT_THROW(ExportCalendar(people_, holidays_, options, dir_.File("no/such/folder/x.ics")), std::exception);
}

TEST_F(CalendarExport, NameDaysOfThePeopleGreetedOnThem)
{
    TNameDayCalendar calendar;
    std::vector<std::string> errors;
    calendar.Assign(ParseNameDaySource("@Анна f Ганна\n09.09 прав. Иоакима и Анны\n"
                                       "@Борис m\n24.07 блгв. кн. Бориса\n",
                                       "t.txt", errors));
    ASSERT_TRUE(errors.empty());
    people_.Get(0)->SetOption(IdentityOptions::NameDay, NameDayOption::Computed); // Анна
    people_.Get(0)->FSex = SexFemale;
    TCalendarExportOptions options;
    options.year = 2026;
    options.holidays = false;
    options.nameDays = &calendar;
    TCalendarExportCounts counts;
    auto events = ReadBack(BuildCalendar(people_, holidays_, options, &counts));
    EXPECT_EQ(counts.nameDays, 1) << "Борис has no choice and the setting is off";
    const Event& anna = events.at("nameday-KA-2026@orlinda.tarvell");
    EXPECT_EQ(anna.summary, "Именины: Анна");
    EXPECT_EQ(anna.start, "20260922");
    EXPECT_EQ(anna.description, "День памяти: прав. Иоакима и Анны");
    EXPECT_EQ(anna.trigger, "-P1D");

    options.nameDaysForAll = true;
    events = ReadBack(BuildCalendar(people_, holidays_, options, &counts));
    EXPECT_EQ(counts.nameDays, 2);
    EXPECT_EQ(events.at("nameday-KB-2026@orlinda.tarvell").start, "20260806");
}
