/*
 * Keeps each person's automatic-greeting setting for an occasion as an option of a TIdentity,
 * under the key "Auto" plus the occasion number, with a value "on;HH:MM;zone". AutoSettingOf and
 * SetAutoSetting read and write one such option, and AutoOccasionsOf scans all of a person's
 * options for the enabled occasions. AutoShareOf, SwitchAuto and RestoreAuto act on a group of
 * people, and SwitchAuto returns the prior settings that RestoreAuto writes back in the same
 * order.
 */
#include "model/AutoGreetingSettings.h"

#include "core/OptionsList.h"
#include "core/ValueEscaping.h"
#include "model/Identity.h"

#include <cstdio>

namespace orlinda {

namespace {
constexpr char kPrefix[] = "Auto";

bool ParseOccasion(const std::string& text, int32_t& occasion)
{
    // At most nine digits keep n within int32_t (999,999,999 < 2^31), so the sum cannot overflow.
    if (text.empty() || text.size() > 9)
        return false;
    int32_t n = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
        n = n * 10 + (c - '0');
    }
    occasion = n;
    return n > 0;
}

// A value without two ';' or with a refused clock text gives the default setting. Only a first
// field of exactly "1" turns it on, and the zone is everything after the second ';'.
TAutoSetting ParseSetting(const std::string& value)
{
    TAutoSetting s;
    const size_t a = value.find(';');
    if (a == std::string::npos)
        return s;
    const size_t b = value.find(';', a + 1);
    int minutes = 0;
    if (b == std::string::npos || !ParseClockText(value.substr(a + 1, b - a - 1), minutes))
        return s;
    s.on = value.substr(0, a) == "1";
    s.minutes = minutes;
    s.zone = value.substr(b + 1);
    return s;
}

} // namespace

std::string AutoSettingKey(int32_t occasion)
{
    return kPrefix + std::to_string(occasion);
}

std::string ClockText(int minutes)
{
    char text[8];
    // For example, 450 gives "07:30". The % 100 keeps the hours to two digits so the text fits the
    // buffer.
    std::snprintf(text, sizeof text, "%02d:%02d", (minutes / 60) % 100, minutes % 60);
    return text;
}

bool ParseClockText(const std::string& text, int& minutes)
{
    // Only the exact form "HH:MM" with hours 00–23 and minutes 00–59 is accepted; "23:59" gives
    // 1439.
    if (text.size() != 5 || text[2] != ':')
        return false;
    for (size_t i : {0u, 1u, 3u, 4u})
        if (text[i] < '0' || text[i] > '9')
            return false;
    const int h = (text[0] - '0') * 10 + (text[1] - '0');
    const int m = (text[3] - '0') * 10 + (text[4] - '0');
    if (h > 23 || m > 59)
        return false;
    minutes = h * 60 + m;
    return true;
}

TAutoSetting AutoSettingOf(const TIdentity& person, int32_t occasion)
{
    return ParseSetting(person.Option(AutoSettingKey(occasion).c_str()));
}

void SetAutoSetting(TIdentity& person, int32_t occasion, const TAutoSetting& setting)
{
    const std::string key = AutoSettingKey(occasion);
    // A setting equal to the default one is stored as an empty option value instead of being
    // written out.
    if (setting == TAutoSetting{}) {
        person.SetOption(key.c_str(), {});
        return;
    }
    person.SetOption(key.c_str(), std::string(setting.on ? "1" : "0") + ";" + ClockText(setting.minutes) + ";" + setting.zone);
}

std::vector<int32_t> AutoOccasionsOf(const TIdentity& person)
{
    std::vector<int32_t> occasions;
    if (person.FOptions.empty())
        return occasions;
    TOptionsList options;
    options.SetText(std::string(person.FOptions));
    for (int i = 0; i < options.Count(); ++i) {
        const std::string name = options.Name(i);
        int32_t occasion = 0;
        // A name must be "Auto" followed by a positive number. The value is unescaped here because
        // the list is read raw from FOptions.
        if (name.compare(0, sizeof kPrefix - 1, kPrefix) == 0 && ParseOccasion(name.substr(sizeof kPrefix - 1), occasion)
            && ParseSetting(UnescapeValue(options.Value(i))).on)
            occasions.push_back(occasion);
    }
    return occasions;
}

TAutoShare AutoShareOf(const std::vector<TIdentity*>& people, int32_t occasion)
{
    size_t on = 0;
    for (const TIdentity* person : people)
        if (AutoSettingOf(*person, occasion).on)
            ++on;
    // An empty group gives None, since on stays 0.
    return on == 0 ? TAutoShare::None : on == people.size() ? TAutoShare::All : TAutoShare::Some;
}

std::vector<TAutoSetting> SwitchAuto(const std::vector<TIdentity*>& people, int32_t occasion, bool on)
{
    std::vector<TAutoSetting> before;
    before.reserve(people.size());
    for (TIdentity* person : people) {
        TAutoSetting setting = AutoSettingOf(*person, occasion);
        // The settings as they were before the switch, in the order of people, for RestoreAuto.
        before.push_back(setting);
        setting.on = on;
        SetAutoSetting(*person, occasion, setting);
    }
    return before;
}

void RestoreAuto(const std::vector<TIdentity*>& people, int32_t occasion, const std::vector<TAutoSetting>& before)
{
    // Pairs are matched by index, and the loop stops at the shorter of the two lists.
    for (size_t i = 0; i < people.size() && i < before.size(); ++i)
        SetAutoSetting(*people[i], occasion, before[i]);
}

} // namespace orlinda
