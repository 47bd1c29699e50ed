#pragma once
// The schedule of automatic greetings: every person × occasion switched on, for each
// year whose day falls in the range asked for, with the moment it is due. The time of day
// is the recipient's wall-clock time in the recipient's zone (the system's zone data), so
// a change of summer time moves nothing; the computer's moment follows from it. A
// 29 February birthday comes on 28 February in a common year, as everywhere else.
//
// A greeting due now goes while it is late by less than the window and its day has not
// ended in the recipient's zone; a later one is "late" and is not sent.
#include "core/DateTime.h"
#include "model/ScheduleStore.h"

#include <cstdint>
#include <string>
#include <vector>

namespace orlinda {

class TIdentity;
class TIdentityList;
class THolidayList;

struct TScheduleOptions {
    TDateTime now = 0;          // the computer's local time
    int days = 60;              // the range: from now to now + days
    double lateHours = 6;       // the late window
    double pastDays = 2;        // greetings due this long before now are listed too
    std::string computerZone;   // the computer's zone; empty: the process's own
};

struct TAutoGreetingItem {
    std::string person;         // the person's record key
    std::u16string name;        // the person's display name now
    int32_t occasion = 0;       // 1 birthday, 2 wedding anniversary, else the holiday's number
    int32_t year = 0;
    int64_t day = 0;            // the occasion's day in the recipient's zone (day number)
    int minutes = 0;            // the time of day in the recipient's zone
    std::string zone;           // the recipient's zone as set; empty: the computer's
    TDateTime due = 0;          // the computer's local moment it is due
    TDateTime dayEnd = 0;       // the end of the occasion's day in the recipient's zone, local
    int32_t channel = 0;        // TGreetingType of the person's channel
    TScheduleState state = TScheduleState::Planned; // stored, or Late when missed
    int32_t wish = 0;
    std::string text;           // UTF-8; empty: the library picks it
    std::string reason;
    bool stored = false;        // the state comes from the store
    bool badZone = false;       // the zone set is not in the system's data (the computer's used)

    // Due now and allowed to go: planned (or failed before anything went) and within the window.
    bool sendNow = false;

    TScheduleEntry Entry() const;
};

// The greetings of people × occasions switched on whose due moment lies between
// now - pastDays and now + days, sorted by that moment.
std::vector<TAutoGreetingItem> BuildAutoSchedule(const TIdentityList& people, const THolidayList& holidays,
                                                 const TScheduleStore& store, const TScheduleOptions& options);

// The occasion's day of the person in the year; 0 when it has none (no date, a rule that
// gives no day that year).
TDateTime AutoOccasionDate(const TIdentity& person, const THolidayList& holidays, int32_t occasion, int year);

} // namespace orlinda
