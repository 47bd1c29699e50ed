#include "ScheduleJson.h"

#include "core/OptionsList.h"
#include "core/Utf8.h"
#include "model/AutoGreetingSettings.h"
#include "model/Greeting.h"
#include "model/Paths.h"
#include "model/Settings.h"
#include "platform/Folders.h"

#include <stdexcept>

namespace orlinda::cli {

Json OccasionJson(int32_t occasion)
{
    if (occasion == 1)
        return "birthday";
    if (occasion == 2)
        return "wedding";
    return occasion;
}

bool ParseOccasion(const std::string& text, int32_t& occasion)
{
    if (text == "birthday" || text == "wedding") {
        occasion = text == "birthday" ? 1 : 2;
        return true;
    }
    if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    occasion = std::stoi(text);
    return occasion >= 3;
}

const char* ChannelName(int32_t channel)
{
    switch (channel) {
    case GreetingVkontakteMessage: return "vk";
    case GreetingVkontakteWall: return "vk-wall";
    case GreetingOdnoklassnikiMessage: return "ok";
    case GreetingOdnoklassnikiForum: return "ok-forum";
    default: return "email";
    }
}

std::string DayText(int64_t day)
{
    return FormatIsoDateTime(static_cast<TDateTime>(day)).substr(0, 10);
}

Json ShortJson(const TAutoGreetingItem& item)
{
    return Json{{"person", Utf8EncodeWide(item.name)}, {"occasion", OccasionJson(item.occasion)}, {"date", DayText(item.day)}};
}

Json ItemJson(const TAutoGreetingItem& item, const std::string& computerZone)
{
    Json j = ShortJson(item);
    j["time"] = ClockText(item.minutes);
    j["zone"] = item.zone.empty() || item.badZone ? computerZone : item.zone;
    j["channel"] = ChannelName(item.channel);
    j["text"] = item.text.empty() ? Json(nullptr) : Json(item.text);
    j["state"] = ScheduleStateName(item.state);
    if (!item.reason.empty())
        j["reason"] = item.reason;
    return j;
}

std::unique_ptr<TOptionsList> ReadProgramSettings()
{
    auto settings = std::make_unique<TOptionsList>();
    const std::string configFile = AppPaths().ConfigFile;
    if (IsExistingFile(configFile)) {
        try {
            settings->LoadFromFile(configFile);
        } catch (const std::exception& e) {
            throw std::runtime_error("cannot read " + configFile + ": " + e.what());
        }
    }
    FillSettingsDefaults(*settings);
    return settings;
}

} // namespace orlinda::cli
