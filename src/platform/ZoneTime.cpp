#include "platform/ZoneTime.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <mutex>
#include <optional>
#include <unistd.h>

namespace orlinda {

namespace {

std::mutex& ZoneLock()
{
    static std::mutex lock;
    return lock;
}

std::string ZoneFolder()
{
    const char* dir = std::getenv("TZDIR");
    std::string folder = dir && *dir ? dir : "/usr/share/zoneinfo";
    if (folder.back() != '/')
        folder += '/';
    return folder;
}

bool PlainZoneText(const std::string& name)
{
    if (name.empty() || name.size() > 100 || name.front() == '/' || name.find("..") != std::string::npos)
        return false;
    for (char c : name) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                        c == '+' || c == '-' || c == '/';
        if (!ok)
            return false;
    }
    return true;
}

} // namespace

bool IsZoneName(const std::string& name)
{
    if (!PlainZoneText(name))
        return false;
    std::ifstream in(ZoneFolder() + name, std::ios::binary);
    char magic[4] = {};
    return in.read(magic, 4) && std::string(magic, 4) == "TZif";
}

std::string ComputerZoneName()
{
    if (const char* tz = std::getenv("TZ"); tz && *tz) {
        std::string name = tz[0] == ':' ? tz + 1 : tz;
        if (IsZoneName(name))
            return name;
    }
    std::ifstream file("/etc/timezone");
    std::string line;
    if (file && std::getline(file, line) && IsZoneName(line))
        return line;
    char target[512];
    const ssize_t n = readlink("/etc/localtime", target, sizeof target - 1);
    if (n > 0) {
        const std::string link(target, static_cast<size_t>(n));
        const std::string mark = "zoneinfo/";
        if (const size_t at = link.rfind(mark); at != std::string::npos) {
            const std::string name = link.substr(at + mark.size());
            if (IsZoneName(name))
                return name;
        }
    }
    return "UTC";
}

struct TZoneScope::Saved {
    std::unique_lock<std::mutex> lock{ZoneLock()};
    std::optional<std::string> tz;  // TZ before; none when it was not set
    bool switched = false;
};

TZoneScope::TZoneScope(const std::string& zone) : saved_(std::make_unique<Saved>())
{
    if (zone.empty()) {
        ok_ = true;
        tzset();
        return;
    }
    if (!IsZoneName(zone))
        return;
    if (const char* tz = std::getenv("TZ"))
        saved_->tz = tz;
    if (setenv("TZ", (":" + zone).c_str(), 1) != 0)
        return;
    saved_->switched = true;
    tzset();
    ok_ = true;
}

TZoneScope::~TZoneScope()
{
    if (saved_->switched) {
        if (saved_->tz)
            setenv("TZ", saved_->tz->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
}

int64_t TZoneScope::ToUtc(const TWallClock& wall) const
{
    // mktime with the summer-time flag left open: a skipped time comes out moved on by the
    // gap; a time shown twice is tried as summer time first, which is the earlier moment.
    std::tm t{};
    t.tm_year = wall.year - 1900;
    t.tm_mon = wall.month - 1;
    t.tm_mday = wall.day;
    t.tm_hour = wall.hour;
    t.tm_min = wall.minute;
    t.tm_sec = wall.second;
    t.tm_isdst = 1;
    std::tm probe = t;
    const std::time_t asSummer = std::mktime(&probe);
    if (probe.tm_isdst > 0 && probe.tm_hour == wall.hour && probe.tm_min == wall.minute)
        return static_cast<int64_t>(asSummer);
    t.tm_isdst = -1;
    return static_cast<int64_t>(std::mktime(&t));
}

TWallClock TZoneScope::FromUtc(int64_t utc) const
{
    const std::time_t t = static_cast<std::time_t>(utc);
    std::tm local{};
    TWallClock wall;
    if (!localtime_r(&t, &local))
        return wall;
    wall.year = local.tm_year + 1900;
    wall.month = local.tm_mon + 1;
    wall.day = local.tm_mday;
    wall.hour = local.tm_hour;
    wall.minute = local.tm_min;
    wall.second = local.tm_sec;
    return wall;
}

} // namespace orlinda
