#pragma once
// Automatic greetings on their way: a due one becomes an ordinary greeting in the
// project's send queue, so the e-mail sender, the submission worker and the usage history
// stay the only road. Before it is queued its state "sending" is written with the person,
// the occasion, the year and the text; the sender's outcome then makes it "sent" (and the
// usage history records it), "failed" (refused before anything went: it may go again
// while still within the late window) or "unconfirmed" (the message may have arrived: it
// never goes again by itself). What a greeting says and where it goes is taken from the
// person as they are at that moment: nothing goes to an address the person no longer has.
//
// One sender at a time works on a data folder: the writer lock of the folder decides
// between the program and orlinda-cli send-due.
#include "model/AutoSchedule.h"
#include "model/ScheduleStore.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace orlinda {

class TGreeting;
class TIdentity;
class TOptionsList;
class TProject;

namespace AutoText {
// Reasons kept with a state (UTF-8, shown after "не отправлено: " or as the unconfirmed note).
inline constexpr char Interrupted[] = "отправка прервалась: проверьте, дошло ли поздравление";
inline constexpr char NoText[] = "в библиотеке не нашлось подходящего текста";
} // namespace AutoText

class TAutoSender {
public:
    // The library's text for a greeting: fills wish and text (UTF-8); false when none suits.
    using TextPicker = std::function<bool(const TIdentity& person, const TAutoGreetingItem& item, int32_t& wish,
                                          std::string& text)>;

    // Takes the project's greeting outcomes (OnGreetingFinished) until it is gone.
    TAutoSender(TProject& project, TScheduleStore& store, const TOptionsList& settings);
    ~TAutoSender();
    TAutoSender(const TAutoSender&) = delete;
    TAutoSender& operator=(const TAutoSender&) = delete;

    void SetTextPicker(TextPicker picker) { picker_ = std::move(picker); }
    // The library's text for the item now (the day before, to be seen); false when none suits.
    bool PickText(const TIdentity& person, const TAutoGreetingItem& item, int32_t& wish, std::string& text) const
    {
        return picker_ && picker_(person, item, wish, text) && !text.empty();
    }

    // At start: greetings found "sending" (the last run ended while they were on their
    // way) become "unconfirmed"; automatic greetings the last run left in the send queue
    // leave it; entries of people no longer there are dropped. Returns the entries made
    // unconfirmed; false in ok when the store could not be written.
    std::vector<TScheduleEntry> ResolveInterrupted(bool& ok, std::string& why);

    struct TDueRun {
        std::vector<TAutoGreetingItem> queued;  // "sending" written, handed to the queue
        std::vector<TAutoGreetingItem> late;    // missed the window now: written "late"
        std::vector<TAutoGreetingItem> failed;  // could not go (no text): written "failed"
        std::vector<std::string> errors;        // the store could not be written
    };
    // Queues every greeting due now (BuildAutoSchedule with the options); with dryRun
    // nothing is written or queued, and the result tells what would be.
    TDueRun QueueDue(const TScheduleOptions& options, bool dryRun);

    // Queues one greeting now, whatever its time: "Отправить сейчас" (not one sent, on its
    // way or unconfirmed: those never go again by themselves).
    TDueRun SendNow(const TAutoGreetingItem& item);

    // Greetings handed to the queue whose outcome has not come yet.
    size_t InFlight() const { return inFlight_.size(); }
    // Told of every outcome written (or, when the write failed, meant to be).
    std::function<void(const TScheduleEntry& entry, bool written)> OnOutcome;

    // The greeting the item stands for, from the person as they are now.
    static void FillGreeting(TGreeting& g, const TIdentity& person, const TAutoGreetingItem& item,
                             const std::u16string& subject, const std::string& sender);
    // The queue name of an automatic greeting: "auto:" and its person, occasion and year.
    static std::string QueueName(const TScheduleEntry& entry);
    static bool IsAutoName(const std::string& name);

private:
    bool Finished(const TGreeting& g);
    // Picks the text when none is kept, writes "sending" and hands the greeting to the queue.
    void QueueOne(const TAutoGreetingItem& item, bool dryRun, TDueRun& run);
    std::u16string SubjectOf(int32_t occasion) const;

    TProject& project_;
    TScheduleStore& store_;
    const TOptionsList& settings_;
    TextPicker picker_;
    std::map<std::string, TScheduleEntry> inFlight_; // by queue name
};

} // namespace orlinda
