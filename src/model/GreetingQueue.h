#pragma once
// What the send queue tells about greetings that did not go out: a greeting that failed
// stays queued with its reason until it is sent again or the user lets it go, and the
// chooser and the holiday list show it as "не отправлено: <reason>".
#include "model/Greeting.h"

#include <functional>
#include <string>

namespace orlinda {

class THoliminder;

namespace QueueText {
// A greeting that was being sent when the program stopped: nobody knows whether it arrived.
inline constexpr char16_t Interrupted[] =
    u"отправка прервалась при закрытии программы, проверьте, дошло ли поздравление";
inline constexpr char16_t NotSent[] = u"не отправлено: ";
// The message went to the server and its answer was lost.
inline constexpr char16_t Unconfirmed[] = u"отправка не подтверждена: проверьте, дошло ли поздравление";
} // namespace QueueText

// What the window tells when queue.dat could not be read whole: how many greetings were
// read (they go as usual) and where the file's copy with the others is kept; empty copy:
// the file itself was left as it is.
std::u16string QueueDamageText(const std::string& queueFile, const std::string& copy, int read);

bool IsFailed(const TGreeting& g);
// Still to go: waiting for its turn or being sent.
bool IsPending(const TGreeting& g);
// The greeting is for the occasion: the holiday's number and the day.
bool IsOfOccasion(const TGreeting& g, int32_t holidayID, TDateTime date);

// "не отправлено: <reason>" (the reason from the greeting's error text); for a greeting whose
// answer was lost after it went, "отправка не подтверждена: …".
std::u16string FailureText(const TGreeting& g);

// The failed greeting queued for the person on the occasion (holiday number and date), or null.
const TGreeting* FailedGreetingFor(const TGreetingList& queue, int32_t holidayID, TDateTime date,
                                   int32_t identityCRC);

// The holiday list's note for a binding: empty when none of its greetings failed, else the
// first failure's text and, when more failed, how many.
std::u16string BindingFailureText(const TGreetingList& queue, const THoliminder& binding);

// The greetings that were being sent when the program stopped become failed ones: whether
// they went out is not known, and only the user may send them again.
void MarkInterrupted(TGreetingList& queue);

// Failed greetings that `which` picks go back to waiting; returns how many.
int RetryGreetings(TGreetingList& queue, const std::function<bool(const TGreeting&)>& which);

} // namespace orlinda
