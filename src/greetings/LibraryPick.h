#pragma once
// The order in which texts of this machine (the library's and the user's own) are offered,
// shared by the greeting chooser and the automatic greetings: the user's own texts first,
// then the more particular ones (a relation, an age, a sex), each group shuffled; texts
// sent to anyone in the last twelve months go last, the longest ago first.
#include "greetings/GreetingLibrary.h"

#include <cstdint>
#include <map>
#include <vector>

namespace orlinda {

class TUsageHistory;

std::vector<const TLibraryGreeting*> OrderLocalTexts(const std::vector<const TLibraryGreeting*>& texts,
                                                     const std::map<int32_t, double>& lastSent, double today,
                                                     uint32_t seed);

// Who the text is for, as the chooser reads a person.
struct TTextRecipient {
    int32_t holidayUID = 0;
    int32_t sex = 0;    // 1 a man, 2 a woman
    int32_t style = 0;  // 1 "Ты", 2 "Вы"
    int32_t target = 0;
    int32_t age = 0;    // 0 not known
    int32_t crc = 0;    // the identity number
};

// The first text, in the chooser's order, that suits the recipient and that the person
// never got; null when none does.
const TLibraryGreeting* PickLocalText(const std::vector<const TLibraryGreeting*>& texts, const TUsageHistory& history,
                                      const TTextRecipient& recipient, double today, uint32_t seed);

} // namespace orlinda
