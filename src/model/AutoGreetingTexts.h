#pragma once
// What the program says about its automatic greetings: the notice the day before, so that
// every text is seen before it goes, and the question when the user quits with greetings
// due soon.
#include "core/DateTime.h"
#include "model/AutoSchedule.h"

#include <string>
#include <vector>

namespace orlinda {

// "E-mail", "Вконтакте", "Одноклассники" for a greeting's channel.
std::u16string ChannelCaption(int32_t channel);

// The greetings that go tomorrow (the computer's day), planned: "Завтра Орлинда поздравит:
// Анна Смирнова (E-mail, 09:00), Борис (Вконтакте, 10:30)"; empty when none. The times are
// the computer's.
std::u16string DayBeforeNoticeText(const std::vector<TAutoGreetingItem>& items, TDateTime now);

// Before quitting: "Через 2 ч Орлинда должна отправить 3 поздравления. Если закрыть её, они
// уйдут при следующем запуске, если опоздание не превысит 6 ч." for the greetings planned
// within the next 12 hours (the hours to the first of them); empty when none.
std::u16string QuitQuestionText(const std::vector<TAutoGreetingItem>& items, TDateTime now, double lateHours);

} // namespace orlinda
