#pragma once
// The text of an automatic greeting that the library picks when it goes (or the day
// before, to be seen): by the chooser's rules, from the delivered library and the user's
// own texts, for the person as they are (sex, form of address, relation, age), never one
// the person got before, the texts sent to anyone in the last twelve months last.
#include "greetings/GreetingLibrary.h"
#include "model/AutoSender.h"

#include <memory>
#include <vector>

namespace orlinda {

class THolidayList;
class TUsageHistory;

// own: the user's own texts (mygreetings.dat). The history is asked at every pick.
TAutoSender::TextPicker LibraryTextPicker(std::shared_ptr<const TGreetingLibrary> library,
                                          std::vector<TLibraryGreeting> own, const THolidayList& holidays,
                                          const TUsageHistory& history);

} // namespace orlinda
