/*
 * Sends due automatic greetings through the project's send queue and keeps their state in the
 * schedule store. Each greeting gets the queue name "auto:" plus its person, occasion and year.
 * inFlight_ maps those names to the entries handed to the queue by this object. Finished, hooked
 * into the project by the constructor and unhooked by the destructor, takes the entry back out and
 * writes the outcome. ResolveInterrupted clears what an earlier run left behind. QueueDue then
 * marks missed greetings and queues the ones due through QueueOne, which writes "sending" before
 * the queue sees anything; SendNow does the same for one greeting on request.
 */
#include "model/AutoSender.h"

#include "core/Log.h"
#include "core/OptionsList.h"
#include "core/Utf8.h"
#include "core/Unicode.h"
#include "model/Greeting.h"
#include "model/GreetingQueue.h"
#include "model/Holiminder.h"
#include "model/Project.h"
#include "model/SettingsKeys.h"

#include <set>

namespace orlinda {

namespace {
constexpr char kAutoPrefix[] = "auto:";
} // namespace

TAutoSender::TAutoSender(TProject& project, TScheduleStore& store, const TOptionsList& settings)
    : project_(project), store_(store), settings_(settings)
{
    // The hook captures this; the destructor clears it so the project never calls a destroyed
    // sender.
    project_.OnGreetingFinished = [this](const TGreeting& g) { return Finished(g); };
}

TAutoSender::~TAutoSender()
{
    project_.OnGreetingFinished = nullptr;
}

std::string TAutoSender::QueueName(const TScheduleEntry& entry)
{
    return kAutoPrefix + entry.person + ":" + std::to_string(entry.occasion) + ":" + std::to_string(entry.year);
}

bool TAutoSender::IsAutoName(const std::string& name)
{
    // sizeof minus one leaves out the terminating zero, so exactly "auto:" is compared.
    return name.compare(0, sizeof kAutoPrefix - 1, kAutoPrefix) == 0;
}

std::vector<TScheduleEntry> TAutoSender::ResolveInterrupted(bool& ok, std::string& why)
{
    ok = true;
    // Automatic greetings left in the queue by the last run: their state is the store's.
    TGreetingList& queue = project_.Greetings();
    // Walking backwards keeps Delete from shifting indexes not yet visited. Greetings handed over
    // by this object stay.
    for (int i = queue.Count() - 1; i >= 0; --i)
        if (IsAutoName(queue.Get(i)->FName) && inFlight_.count(queue.Get(i)->FName) == 0)
            queue.Delete(i);

    std::vector<TScheduleEntry> resolved;
    // A "sending" entry not in flight here belongs to a run that ended before its outcome came.
    for (const TScheduleEntry& e : store_.Entries())
        if (e.state == TScheduleState::Sending && inFlight_.count(QueueName(e)) == 0)
            resolved.push_back(e);
    if (!resolved.empty()) {
        // The changes go to a copy, so a failed write leaves nothing half changed and returns
        // empty.
        std::vector<TScheduleEntry> changed = resolved;
        for (TScheduleEntry& e : changed) {
            e.state = TScheduleState::Unconfirmed;
            e.reason = AutoText::Interrupted;
        }
        if (!store_.PutAll(changed, why)) {
            ok = false;
            return {};
        }
        resolved = std::move(changed);
    }

    // People deleted: their automatic greetings go with them.
    std::set<std::string> gone;
    // Names are gathered into a set first, so the store's entries are not removed while being
    // walked. One failed removal sets ok to false but the others still go ahead.
    for (const TScheduleEntry& e : store_.Entries())
        if (!project_.Identities().FindByName(e.person))
            gone.insert(e.person);
    for (const std::string& person : gone)
        if (!store_.RemovePerson(person, why))
            ok = false;
    return resolved;
}

std::u16string TAutoSender::SubjectOf(int32_t occasion) const
{
    if (occasion == 1)
        return BirthdayTitle;
    if (occasion == 2)
        return WeddingTitle;
    // The subject stays empty when the holiday is no longer in the list.
    if (const THoliday* h = project_.Holidays().FindByName(std::to_string(occasion)))
        return h->FTitle;
    return {};
}

void TAutoSender::FillGreeting(TGreeting& g, const TIdentity& person, const TAutoGreetingItem& item,
                               const std::u16string& subject, const std::string& sender)
{
    g.FName = QueueName(item.Entry());
    g.FWishID = item.wish;
    g.FHolidayID = item.occasion;
    g.FIdentityCRC = person.IdentityCRC();
    g.FText = Utf8DecodeWide(item.text);
    g.FSubject = subject;
    g.FSender = sender;
    g.FStatus = GreetingWaiting;
    g.FType = person.CongratType();
    // The greeting's date is the occasion's day in the recipient's zone, at midnight.
    g.FDate = static_cast<TDateTime>(item.day);
    switch (g.FType) {
    case GreetingVkontakteMessage:
    case GreetingVkontakteWall:
        g.FRecipient = person.URLVkontakte();
        break;
    case GreetingOdnoklassnikiMessage:
    case GreetingOdnoklassnikiForum:
        g.FRecipient = person.URLOdnoklassniki();
        break;
    default:
        g.FRecipient = person.FEmail;
        break;
    }
}

TAutoSender::TDueRun TAutoSender::QueueDue(const TScheduleOptions& options, bool dryRun)
{
    TDueRun run;
    const std::vector<TAutoGreetingItem> items =
        BuildAutoSchedule(project_.Identities(), project_.Holidays(), store_, options);

    std::vector<TScheduleEntry> lateEntries;
    for (const TAutoGreetingItem& item : items) {
        // Only a Late item with no stored entry, or one still stored Planned, is written. An entry
        // already stored Late is not written again on every run.
        if (item.state == TScheduleState::Late) {
            const TScheduleEntry* stored = store_.Find(item.person, item.occasion, item.year);
            if (!stored || stored->state == TScheduleState::Planned) {
                run.late.push_back(item);
                lateEntries.push_back(item.Entry());
            }
            continue;
        }
        // One on its way already (here, or left in the queue) is never queued twice.
        const std::string name = QueueName(item.Entry());
        if (!item.sendNow || inFlight_.count(name) != 0 || project_.Greetings().FindByName(name))
            continue;
        QueueOne(item, dryRun, run);
    }
    // With dryRun the late items are reported but not written.
    if (!dryRun && !lateEntries.empty()) {
        for (TScheduleEntry& e : lateEntries)
            e.state = TScheduleState::Late;
        std::string why;
        if (!store_.PutAll(lateEntries, why))
            run.errors.push_back(why);
    }
    return run;
}

void TAutoSender::QueueOne(const TAutoGreetingItem& item, bool dryRun, TDueRun& run)
{
    TIdentity* person = project_.Identities().FindByName(item.person);
    if (!person)
        return;
    const std::string name = QueueName(item.Entry());
    const std::string sender = settings_.GetValue(SettingsKey::Sender);
    TAutoGreetingItem going = item;
    if (going.text.empty()) {
        int32_t wish = 0;
        std::string text;
        // A missing picker, a refusal and an empty text all count as no text. The greeting is
        // written Failed with NoText, or reported in errors if that write fails.
        if (!picker_ || !picker_(*person, going, wish, text) || text.empty()) {
            going.state = TScheduleState::Failed;
            going.reason = AutoText::NoText;
            std::string why;
            if (!dryRun && !store_.Put(going.Entry(), why)) {
                run.errors.push_back(why);
                return;
            }
            run.failed.push_back(going);
            return;
        }
        going.wish = wish;
        going.text = text;
    }
    if (dryRun) {
        run.queued.push_back(going);
        return;
    }
    auto g = std::make_unique<TGreeting>();
    FillGreeting(*g, *person, going, SubjectOf(going.occasion), sender);
    // "sending" goes to the disk before the greeting can reach its channel.
    going.state = TScheduleState::Sending;
    going.reason.clear();
    std::string why;
    if (!store_.Put(going.Entry(), why)) {
        run.errors.push_back(why);
        return;
    }
    // The entry is recorded before Add and removed again if Add refuses the greeting.
    inFlight_[name] = going.Entry();
    if (project_.Greetings().Add(std::move(g))) {
        // Not queued (Add refused it): it did not go, and it is marked so.
        inFlight_.erase(name);
        going.state = TScheduleState::Failed;
        going.reason = "the send queue refused the greeting";
        if (!store_.Put(going.Entry(), why))
            run.errors.push_back(why);  // left "sending": the next start shows it unconfirmed
        run.failed.push_back(going);
        return;
    }
    run.queued.push_back(going);
}

TAutoSender::TDueRun TAutoSender::SendNow(const TAutoGreetingItem& item)
{
    TDueRun run;
    // Unlike QueueDue, a manual send also allows Skipped and Late greetings.
    const bool sendable = item.state == TScheduleState::Planned || item.state == TScheduleState::Failed ||
                          item.state == TScheduleState::Skipped || item.state == TScheduleState::Late;
    const std::string name = QueueName(item.Entry());
    if (!sendable || inFlight_.count(name) != 0 || project_.Greetings().FindByName(name))
        return run;
    // The text kept for it is the store's (the item may be older than the last change).
    TAutoGreetingItem going = item;
    // The stored state overrides the item's, which may be stale. Anything on its way, sent or
    // unconfirmed is left alone.
    if (const TScheduleEntry* stored = store_.Find(item.person, item.occasion, item.year)) {
        if (stored->state == TScheduleState::Sending || stored->state == TScheduleState::Sent ||
            stored->state == TScheduleState::Unconfirmed)
            return run;
        going.text = stored->text;
        going.wish = stored->wish;
    }
    // An empty stored text makes QueueOne ask the picker.
    QueueOne(going, false, run);
    return run;
}

bool TAutoSender::Finished(const TGreeting& g)
{
    const auto found = inFlight_.find(g.FName);
    // For a greeting not in flight, the result is only whether its name is an automatic one.
    if (found == inFlight_.end())
        return IsAutoName(g.FName);
    TScheduleEntry entry = found->second;
    inFlight_.erase(found);
    // The sender's error text is turned from CP1251 into the store's UTF-8.
    const std::string reason = g.FErrorStr.empty() ? std::string() : Cp1251ToUtf8(g.FErrorStr);
    if (g.FStatus == GreetingSent) {
        entry.state = TScheduleState::Sent;
        entry.reason.clear();
    } else if (g.FStatus == GreetingUnconfirmed || g.FType != GreetingEmail) {
        // The message may have arrived (no answer after it went; a site's page that failed
        // part way): only the user may send it again.
        entry.state = TScheduleState::Unconfirmed;
        entry.reason = reason;
    } else {
        entry.state = TScheduleState::Failed;
        entry.reason = reason;
    }
    std::string why;
    const bool written = store_.Put(entry, why);
    // A failed write is logged, and OnOutcome is still told, with written set to false.
    if (!written)
        Log("AutoSender: the outcome of " + g.FName + " was not written: " + why);
    if (OnOutcome)
        OnOutcome(entry, written);
    return true;
}

} // namespace orlinda
