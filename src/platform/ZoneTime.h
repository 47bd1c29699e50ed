#pragma once
// Wall-clock times of named time zones ("Europe/Kyiv") through the system's zone data:
// the C library with TZ set to the zone for the length of a conversion. An empty zone
// name stands for the computer's own zone (the process's, TZ untouched).
//
// The switch of TZ is process-wide: conversions hold one lock and put TZ back before they
// return; convert many times at once with one TZoneScope. A scope holds the lock for its
// life: never open a second one while one is open on the same thread.
#include <cstdint>
#include <memory>
#include <string>

namespace orlinda {

struct TWallClock {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
};

// Whether the system's zone data has a zone of that name: letters, digits and "_+-/",
// no "..", and a TZif file of that name in TZDIR or /usr/share/zoneinfo.
bool IsZoneName(const std::string& name);

// The computer's zone: TZ (a zone name), else /etc/timezone, else the zone the link
// /etc/localtime names; "UTC" when none of them tells.
std::string ComputerZoneName();

class TZoneScope {
public:
    // False from Ok() when the name is not a zone of the system's data.
    explicit TZoneScope(const std::string& zone);
    ~TZoneScope();
    TZoneScope(const TZoneScope&) = delete;
    TZoneScope& operator=(const TZoneScope&) = delete;

    bool Ok() const { return ok_; }
    // Seconds since 1970 UTC of a wall-clock time of the zone. A time that a move to
    // summer time skips is taken as the same distance after the move; of a time that the
    // move back shows twice, the first.
    int64_t ToUtc(const TWallClock& wall) const;
    TWallClock FromUtc(int64_t utc) const;

private:
    struct Saved;
    std::unique_ptr<Saved> saved_;
    bool ok_ = false;
};

} // namespace orlinda
