/*
 * Builds the Russian texts the program shows about automatic greetings from schedule items: the
 * list of those planned for tomorrow and the question asked before quitting. Both read only each
 * item's state, due moment and sendNow flag, plus the channel and name for the list.
 */
#include "model/AutoGreetingTexts.h"

#include "core/TextUtils.h"
#include "core/Unicode.h"
#include "model/AutoGreetingSettings.h"
#include "model/Greeting.h"
#include "model/NotificationTexts.h"

#include <cmath>

namespace orlinda {

namespace {
// Greetings due further ahead than this are left out of the quit question.
constexpr double kQuitQuestionHours = 12;
} // namespace

std::u16string ChannelCaption(int32_t channel)
{
    switch (channel) {
    case GreetingVkontakteMessage:
    case GreetingVkontakteWall: return u"Вконтакте";
    case GreetingOdnoklassnikiMessage:
    case GreetingOdnoklassnikiForum: return u"Одноклассники";
    default: return u"E-mail";
    }
}

std::u16string DayBeforeNoticeText(const std::vector<TAutoGreetingItem>& items, TDateTime now)
{
    // The computer's next day from its midnight. For example, now 45000.7 gives the range [45001,
    // 45002).
    const TDateTime tomorrow = std::floor(now) + 1;
    std::u16string list;
    for (const TAutoGreetingItem& item : items) {
        if (item.state != TScheduleState::Planned || item.due < tomorrow || item.due >= tomorrow + 1)
            continue;
        const CivilTime t = DecodeTime(item.due);
        if (!list.empty())
            list += u", ";
        // The time shown comes from due, the computer's moment, and not from the recipient's
        // minutes.
        list += item.name + u" (" + ChannelCaption(item.channel) + u", " + Utf8ToUtf16(ClockText(t.hour * 60 + t.minute)) +
                u")";
    }
    return list.empty() ? std::u16string() : u"Завтра Орлинда поздравит: " + list;
}

std::u16string QuitQuestionText(const std::vector<TAutoGreetingItem>& items, TDateTime now, double lateHours)
{
    int count = 0;
    TDateTime first = 0;
    for (const TAutoGreetingItem& item : items) {
        const bool waiting = item.state == TScheduleState::Planned || item.state == TScheduleState::Failed;
        if (!waiting || item.due > now + kQuitQuestionHours / 24)
            continue;
        // An overdue greeting counts only if it may still go.
        if (item.due < now && !item.sendNow)
            continue;
        if (count == 0 || item.due < first)
            first = item.due;
        ++count;
    }
    if (count == 0)
        return {};
    // The hours to the first greeting are rounded up. For example, 1.5 h becomes 2. The epsilon
    // stops a float error from turning an exact 2 h into 3. A greeting already due clamps to 0 and
    // reads "Сейчас".
    const long long hours = std::max(0LL, static_cast<long long>(std::ceil((first - now) * 24 - 1e-9)));
    // The window is shown rounded to whole hours, so 6.4 becomes 6.
    const long long window = static_cast<long long>(std::lround(lateHours));
    const std::u16string when = hours == 0 ? std::u16string(u"Сейчас") : u"Через " + NumberWide(hours) + u" ч";
    return when + u" Орлинда должна отправить " + NumberWide(count) + u" " +
           CountForm(count, u"поздравление", u"поздравления", u"поздравлений") +
           u". Если закрыть её, они уйдут при следующем запуске, если опоздание не превысит " + NumberWide(window) +
           u" ч.";
}

} // namespace orlinda
