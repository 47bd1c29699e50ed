#pragma once
// The program's occasions as an iCalendar file (RFC 5545) that any calendar can read:
// birthdays and wedding anniversaries as yearly all-day events with a reminder the day
// before, name days and the holidays of one year as all-day events (holidays with their
// categories and countries).
// Every event has a UID that stays the same from one export to the next, so importing the
// file again updates the events instead of doubling them.
#include "model/Holiday.h"
#include "model/Identity.h"
#include "model/NameDays.h"

#include <string>

namespace orlinda {

struct TCalendarExportOptions {
    bool people = true;    // birthdays and wedding anniversaries
    bool holidays = true;  // the calendar's holidays of `year` that are not hidden
    // The holidays' year and the year ages are given for; 0: the twelve months from today
    // (each holiday on its next date, each age the one reached on the next birthday).
    int year = 0;
    // With people: the name days of those greeted on them, each on its date of the year
    // (a moveable day has no yearly rule). Null: none.
    const TNameDayCalendar* nameDays = nullptr;
    bool nameDaysForAll = false; // the setting NameDaysForAll
};

// The last year an exported calendar holds.
inline constexpr int kLastCalendarYear = 3000;

struct TCalendarExportCounts {
    int birthdays = 0;
    int anniversaries = 0;
    int holidays = 0;
    int nameDays = 0;
    int Events() const { return birthdays + anniversaries + holidays + nameDays; }
};

// The calendar text (UTF-8, CR LF line ends, long lines folded). Raises Error naming the
// person when a date lies after kLastCalendarYear (and for such an options.year).
std::string BuildCalendar(const TIdentityList& people, const THolidayList& holidays,
                          const TCalendarExportOptions& options, TCalendarExportCounts* counts = nullptr);

// Writes the calendar to the file atomically (a failed write leaves the old file as it
// was); raises Error when the file cannot be written.
TCalendarExportCounts ExportCalendar(const TIdentityList& people, const THolidayList& holidays,
                                     const TCalendarExportOptions& options, const std::string& fileName);

} // namespace orlinda
