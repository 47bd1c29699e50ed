/*
 * Builds the automatic-greeting schedule in three passes. The first pass collects every person ×
 * switched-on occasion × nearby year whose day is near the range, grouping item indexes by the
 * recipient's zone. The second pass converts each item's wall-clock time and day end to UTC, one
 * zone scope at a time, and then converts UTC to the computer's local moment; the parallel
 * dueUtc/endUtc vectors are filled in between. TDayOffsets caches each zone's offset at the start
 * of each day, so only days with a change ask the zone data for every time. The last pass keeps
 * the items inside the range, merges stored states, decides sendNow or Late, and sorts by due.
 */
#include "model/AutoSchedule.h"

#include "model/AutoGreetingSettings.h"
#include "model/DateRules.h"
#include "model/Holiday.h"
#include "model/Identity.h"
#include "platform/ZoneTime.h"

#include <algorithm>
#include <cmath>
#include <climits>
#include <functional>
#include <map>
#include <unordered_map>

namespace orlinda {

namespace {

TWallClock WallOf(TDateTime moment)
{
    const CivilDate d = DecodeDate(moment);
    const CivilTime t = DecodeTime(moment);
    return {d.year, d.month, d.day, t.hour, t.minute, t.second};
}

// A TDateTime counts days since 30 December 1899 plus the fraction of a day.
TDateTime MomentOf(const TWallClock& w)
{
    return static_cast<TDateTime>(DayNumber(w.year, w.month, w.day) - DayNumber(1899, 12, 30)) +
           (w.hour * 3600 + w.minute * 60 + w.second) / 86400.0;
}

// A marker for a day whose offset changes. No real offset can be INT64_MIN.
constexpr int64_t kChanging = INT64_MIN;
constexpr int64_t kUnixDay = 25569;  // 1 January 1970 as a day number

// Seconds since 1970 of a wall-clock time read as if it were UTC.
int64_t WallSeconds(int64_t day, int minutes)
{
    // For example, day 25570 with minutes 540 gives 86400 + 32400 = 118800.
    return (day - kUnixDay) * 86400 + minutes * 60;
}

int64_t WallSecondsOf(const TWallClock& w)
{
    return (DayNumber(w.year, w.month, w.day) - DayNumber(1970, 1, 1)) * 86400 + w.hour * 3600 + w.minute * 60 +
           w.second;
}

TDateTime MomentOfSeconds(int64_t wallSeconds)
{
    return static_cast<TDateTime>(kUnixDay) + static_cast<double>(wallSeconds) / 86400.0;
}

// A zone's offsets from UTC at the starts of days, asked of the zone data as seldom as
// possible: a stretch of kStretch days whose two ends have one offset is taken to have it
// throughout (no zone changes its offset and back within that many days).
class TDayOffsets {
public:
    static constexpr int64_t kStretch = 16;

    explicit TDayOffsets(std::function<int64_t(int64_t day)> offsetAt) : offsetAt_(std::move(offsetAt)) {}

    // The offset in force the whole day, or kChanging when it changes during the day.
    int64_t Steady(int64_t day)
    {
        // Floor division to the stretch's first day, also for negative days. Day 17 gives 16, and
        // day -1 gives -16.
        const int64_t first = day >= 0 ? day / kStretch * kStretch : -((-day + kStretch - 1) / kStretch) * kStretch;
        // Equal offsets at both ends of the stretch mean the whole stretch is steady. Otherwise
        // only this day's start and the next day's start are compared.
        if (At(first) == At(first + kStretch))
            return At(first);
        return At(day) == At(day + 1) ? At(day) : kChanging;
    }

private:
    int64_t At(int64_t day)
    {
        // Each day asks offsetAt_ at most once. The placeholder 0 is replaced only when the key
        // was new.
        auto [at, added] = cache_.try_emplace(day, 0);
        if (added)
            at->second = offsetAt_(day);
        return at->second;
    }

    std::function<int64_t(int64_t)> offsetAt_;
    std::unordered_map<int64_t, int64_t> cache_;
};

TWallClock WallOfDay(int64_t day, int minutes)
{
    TWallClock w = WallOf(static_cast<TDateTime>(day));
    w.hour = minutes / 60;
    w.minute = minutes % 60;
    return w;
}

} // namespace

TScheduleEntry TAutoGreetingItem::Entry() const
{
    TScheduleEntry e;
    e.person = person;
    e.occasion = occasion;
    e.year = year;
    e.state = state;
    e.wish = wish;
    e.text = text;
    e.reason = reason;
    return e;
}

TDateTime AutoOccasionDate(const TIdentity& person, const THolidayList& holidays, int32_t occasion, int year)
{
    if (occasion == 1 || occasion == 2) {
        // A date of 0 means the person has none set. The stored year is replaced by the year asked
        // for.
        const TDateTime date = occasion == 1 ? person.FBirthday : person.FMarriageDate;
        if (date == 0)
            return 0;
        const CivilDate d = DecodeDate(date);
        return ClampedDate(year, d.month, d.day);
    }
    // A holiday is found by its occasion number written as its name.
    const THoliday* holiday = holidays.FindByName(std::to_string(occasion));
    if (!holiday)
        return 0;
    const TDateTime day = RuleDate(holiday->FRule, year);
    return day > 0 ? DateOf(day) : 0;
}

std::vector<TAutoGreetingItem> BuildAutoSchedule(const TIdentityList& people, const THolidayList& holidays,
                                                 const TScheduleStore& store, const TScheduleOptions& options)
{
    std::vector<TAutoGreetingItem> items;
    const int64_t today = static_cast<int64_t>(std::floor(options.now));
    // The recipient's day can be a day off the computer's either way.
    const int64_t firstDay = today - static_cast<int64_t>(std::ceil(options.pastDays)) - 1;
    const int64_t lastDay = today + options.days + 1;
    const int thisYear = YearOf(options.now);

    std::map<std::string, std::vector<size_t>> byZone;
    for (int p = 0; p < people.Count(); ++p) {
        const TIdentity* person = people.Get(p);
        const std::vector<int32_t> occasions = AutoOccasionsOf(*person);
        for (int32_t occasion : occasions) {
            const TAutoSetting setting = AutoSettingOf(*person, occasion);
            // Last year is included for a range reaching back over New Year. With days 60 the last
            // year is thisYear + 1; with days 400 it is thisYear + 2.
            for (int year = thisYear - 1; year <= thisYear + 1 + options.days / 365; ++year) {
                const TDateTime date = AutoOccasionDate(*person, holidays, occasion, year);
                if (date <= 0)
                    continue;
                const int64_t day = static_cast<int64_t>(date);
                if (day < firstDay || day > lastDay)
                    continue;
                TAutoGreetingItem item;
                item.person = person->FName;
                item.name = person->FDisplayName;
                item.occasion = occasion;
                item.year = year;
                item.day = day;
                item.minutes = setting.minutes;
                item.zone = setting.zone;
                item.channel = person->CongratType();
                // The index is taken before push_back, so it is the item's own position.
                byZone[setting.zone].push_back(items.size());
                items.push_back(std::move(item));
            }
        }
    }

    // The recipient's wall clock to UTC, one zone at a time; then UTC to the computer's.
    std::vector<int64_t> dueUtc(items.size()), endUtc(items.size());
    for (const auto& [zone, indexes] : byZone) {
        // An empty zone, and a name the system does not know, both use the computer's zone. Only
        // the unknown name marks its items badZone.
        std::string used = zone.empty() ? options.computerZone : zone;
        bool bad = false;
        if (!zone.empty() && !IsZoneName(zone)) {
            used = options.computerZone;
            bad = true;
        }
        TZoneScope scope(used);
        // A day without a change of the zone's offset converts by its offset; only the
        // day of a change asks the zone data for each time.
        TDayOffsets offsets([&](int64_t day) { return WallSeconds(day, 0) - scope.ToUtc(WallOfDay(day, 0)); });
        auto toUtc = [&](int64_t day, int minutes) {
            const int64_t offset = offsets.Steady(day);
            // On a steady day, UTC = wall - offset. For example, 09:00 in UTC+3 gives 06:00 UTC.
            return offset != kChanging ? WallSeconds(day, minutes) - offset : scope.ToUtc(WallOfDay(day, minutes));
        };
        for (size_t i : indexes) {
            items[i].badZone = bad;
            dueUtc[i] = toUtc(items[i].day, items[i].minutes);
            // The end of the day is the next day's midnight in the recipient's zone.
            endUtc[i] = toUtc(items[i].day + 1, 0);
        }
    }
    {
        TZoneScope computer(options.computerZone);
        // For the computer, days are UTC days: the local wall seconds at UTC midnight minus the
        // UTC seconds.
        TDayOffsets offsets([&](int64_t day) { return WallSecondsOf(computer.FromUtc(day * 86400)) - day * 86400; });
        auto toLocal = [&](int64_t utc) {
            // Floor division of seconds into a UTC day number, also before 1970.
            const int64_t day = utc >= 0 ? utc / 86400 : -((-utc + 86399) / 86400);
            const int64_t offset = offsets.Steady(day);
            return offset != kChanging ? MomentOfSeconds(utc + offset) : MomentOf(computer.FromUtc(utc));
        };
        for (size_t i = 0; i < items.size(); ++i) {
            items[i].due = toLocal(dueUtc[i]);
            items[i].dayEnd = toLocal(endUtc[i]);
        }
    }

    std::vector<TAutoGreetingItem> shown;
    shown.reserve(items.size());
    const double window = options.lateHours / 24.0;
    for (TAutoGreetingItem& item : items) {
        // The range is checked only now, because it is in the computer's time.
        if (item.due < options.now - options.pastDays || item.due > options.now + options.days)
            continue;
        if (const TScheduleEntry* e = store.Find(item.person, item.occasion, item.year)) {
            item.state = e->state;
            item.wish = e->wish;
            item.text = e->text;
            item.reason = e->reason;
            item.stored = true;
        }
        const bool waiting = item.state == TScheduleState::Planned || item.state == TScheduleState::Failed;
        // A waiting greeting that is already due goes only while it is late by less than the
        // window and the recipient's day has not ended. For example, lateHours 6 gives a window of
        // 0.25 day, so a greeting due 08:00 still goes at 13:00 but not at 14:30. Past that,
        // Planned becomes Late, while Failed stays Failed without sendNow.
        if (waiting && item.due <= options.now) {
            const bool inWindow = options.now - item.due < window && options.now < item.dayEnd;
            if (inWindow)
                item.sendNow = true;
            else if (item.state == TScheduleState::Planned)
                item.state = TScheduleState::Late;
        }
        shown.push_back(std::move(item));
    }
    // Stable, so equal moments keep the order of people, occasions and years.
    std::stable_sort(shown.begin(), shown.end(),
                     [](const TAutoGreetingItem& a, const TAutoGreetingItem& b) { return a.due < b.due; });
    return shown;
}

} // namespace orlinda
