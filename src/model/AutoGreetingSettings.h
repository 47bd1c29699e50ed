#pragma once
// A person's automatic greetings: for the birthday (occasion 1), the wedding anniversary
// (2) or a holiday (its number), whether the greeting goes by itself, at which time of day
// and in which time zone (the recipient's wall-clock time). Kept in the person's option
// text, one key an occasion: "Auto<occasion>" = "<on 0|1>;<HH:MM>;<zone>", so users.dat
// keeps its byte format and older copies carry the key unchanged.
#include <cstdint>
#include <string>
#include <vector>

namespace orlinda {

class TIdentity;

inline constexpr int kDefaultAutoMinutes = 9 * 60; // 09:00

struct TAutoSetting {
    bool on = false;
    int minutes = kDefaultAutoMinutes; // the time of day, minutes after midnight
    std::string zone;                  // the recipient's zone; empty: the computer's
    bool operator==(const TAutoSetting&) const = default;
};

// The option key of an occasion: "Auto1", "Auto2", "Auto57".
std::string AutoSettingKey(int32_t occasion);

// The setting of the occasion; a missing or damaged value reads as off at 09:00.
TAutoSetting AutoSettingOf(const TIdentity& person, int32_t occasion);
// Writes it into the person's options; a setting that is off with the default time and
// zone removes the key.
void SetAutoSetting(TIdentity& person, int32_t occasion, const TAutoSetting& setting);
// The occasions the person has switched on, in the order of their keys.
std::vector<int32_t> AutoOccasionsOf(const TIdentity& person);

// Whether the occasion's greeting goes by itself for each of several people (a holiday's).
enum class TAutoShare { None, Some, All };
TAutoShare AutoShareOf(const std::vector<TIdentity*>& people, int32_t occasion);
// Switches it on or off for each of them, keeping each one's time and zone; returns the
// settings before, in the same order, for RestoreAuto when they could not be saved.
std::vector<TAutoSetting> SwitchAuto(const std::vector<TIdentity*>& people, int32_t occasion, bool on);
void RestoreAuto(const std::vector<TIdentity*>& people, int32_t occasion, const std::vector<TAutoSetting>& before);

// "HH:MM" of minutes after midnight, and back (false for anything else).
std::string ClockText(int minutes);
bool ParseClockText(const std::string& text, int& minutes);

} // namespace orlinda
