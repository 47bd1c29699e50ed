#include "model/SoundControls.h"

#include "model/Reminder.h"

#include <algorithm>

namespace orlinda {

TSoundControls TSoundControls::FromSetting(const std::string& setting)
{
    const TSoundSetting s = TSoundSetting::Parse(setting);
    TSoundControls c;
    c.enabled = s.enabled;
    c.endless = s.plays <= 0;
    c.count = c.endless ? 1 : std::min(s.plays, kMaxCount);
    c.interval = std::clamp(s.pause, 0, kMaxInterval);
    c.file = s.file;
    return c;
}

std::string TSoundControls::Text() const
{
    return std::string(enabled ? "1|" : "0|") + (endless ? std::string("0") : std::to_string(count)) + "|" +
           std::to_string(interval) + "|" + file;
}

} // namespace orlinda
