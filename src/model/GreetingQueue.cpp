#include "model/GreetingQueue.h"

#include "core/Windows1251.h"
#include "model/Holiminder.h"

#include <charconv>

namespace orlinda {

namespace {

int32_t HolidayNumber(const THoliminder& binding)
{
    int32_t id = -1;
    const std::string& s = binding.FName;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), id);
    return ec == std::errc() && p == s.data() + s.size() ? id : -1;
}

} // namespace

bool IsFailed(const TGreeting& g)
{
    return g.FStatus == GreetingFailed || g.FStatus == GreetingFailedFatally;
}

std::u16string FailureText(const TGreeting& g)
{
    std::u16string reason = Cp1251ToUtf16(g.FErrorStr);
    if (reason.empty())
        reason = u"причина неизвестна";
    return QueueText::NotSent + reason;
}

const TGreeting* FailedGreetingFor(const TGreetingList& queue, int32_t holidayID, TDateTime date,
                                   int32_t identityCRC)
{
    for (int i = 0; i < queue.Count(); ++i) {
        const TGreeting* g = queue.Get(i);
        if (IsFailed(*g) && g->FHolidayID == holidayID && g->FIdentityCRC == identityCRC && g->FDate == date)
            return g;
    }
    return nullptr;
}

std::u16string BindingFailureText(const TGreetingList& queue, const THoliminder& binding)
{
    const int32_t holiday = HolidayNumber(binding);
    const TGreeting* first = nullptr;
    int count = 0;
    for (int i = 0; i < queue.Count(); ++i) {
        const TGreeting* g = queue.Get(i);
        if (IsFailed(*g) && g->FHolidayID == holiday && g->FDate == binding.FDate) {
            if (!first)
                first = g;
            ++count;
        }
    }
    if (!first)
        return {};
    std::u16string text = FailureText(*first);
    if (count > 1) {
        const std::string n = std::to_string(count);
        // "не отправлено (3): <the first reason>"
        text = u"не отправлено (" + std::u16string(n.begin(), n.end()) + u"): " +
               text.substr(std::char_traits<char16_t>::length(QueueText::NotSent));
    }
    return text;
}

void MarkInterrupted(TGreetingList& queue)
{
    for (int i = 0; i < queue.Count(); ++i) {
        TGreeting* g = queue.Get(i);
        if (g->FStatus == GreetingSending) {
            g->FStatus = GreetingFailed;
            g->FErrorStr = Utf16ToCp1251(QueueText::Interrupted);
            queue.Notify(g, TNamedObjectEvent::Changed);
        }
    }
}

int RetryGreetings(TGreetingList& queue, const std::function<bool(const TGreeting&)>& which)
{
    int n = 0;
    for (int i = 0; i < queue.Count(); ++i) {
        TGreeting* g = queue.Get(i);
        if (IsFailed(*g) && (!which || which(*g))) {
            g->FStatus = GreetingWaiting;
            g->FErrorStr.clear();
            queue.Notify(g, TNamedObjectEvent::Changed);
            ++n;
        }
    }
    return n;
}

} // namespace orlinda
