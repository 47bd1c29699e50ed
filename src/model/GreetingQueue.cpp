/*
 * Sorts queued greetings by status, builds the failure notes shown for a person or a binding, and
 * changes statuses in place. Three statuses count as failed: Failed, FailedFatally and
 * Unconfirmed. Each change is followed by queue.Notify, so the list's subscribers see it.
 * QueueDamageText builds the message for a queue file that was only partly read.
 */
#include "model/GreetingQueue.h"

#include "core/TextUtils.h"
#include "core/Unicode.h"
#include "core/Windows1251.h"
#include "model/ChooserRecipients.h"
#include "model/Holiminder.h"

namespace orlinda {

bool IsFailed(const TGreeting& g)
{
    return g.FStatus == GreetingFailed || g.FStatus == GreetingFailedFatally || g.FStatus == GreetingUnconfirmed;
}

bool IsPending(const TGreeting& g)
{
    return g.FStatus == GreetingWaiting || g.FStatus == GreetingSending;
}

bool IsOfOccasion(const TGreeting& g, int32_t holidayID, TDateTime date)
{
    return g.FHolidayID == holidayID && g.FDate == date;
}

std::u16string FailureText(const TGreeting& g)
{
    if (g.FStatus == GreetingUnconfirmed)
        return QueueText::Unconfirmed;
    // Error texts are stored in Windows-1251 and converted here; an empty one is replaced by a
    // placeholder reason.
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
        if (IsFailed(*g) && IsOfOccasion(*g, holidayID, date) && g->FIdentityCRC == identityCRC)
            return g;
    }
    return nullptr;
}

std::u16string BindingFailureText(const TGreetingList& queue, const THoliminder& binding)
{
    int32_t holiday = -1;
    // A binding's FName is read as the holiday number, which is matched against the greetings'
    // FHolidayID.
    ParseWhole(binding.FName, holiday);
    const TGreeting* first = nullptr;
    int count = 0;
    // Counts every failed greeting for the holiday and day, whoever it is for, and keeps the first
    // one's text.
    for (int i = 0; i < queue.Count(); ++i) {
        const TGreeting* g = queue.Get(i);
        if (IsFailed(*g) && IsOfOccasion(*g, holiday, binding.FDate)) {
            if (!first)
                first = g;
            ++count;
        }
    }
    if (!first)
        return {};
    std::u16string text = FailureText(*first);
    // The count is only put in when the first text begins with the "not sent" prefix. An
    // unconfirmed first failure keeps its own text without a count; three plain failures yield the
    // prefix with "(3)".
    if (count > 1 && text.compare(0, std::char_traits<char16_t>::length(QueueText::NotSent), QueueText::NotSent) == 0) {
        // "не отправлено (3): <the first reason>"
        text = u"не отправлено (" + NumberWide(count) + u"): " +
               text.substr(std::char_traits<char16_t>::length(QueueText::NotSent));
    }
    return text;
}

void MarkInterrupted(TGreetingList& queue)
{
    for (int i = 0; i < queue.Count(); ++i) {
        TGreeting* g = queue.Get(i);
        // Only greetings that were being sent change; waiting ones stay queued as they are.
        if (g->FStatus == GreetingSending) {
            g->FStatus = GreetingFailed;
            // The reason is stored in Windows-1251 because FailureText converts it back from that.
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
        // An empty `which` takes every failed greeting.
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

namespace orlinda {

std::u16string QueueDamageText(const std::string& queueFile, const std::string& copy, int read)
{
    // The wording depends on whether any greeting was read at all.
    std::u16string text = read > 0
        ? u"Очередь отправки прочитана не целиком: файл «" + Utf8ToUtf16(queueFile) + u"» повреждён. Прочитано поздравлений: " +
              NumberWide(read) + u", они будут отправлены как обычно, остальные прочитать не удалось."
        : u"Очередь отправки не прочитана: файл «" + Utf8ToUtf16(queueFile) +
              u"» повреждён, и ни одно поздравление из него прочитать не удалось.";
    if (copy.empty())
        text += u" Сохранить копию файла не удалось, поэтому он оставлен как есть.";
    else
        text += u" Копия файла со всем, что в нём было, сохранена как «" + Utf8ToUtf16(copy) + u"».";
    return text;
}

} // namespace orlinda
