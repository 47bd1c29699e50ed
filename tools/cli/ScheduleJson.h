#pragma once
// Automatic greetings as the schedule and send-due commands print them.
#include "FileKinds.h"

#include "model/AutoSchedule.h"

#include <memory>
#include <string>

namespace orlinda {
class TOptionsList;
}

namespace orlinda::cli {

// "birthday", "wedding", or the holiday's number.
Json OccasionJson(int32_t occasion);
// Back from the command line: "birthday", "wedding" or a number; false for anything else.
bool ParseOccasion(const std::string& text, int32_t& occasion);
// "email", "vk", "vk-wall", "ok", "ok-forum".
const char* ChannelName(int32_t channel);
// YYYY-MM-DD of a day number.
std::string DayText(int64_t day);
// {"person", "occasion", "date"}.
Json ShortJson(const TAutoGreetingItem& item);
// The whole line of "schedule list".
Json ItemJson(const TAutoGreetingItem& item, const std::string& computerZone);

// The program's settings of the data folder (Orlinda.ini), never written back.
std::unique_ptr<TOptionsList> ReadProgramSettings();

} // namespace orlinda::cli
