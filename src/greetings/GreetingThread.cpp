/*
 * Runs a worker thread that fetches batches of greeting texts from a web service into a shared
 * pool and reports which texts were used, while the chooser's calls pick texts from that pool for
 * each recipient. The chooser calls work under lock_; when the pool holds nothing suitable, they
 * clear idle_ and wake the worker. Execute then posts a GetGreetings form, ApplyResponseText
 * merges the shuffled batch into pool_, and FinishFetch sets idle_ again and raises
 * onGreetingsChanged_. When PoolFromService is false, or the service has run out or failed, the
 * user's own texts and the library's texts are appended once per pool. SetRecipients decides when
 * the pool is reset, and generation_ lets answers to requests made before a reset be dropped;
 * proxyLock_ guards the connection settings and handlers.
 */
#include "greetings/GreetingThread.h"
#include "greetings/LibraryPick.h"

#include "core/Clock.h"
#include "core/Log.h"
#include "core/Scramble.h"
#include "core/TextUtils.h"
#include "greetings/GreetingChecks.h"
#include "greetings/ServicePost.h"
#include "net/ServiceHost.h"
#include "core/Random.h"
#include "platform/Folders.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <random>

namespace orlinda {

namespace {

// Decimal text with an optional sign within 32 bits.
bool ParseInt(const std::string& text, int32_t& value)
{
    // An empty string fails at once.
    if (text.empty())
        return false;
    const char* begin = text.data();
    const char* end = begin + text.size();
    // from_chars takes a leading '-' but not '+', so '+' is skipped by hand; a lone "+" then fails
    // on the next check.
    if (*begin == '+')
        ++begin;
    if (begin == end)
        return false;
    auto r = std::from_chars(begin, end, value);
    // The whole text must be consumed and fit in 32 bits: "12a", " 12" and values past the int32
    // range all fail.
    return r.ec == std::errc() && r.ptr == end;
}

// Any text ParseInt rejects reads as the fallback, e.g. "abc" or "" with fallback 0 give 0.
int32_t IntOr(const std::string& text, int32_t fallback)
{
    int32_t v = 0;
    return ParseInt(text, v) ? v : fallback;
}

// Only sections named by a positive integer hold greetings; "General", "Usage", "0" and "-5" do
// not.
bool IsWishName(const std::string& name)
{
    int32_t v = 0;
    return ParseInt(name, v) && v > 0;
}

// Clears the destination first, so it ends with exactly the source's lines in their order.
void CopyLines(const TOptionsList& from, TOptionsList& to)
{
    to.Clear();
    for (int i = 0; i < from.Count(); ++i)
        to.Add(from.Line(i));
}

std::string Crc(int32_t identityCRC)
{
    return std::to_string(identityCRC);
}

// Joins the words TextWords yields, each preceded by a space, e.g. "happy" and "day" give " happy
// day"; MatchesSearch looks for search words in it as substrings.
std::string Folded(const std::string& text)
{
    std::string folded;
    for (const std::string& w : TextWords(text))
        folded += " " + w;
    return folded;
}

// Gives a library greeting the same keys a service section carries, named by its wish number, so
// Show and PoolEntryText treat both kinds of entry alike.
TOptionsList LocalLines(const TLibraryGreeting& g)
{
    TOptionsList lines;
    lines.FSectionName = std::to_string(g.WishID);
    lines.SetValue("FText", g.Text);
    lines.SetInt("FSex", g.Sex);
    lines.SetInt("FStyle", g.Style);
    lines.SetInt("FTarget", g.Target);
    lines.SetInt("FMinAge", g.MinAge);
    lines.SetInt("FMaxAge", g.MaxAge);
    lines.SetInt("FHolidayUID", g.HolidayUID);
    return lines;
}


} // namespace

// The service address starts from the base URL's greeting script; SetServiceUrl can replace it
// later.
TGreetingThread::TGreetingThread() : serviceUrl_(ServiceScriptUrl(ServiceBaseUrl(nullptr), kGreetingsScript)) {}

TGreetingThread::~TGreetingThread()
{
    Stop();
}

void TGreetingThread::Stop()
{
    // Terminated first: a request about to start sees it after resetting its client.
    Terminate();
    // Aborts any post in flight so the worker can get back to its loop check; WaitFor then joins
    // it.
    CancelRequest();
    WaitFor();
}

void TGreetingThread::CancelRequest()
{
    client_.Sock().SetStopFlag();
    client_.Abort();
}

void TGreetingThread::SetHistoryFolder(const std::string& folder)
{
    // An empty folder is passed on without creating anything.
    if (!folder.empty())
        CreateFolderWithParents(folder);
    history_.SetHistoryFolder(folder);
}

void TGreetingThread::SetPendingFile(const std::string& fileName)
{
    history_.SetPendingFile(fileName);
    // The user's own texts live beside the history of the user's greetings.
    own_.SetFile(fileName.empty() ? std::string() : FolderOfPath(fileName) + "mygreetings.dat");
    Wake();  // lines read from the file are reported in their time
}

void TGreetingThread::SetProxy(const TProxySettings& proxy)
{
    // Post copies the proxy and URL under this lock, so a change takes effect from the next
    // request.
    std::lock_guard guard(proxyLock_);
    proxy_ = proxy;
}

void TGreetingThread::SetServiceUrl(const std::string& url)
{
    std::lock_guard guard(proxyLock_);
    serviceUrl_ = url;
}

std::string TGreetingThread::ServiceUrl() const
{
    std::lock_guard guard(proxyLock_);
    return serviceUrl_;
}

void TGreetingThread::RecordUsage(int32_t identityCRC, int32_t holidayID, int32_t wishID, int32_t year)
{
    history_.RecordUsage(identityCRC, holidayID, wishID, year);
    Wake();  // the new line is reported in its time
}

bool TGreetingThread::WasGreeted(int32_t identityCRC, int32_t holidayID, int32_t year) const
{
    return history_.WasGreeted(identityCRC, holidayID, year);
}

void TGreetingThread::SetOnRequestStarted(std::function<void()> handler)
{
    std::lock_guard guard(proxyLock_);
    onRequestStarted_ = std::move(handler);
}

void TGreetingThread::SetOnRequestFinished(std::function<void()> handler)
{
    std::lock_guard guard(proxyLock_);
    onRequestFinished_ = std::move(handler);
}

void TGreetingThread::SetOnGreetingsChanged(std::function<void()> handler)
{
    std::lock_guard guard(proxyLock_);
    onGreetingsChanged_ = std::move(handler);
}

// The handler member is read inside the synchronized call, so one replaced in the meantime is the
// one called; the copy runs outside proxyLock_, so a handler may itself call the setters.
void TGreetingThread::Raise(const std::function<void()> TGreetingThread::*handler)
{
    Sync([this, handler] {
        std::function<void()> call;
        {
            std::lock_guard guard(proxyLock_);
            call = this->*handler;
        }
        if (call)
            call();
    });
}

// --- state -----------------------------------------------------------------------------

bool TGreetingThread::Exhausted() const
{
    std::lock_guard guard(lock_);
    return exhausted_;
}

int TGreetingThread::BatchCount() const
{
    std::lock_guard guard(lock_);
    return batchCount_;
}

int32_t TGreetingThread::HolidayUID() const
{
    std::lock_guard guard(lock_);
    return holidayUID_;
}

std::vector<int32_t> TGreetingThread::Filters() const
{
    std::lock_guard guard(lock_);
    // Order is sex, style, target; zero means that key is not filtered because the recipients
    // disagree on it (see SetRecipients).
    return {sexFilter_, styleFilter_, targetFilter_};
}

std::vector<std::string> TGreetingThread::PoolNames() const
{
    std::lock_guard guard(lock_);
    std::vector<std::string> names;
    for (const auto& e : pool_)
        names.push_back(e.name);
    return names;
}

std::string TGreetingThread::PoolEntryText(const std::string& name) const
{
    std::lock_guard guard(lock_);
    for (const auto& e : pool_)
        if (e.name == name)
            return e.lines ? e.lines->Text() : LocalLines(*e.local).Text();
    return {};
}

// --- the exchanges ---------------------------------------------------------------------

std::string TGreetingThread::GetGreetingsBody()
{
    std::lock_guard guard(lock_);
    std::string body = "&Action=GetGreetings";
    // Param2 is the holiday as stored, which for a belated occasion is already the BelatedUID
    // form.
    body += "&Param2=" + std::to_string(holidayUID_);
    body += "&Param3=" + std::to_string(history_.HighestNumber());
    body += "&Param4=" + std::to_string(batchCount_);
    // A filter of zero is left out of the form.
    if (sexFilter_ > 0)
        body += "&Param5=" + std::to_string(sexFilter_);
    if (styleFilter_ > 0)
        body += "&Param6=" + std::to_string(styleFilter_);
    if (targetFilter_ > 0)
        body += "&Param7=" + std::to_string(targetFilter_);
    // Param8=1 is sent until an answer has carried a Normal section.
    if (!normalSeen_)
        body += "&Param8=1";
    return body;
}

std::string TGreetingThread::SaveUsageBody()
{
    // The pending lines and the history's highest number go in one form; the answer's Usage
    // section is merged by ApplyResponse.
    return "&Action=SaveUsage&Param2=" + history_.PendingText() + "&Param3=" + std::to_string(history_.HighestNumber());
}

bool TGreetingThread::Post(const std::string& body)
{
    TProxySettings proxy;
    std::string url;
    {
        std::lock_guard guard(proxyLock_);
        proxy = proxy_;
        url = serviceUrl_;
    }
    // The client is reset before the termination check: Stop sets the flag before aborting, so a
    // request either sees the flag here or is aborted by CancelRequest.
    client_.Reset(true);
    if (Terminated())
        return false;
    // Only a completed post that returns HTTP status 200 counts as success.
    return PostServiceForm(client_, proxy, timeout_.load(), url, body) && client_.ResultCode() == 200;
}

void TGreetingThread::Execute()
{
    while (!Terminated()) {
        bool inFetch = false;
        try {
            // idle_ true means no fetch is wanted; due usage lines are posted first, and continue
            // re-checks termination and idle_ before anything else.
            if (idle_.load()) {
                if (!failed_.load() && HasService() && history_.HasDuePending()) {
                    SaveUsage();
                    continue;
                }
                // Pending usage lines are looked at every second until they go out; with
                // none (or after a failure) the worker sleeps until something changes.
                const bool reporting = !failed_.load() && HasService() && history_.HasPending();
                // The predicate ends the wait early when a fetch is asked for, or, during an
                // untimed sleep, when reporting becomes possible.
                Pause(reporting ? kIdleWait : kUntilWoken, [this, reporting] {
                    return !idle_.load() || (!reporting && !failed_.load() && HasService() && history_.HasPending());
                });
                continue;
            }
            inFetch = true;
            FetchGreetings();
        } catch (...) {
            if (inFetch) {
                // The chooser waits for news of the fetch: it learns of a failure.
                failed_.store(true);
                idle_.store(true);
                Raise(&TGreetingThread::onGreetingsChanged_);
                Raise(&TGreetingThread::onRequestFinished_);
            }
            // Any thrown error waits kIdleWait before the loop runs again, so a failing exchange
            // does not spin; an error while reporting usage leaves failed_ as it was.
            Pause(kIdleWait);
        }
    }
}

void TGreetingThread::SaveUsage()
{
    // The attempt is marked before the post, whatever its outcome.
    history_.MarkAttempt();
    // A failed post sets failed_, which stops further usage reports in Execute until SetRecipients
    // or RetryGreeting clears it.
    if (!Post(SaveUsageBody())) {
        failed_.store(true);
        return;
    }
    failed_.store(false);
    // In report mode only the Usage section is merged, so the generation passed is never looked
    // at.
    ApplyResponse(false, 0);
}

void TGreetingThread::FetchGreetings()
{
    Raise(&TGreetingThread::onRequestStarted_);
    // The clock is read before the request so FinishFetch can pad the whole exchange, not just the
    // wait after it.
    const uint32_t start = TickCount();
    uint64_t generation;
    std::string body;
    {
        std::lock_guard guard(lock_);
        // The generation is taken together with the body: a ResetPool after this point makes the
        // batch stale, and ApplyResponseText drops its greetings.
        generation = generation_;
        body = GetGreetingsBody();
    }
    if (!Post(body)) {
        failed_.store(true);
    } else {
        failed_.store(false);
        ApplyResponse(true, generation);
    }
    // FinishFetch runs on both paths, so idle_ is set and the chooser is told even when the post
    // failed.
    FinishFetch(start);
    Raise(&TGreetingThread::onRequestFinished_);
}

void TGreetingThread::FinishFetch(uint32_t requestStart)
{
    // Unsigned subtraction stays right when the tick counter wraps, e.g. start 0xFFFFFFF0 and now
    // 0x10 give 32; a request quicker than kMinimumDelay is padded by the difference.
    const uint32_t spent = TickCount() - requestStart;
    if (spent < static_cast<uint32_t>(kMinimumDelay))
        Pause(kMinimumDelay - static_cast<int>(spent));
    // Idle before the event: a handler that asks for the next greeting at once starts
    // the next fetch instead of waiting for one that is not coming.
    idle_.store(true);
    Raise(&TGreetingThread::onGreetingsChanged_);
}

// Applies a body supplied by the caller against the current generation, so its greetings are never
// treated as stale.
bool TGreetingThread::TakeResponse(const std::string& body, bool greetingMode)
{
    uint64_t generation;
    {
        std::lock_guard guard(lock_);
        generation = generation_;
    }
    return ApplyResponseText(body, greetingMode, generation);
}

bool TGreetingThread::ApplyResponse(bool greetingMode, uint64_t generation)
{
    // Uses the body of the client's last response.
    return ApplyResponseText(client_.Document().DataString(), greetingMode, generation);
}

bool TGreetingThread::ApplyResponseText(const std::string& body, bool greetingMode, uint64_t generation)
{
    TMultiOptions response;
    try {
        // A parse error is swallowed so the sections read before it are still applied.
        response.SetText(body);
    } catch (...) {
        // What was read stays.
    }
    TOptionsList* general = response.Find("General");
    // A General section with a non-empty ErrorStr rejects the whole answer, Usage lines included.
    if (general && !general->GetValue("ErrorStr").empty()) {
        failed_.store(true);
        return false;
    }
    std::lock_guard guard(lock_);
    if (response.Find("Normal"))
        normalSeen_ = true;
    // An answer without General still marks a failure, but its Usage lines, if any, are merged
    // below.
    if (!general)
        failed_.store(true);
    if (TOptionsList* usage = response.Find("Usage")) {
        std::vector<std::string> lines;
        for (int i = 0; i < usage->Count(); ++i)
            lines.push_back(usage->Line(i));
        // Usage lines are merged in both modes, so confirmations arrive with fetches as well as
        // with reports.
        history_.MergeConfirmed(lines);
    }
    if (!greetingMode)
        return true;
    // A batch asked for before the pool was reset belongs to other recipients or another
    // holiday.
    if (generation != generation_)
        return true;

    std::vector<std::string> names;
    // Only sections named by a positive integer are greetings; the others are skipped.
    for (int i = 0; i < response.Count(); ++i)
        if (TOptionsList* s = response.Get(i); s && IsWishName(s->FSectionName))
            names.push_back(s->FSectionName);
    if (names.empty()) {
        // An answer that is not the service's (an error page) says nothing about whether
        // more greetings exist: the next attempt asks again.
        if (!general)
            return true;
        // A service answer with no greetings marks the service as having run out; NextGreeting
        // then turns to the local texts.
        exhausted_ = true;
        if (pool_.empty()) {
            // Never offered to anyone: with it the pool is not empty, so the chooser is
            // told "no more greetings" instead of asking again.
            auto placeholder = std::make_unique<TOptionsList>();
            placeholder->FSectionName.clear();
            // The empty name gives wish 0, which Suitable rejects; FMinAge INT32_MAX also keeps
            // any age check from admitting it.
            placeholder->SetInt("FMinAge", INT32_MAX);
            pool_.push_back(MakeEntry(std::move(placeholder)));
        }
        return true;
    }
    // batchCount_ goes out as Param4 of the next request.
    ++batchCount_;
    ShuffleStrings(names);
    // The service's texts go before the local ones: those were only added because the
    // service had run out, and a new batch is offered first.
    const size_t firstLocal = static_cast<size_t>(
        std::find_if(pool_.begin(), pool_.end(), [](const PoolEntry& e) { return e.wish < 0; }) - pool_.begin());
    // firstLocal is the index of the first entry with a negative wish, or the pool's size if there
    // is none; new texts go there in shuffled order, e.g. pool [5, 8, -2, -3] with new 11 and 12
    // becomes [5, 8, 11, 12, -2, -3].
    size_t inserted = 0;
    for (const auto& name : names) {
        TOptionsList* section = response.Find(name);
        // A name already in the pool is replaced in place, keeping its position and the recipients
        // standing on it.
        PoolEntry* entry = nullptr;
        for (auto& e : pool_)
            if (e.name == name) {
                entry = &e;
                break;
            }
        auto lines = std::make_unique<TOptionsList>();
        lines->FSectionName = name;
        CopyLines(*section, *lines);
        std::string text;
        try {
            // A text that fails to unscramble is stored empty.
            text = Unscramble(lines->GetValue("FText"), kTextKey);
        } catch (...) {
        }
        lines->SetValue("FText", text);
        if (entry) {
            *entry = MakeEntry(std::move(lines));
        } else {
            // Each insertion shifts later entries by one: a recipient at Number 2 with an
            // insertion at 2 moves to 3.
            const size_t at = firstLocal + inserted++;
            pool_.insert(pool_.begin() + static_cast<std::ptrdiff_t>(at), MakeEntry(std::move(lines)));
            // Recipients standing on a local text keep standing on it.
            for (auto& [key, r] : recipients_)
                if (r.Number >= static_cast<int>(at))
                    ++r.Number;
        }
    }
    return true;
}

// --- the pool's texts ------------------------------------------------------------------

void TGreetingThread::Audience::Read(const TOptionsList& values)
{
    // Both text and number are kept: Admits compares the texts, while the numbers decide whether a
    // key restricts at all (zero or unparsable means any).
    sexText = values.GetValue("FSex");
    styleText = values.GetValue("FStyle");
    targetText = values.GetValue("FTarget");
    sex = IntOr(sexText, 0);
    style = IntOr(styleText, 0);
    target = IntOr(targetText, 0);
}

bool TGreetingThread::Audience::Admits(const Audience& who) const
{
    // An entry with FSex "2" admits only recipients whose FSex text is exactly "2"; an entry whose
    // number is 0 admits everybody on that key.
    return (sex == 0 || who.sexText == sexText) && (style == 0 || who.styleText == styleText) &&
           (target == 0 || who.targetText == targetText);
}

// Caches the fields Suitable reads so matching does not parse the lines again; a non-numeric
// section name gives wish 0, which Suitable rejects.
TGreetingThread::PoolEntry TGreetingThread::MakeEntry(std::unique_ptr<TOptionsList> lines)
{
    PoolEntry e;
    int32_t wish = 0;
    e.name = lines->FSectionName;
    e.wish = ParseInt(lines->FSectionName, wish) ? wish : 0;
    e.audience.Read(*lines);
    e.holiday = lines->GetInt("FHolidayUID", 0);
    e.minAge = lines->GetInt("FMinAge", 0);
    e.maxAge = lines->GetInt("FMaxAge", 0);
    e.text = lines->GetValue("FText");
    e.lines = std::move(lines);
    return e;
}

void TGreetingThread::FillEntry(PoolEntry& e, const TLibraryGreeting& text)
{
    // What the filters read comes from the text itself (LibraryTextSuits).
    e.name = std::to_string(text.WishID);
    // Local entries carry no lines; Text, Show and PoolEntryText read the greeting through this
    // pointer.
    e.local = &text;
    e.wish = text.WishID;
}

const std::string& TGreetingThread::PoolEntry::Text() const
{
    // Empty for an entry with neither a local text nor lines.
    static const std::string none;
    if (local)
        return local->Text;
    return lines ? text : none;
}

void TGreetingThread::SetLibrary(std::shared_ptr<const TGreetingLibrary> library)
{
    std::lock_guard guard(lock_);
    library_ = std::move(library);
}

void TGreetingThread::AppendLocal()
{
    // Set first, so later chooser calls do not append again until ResetPool clears it.
    localAdded_ = true;
    std::vector<const TLibraryGreeting*> texts;
    std::set<int32_t> pooled;
    for (const PoolEntry& e : pool_)
        pooled.insert(e.wish);
    for (const TLibraryGreeting& g : own_.Texts())
        // The user's texts for any occasion are not belated ones.
        if ((g.HolidayUID == holidayUID_ || (g.HolidayUID == 0 && !IsBelatedUID(holidayUID_))) &&
            !pooled.count(g.WishID)) {
            // The user's text is copied into ownPool_, and the entry points at the copy.
            ownPool_.push_back(g);
            texts.push_back(&ownPool_.back());
        }
    // The pool points into the library it took its texts from: kept until the pool is
    // reset, whatever library SetLibrary brings in the meantime.
    pooledLibrary_ = library_;
    // A service that took in this library (orlinda-service texts import) offers its texts
    // under their numbers made positive: the service's copy stands for the library's.
    if (library_)
        for (const TLibraryGreeting* g : library_->ForHoliday(holidayUID_))
            if (!pooled.count(-g->WishID))
                texts.push_back(g);

    // In the chooser's order (OrderLocalTexts), a new one every time.
    const std::vector<const TLibraryGreeting*> ordered = OrderLocalTexts(
        texts, history_.LocalLastSent(), std::floor(Now()), static_cast<uint32_t>(RandomInt(0x7FFFFFFF)));
    // Local entries are always appended after everything already pooled, service texts included.
    pool_.reserve(pool_.size() + ordered.size());
    for (const TLibraryGreeting* g : ordered)
        FillEntry(pool_.emplace_back(), *g);
}

// --- the chooser's operations ----------------------------------------------------------

TGreetingThread::Recipient* TGreetingThread::FindRecipient(int32_t identityCRC)
{
    // Recipients are keyed by their section name, and lookup uses the CRC's decimal text, so a
    // recipient is found only if its name is written that way.
    auto it = recipients_.find(Crc(identityCRC));
    return it == recipients_.end() ? nullptr : &it->second;
}

bool TGreetingThread::Suitable(const PoolEntry& entry, const Recipient& r) const
{
    // The placeholder of an empty answer is nobody's.
    if (entry.name.empty() || entry.wish == 0)
        return false;
    // A banned name is excluded for every recipient.
    if (!banned_.empty() && banned_.count(entry.name))
        return false;
    // A text of this machine: the library's own rule (an age-bound text only for a known
    // age), and never twice to the same person.
    if (entry.local)
        return LibraryTextSuits(*entry.local, holidayUID_, r.audience.sex, r.audience.style, r.audience.target,
                                r.age) &&
               MatchesSearch(entry) && !history_.LocalWishSentTo(r.crc, entry.wish);
    if (!entry.audience.Admits(r.audience))
        return false;
    // Holiday 0 fits any occasion.
    if (entry.holiday != 0 && entry.holiday != holidayUID_)
        return false;
    if (!MatchesSearch(entry))
        return false;
    // Age limits apply only to a known (positive) age, and a limit of 0 means none: age 30 against
    // minAge 18 and maxAge 25 is rejected.
    if (r.age > 0) {
        if (entry.minAge != 0 && r.age < entry.minAge)
            return false;
        if (entry.maxAge != 0 && r.age > entry.maxAge)
            return false;
    }
    // A service text used once, for anyone, is not offered again.
    return !history_.WishUsed(entry.wish);
}

bool TGreetingThread::MatchesSearch(const PoolEntry& entry) const
{
    if (!search_.empty()) {
        // The folded text is cached on the entry in fields a const method may write; KeepAsOwn
        // clears foldedMade after an edit so it is rebuilt.
        if (!entry.foldedMade) {
            entry.folded = Folded(entry.Text());
            entry.foldedMade = true;
        }
        // Every search word must occur as a substring, e.g. "birth" matches " happy birthday".
        for (const std::string& word : search_)
            if (entry.folded.find(word) == std::string::npos)
                return false;
    }
    return true;
}

void TGreetingThread::SetWish(Recipient& r, const std::string& wish)
{
    // held_ counts the recipients standing on each name; the old name's count drops and is erased
    // at zero, so held_ lists only names someone stands on.
    if (!r.WishID.empty())
        if (auto it = held_.find(r.WishID); it != held_.end() && --it->second <= 0)
            held_.erase(it);
    r.WishID = wish;
    if (!wish.empty())
        ++held_[wish];
}

void TGreetingThread::Show(Recipient& r, int index, TOptionsList* out)
{
    // The caller has found index within pool_.
    const PoolEntry& e = pool_[static_cast<size_t>(index)];
    if (e.lines)
        CopyLines(*e.lines, *out);
    else
        CopyLines(LocalLines(*e.local), *out);
    out->FSectionName = e.name;
    r.IsManual = false;
    r.IsLoading = false;
    SetWish(r, e.name);
    // Number records the position from which the next and previous searches start.
    r.Number = index;
    r.FText = e.Text();
}

int TGreetingThread::NextGreeting(Recipient& r, TOptionsList* out)
{
    r.IsManual = false;
    out->Clear();
    // Read once, so both passes use the same answer.
    const bool service = PoolFromService();
    if (!service && !localAdded_)
        AppendLocal();
    for (int pass = 0; pass < 2; ++pass) {
        const int size = static_cast<int>(pool_.size());
        // The search starts after the current entry; a recipient at -1 starts at 0.
        const int from = std::max(r.Number + 1, 0);
        // A recipient's first text is, where the pool allows, one nobody else of the
        // occasion is shown: ten colleagues greeted at once get ten different texts.
        // The user's own texts are meant for many and are not spread out.
        if (r.Number < 0)
            for (int i = from; i < size; ++i)
                if ((IsOwnWish(pool_[static_cast<size_t>(i)].wish) ||
                     !held_.count(pool_[static_cast<size_t>(i)].name)) &&
                    Suitable(pool_[static_cast<size_t>(i)], r)) {
                    Show(r, i, out);
                    return Found;
                }
        // Otherwise the first suitable entry after the current one is taken, even if others are
        // shown it.
        for (int i = from; i < size; ++i)
            if (Suitable(pool_[static_cast<size_t>(i)], r)) {
                Show(r, i, out);
                return Found;
            }
        // Without the service, running out of suitable entries is final.
        if (!service)
            return NoMoreGreetings;
        // A fetch is in flight: the caller waits for onGreetingsChanged_ and asks again.
        if (!idle_.load()) {
            r.IsLoading = true;
            return Loading;
        }
        // exhausted_ counts only with a non-empty pool.
        const bool serviceDone = failed_.load() || (!pool_.empty() && exhausted_);
        if (!serviceDone)
            break;
        // The service has no more (or cannot be reached): the library's texts follow.
        if (localAdded_)
            return failed_.load() ? ServiceFailed : NoMoreGreetings;
        // The second pass then searches the appended local texts; if it finds none, the checks
        // above end the call.
        AppendLocal();
    }
    // Reached only when the service may still have more: clearing idle_ makes the worker fetch.
    r.IsLoading = true;
    idle_.store(false);
    Wake();  // the worker starts the fetch now
    return Loading;
}

int TGreetingThread::GetNextGreeting(int32_t identityCRC, TOptionsList* out)
{
    // All chooser calls take lock_, so they never see the pool while ApplyResponseText is merging
    // into it.
    std::lock_guard guard(lock_);
    if (!out) {
        Log("GNG: No greeting assinged");
        return BadArguments;
    }
    Recipient* r = FindRecipient(identityCRC);
    if (!r) {
        Log("GNG: Identity not found");
        return BadArguments;
    }
    return NextGreeting(*r, out);
}

int TGreetingThread::GetPrevGreeting(int32_t identityCRC, TOptionsList* out)
{
    std::lock_guard guard(lock_);
    if (!out) {
        Log("GPG: No greeting assinged");
        return BadArguments;
    }
    Recipient* r = FindRecipient(identityCRC);
    if (!r) {
        Log("GPG: Identity not found");
        return BadArguments;
    }
    // The search starts just before the current entry, clamped to the pool's end; a recipient at
    // -1 or 0 finds nothing and gets BadArguments.
    const int last = std::min(r->Number, static_cast<int>(pool_.size())) - 1;
    for (int i = last; i >= 0; --i) {
        if (Suitable(pool_[static_cast<size_t>(i)], *r)) {
            Show(*r, i, out);
            return Found;
        }
    }
    return BadArguments;
}

bool TGreetingThread::IsPrevAvailable(int32_t identityCRC)
{
    std::lock_guard guard(lock_);
    Recipient* r = FindRecipient(identityCRC);
    if (!r) {
        Log("IPA: Identity not found");
        return false;
    }
    // Looked at afresh: the pool, the banned list and the usage history all move it. Only
    // the entries before the current one are looked at.
    for (int i = std::min(r->Number, static_cast<int>(pool_.size())) - 1; i >= 0; --i)
        if (Suitable(pool_[static_cast<size_t>(i)], *r))
            return true;
    return false;
}

int TGreetingThread::GetCurrentGreeting(int32_t identityCRC, TOptionsList* out)
{
    std::lock_guard guard(lock_);
    if (!out) {
        Log("GCG: No greeting assinged");
        return BadArguments;
    }
    Recipient* r = FindRecipient(identityCRC);
    if (!r) {
        Log("GCG: Identity not found");
        return BadArguments;
    }
    // A manual text is returned without a WishID.
    if (r->IsManual) {
        out->Clear();
        out->SetValue("FText", r->FText);
        return Found;
    }
    // A text already shown comes from the recipient's cache without touching the pool; otherwise a
    // text is looked for as by GetNextGreeting.
    if (!r->IsLoading && !r->WishID.empty()) {
        out->Clear();
        out->SetValue("WishID", r->WishID);
        out->SetValue("FText", r->FText);
        return Found;
    }
    return NextGreeting(*r, out);
}

int TGreetingThread::SetCurrentGreeting(int32_t identityCRC, const std::string& text)
{
    std::lock_guard guard(lock_);
    Recipient* r = FindRecipient(identityCRC);
    if (!r) {
        Log("SCG: Identity not found");
        return BadArguments;
    }
    // Releasing the held name lets other recipients get that text first.
    SetWish(*r, {});
    r->IsManual = true;
    r->IsLoading = false;
    r->FText = text;
    return Found;
}

int TGreetingThread::BanGreeting(int32_t identityCRC)
{
    std::lock_guard guard(lock_);
    Recipient* r = FindRecipient(identityCRC);
    if (!r) {
        Log("BG: Identity not found");
        return BadArguments;
    }
    int32_t wish = 0;
    // Only a numeric non-zero WishID is banned; a manual text has none, so nothing is banned and
    // Found is still returned.
    if (ParseInt(r->WishID, wish) && wish != 0)
        banned_.insert(r->WishID);
    return Found;
}

int TGreetingThread::RetryGreeting(int32_t identityCRC, TOptionsList* out)
{
    std::lock_guard guard(lock_);
    if (!out) {
        Log("R: No greeting assinged");
        return BadArguments;
    }
    Recipient* r = FindRecipient(identityCRC);
    if (!r) {
        Log("R: Identity not found");
        return BadArguments;
    }
    // Clearing failed_ lets NextGreeting fetch again instead of answering ServiceFailed.
    failed_.store(false);
    Wake();  // pending usage lines may be reported again
    r->IsManual = false;
    return NextGreeting(*r, out);
}

int32_t TGreetingThread::KeepAsOwn(int32_t identityCRC, const std::string& text, int32_t editedOwn)
{
    int32_t holidayUID = 0;
    {
        std::lock_guard guard(lock_);
        holidayUID = holidayUID_;
    }
    // The file is written (and synced) before the pool's lock is taken: the service's
    // answers need that lock and do not wait for the disk. A failure raises with the pool
    // as it was.
    const bool updated = IsOwnWish(editedOwn) && own_.Update(editedOwn, text);
    const int32_t wish = updated ? editedOwn : own_.Add(holidayUID, text);

    std::lock_guard guard(lock_);
    if (updated) {
        // The copies in ownPool_ and the folded cache of every entry with that wish follow the
        // edit.
        for (TLibraryGreeting& g : ownPool_)
            if (g.WishID == wish)
                g.Text = text;
        for (PoolEntry& e : pool_)
            if (e.wish == wish)
                e.foldedMade = false;
    } else if (holidayUID == holidayUID_) {
        // A new text joins the pool only if the holiday has not changed since it was read;
        // AppendLocal may already pick it up from own_, hence the check below.
        if (!PoolFromService() && !localAdded_)
            AppendLocal();
        const std::string name = std::to_string(wish);
        const bool pooled =
            std::any_of(pool_.begin(), pool_.end(), [&](const PoolEntry& e) { return e.name == name; });
        if (!pooled) {
            TLibraryGreeting g;
            g.WishID = wish;
            g.HolidayUID = holidayUID_;
            g.Text = text;
            ownPool_.push_back(std::move(g));
            FillEntry(pool_.emplace_back(), ownPool_.back());
        }
    }
    // The recipient now stands on the kept text.
    if (Recipient* r = FindRecipient(identityCRC)) {
        const std::string name = std::to_string(wish);
        for (int i = 0; i < static_cast<int>(pool_.size()); ++i)
            if (pool_[static_cast<size_t>(i)].name == name) {
                // Show fills a throwaway list; only the recipient's new state is wanted.
                TOptionsList out;
                Show(*r, i, &out);
                break;
            }
    }
    return wish;
}

int TGreetingThread::SearchGreetings(int32_t identityCRC, const std::string& search, TOptionsList* out)
{
    std::lock_guard guard(lock_);
    Recipient* r = FindRecipient(identityCRC);
    if (!r || !out) {
        Log("SG: Identity not found");
        return BadArguments;
    }
    // The search stays in effect for all later choices until SetRecipients or ResetPool clears it.
    search_ = TextWords(search);
    if (!PoolFromService() && !localAdded_)
        AppendLocal();
    out->Clear();
    // An empty search ends filtering and returns Found with an empty list, leaving the recipient
    // where it stood.
    if (search_.empty())
        return Found;
    // The search runs from the start of the pool, not from the current entry.
    for (int i = 0; i < static_cast<int>(pool_.size()); ++i)
        if (Suitable(pool_[static_cast<size_t>(i)], *r)) {
            Show(*r, i, out);
            return Found;
        }
    return NoMoreGreetings;
}

void TGreetingThread::ResetPool()
{
    // The own copies and the pooled library go with the entries that pointed into them; recipients
    // stay but go back to the start.
    pool_.clear();
    ownPool_.clear();
    pooledLibrary_.reset();
    held_.clear();
    search_.clear();
    localAdded_ = false;
    // Bumped so that a batch already being fetched is not merged.
    ++generation_;
    for (auto& [name, r] : recipients_) {
        r.IsManual = false;
        r.WishID.clear();
        r.Number = -1;
        r.FText.clear();
    }
    exhausted_ = false;
    batchCount_ = 0;
}

void TGreetingThread::SetRecipients(int32_t holidayUID, const TMultiOptions* recipients, bool belated)
{
    // A negative holiday or a null list is ignored.
    if (holidayUID < 0 || !recipients)
        return;
    {
        std::lock_guard guard(lock_);
        std::set<std::string> names;
        for (int i = 0; i < recipients->Count(); ++i)
            if (const TOptionsList* s = recipients->Get(i))
                names.insert(s->FSectionName);
        // Recipients no longer listed release their held name and are removed.
        for (auto it = recipients_.begin(); it != recipients_.end();) {
            if (names.count(it->first)) {
                ++it;
            } else {
                SetWish(it->second, {});
                it = recipients_.erase(it);
            }
        }
        for (int i = 0; i < recipients->Count(); ++i) {
            const TOptionsList* s = recipients->Get(i);
            if (!s)
                continue;
            // Existing recipients keep their position and current text; only their details are
            // read again.
            Recipient& r = recipients_[s->FSectionName];
            // A non-numeric section name gives crc 0.
            r.crc = IntOr(s->FSectionName, 0);
            r.FAge = s->GetValue("FAge");
            r.age = IntOr(r.FAge, 0);
            r.audience.Read(*s);
        }

        // Belated occasions use their own UID, so switching belated on or off counts as a holiday
        // change and resets the pool.
        if (belated)
            holidayUID = BelatedUID(holidayUID);
        bool changed = holidayUID != holidayUID_;
        holidayUID_ = holidayUID;
        // A value is a filter only when every recipient shares it: FSex 1 and 2 give 0, a missing
        // FStyle counts as 1, and an empty list gives 0.
        auto common = [recipients](const char* key, int32_t missing) {
            std::set<int32_t> values;
            for (int i = 0; i < recipients->Count(); ++i)
                if (const TOptionsList* s = recipients->Get(i))
                    values.insert(s->GetInt(key, missing));
            return values.size() == 1 ? *values.begin() : 0;
        };
        const int32_t sex = common("FSex", 0), style = common("FStyle", 1), target = common("FTarget", 0);
        changed = changed || sex != sexFilter_ || style != styleFilter_ || target != targetFilter_;
        sexFilter_ = sex;
        styleFilter_ = style;
        targetFilter_ = target;
        // With holiday and filters unchanged the pool is kept, so recipients keep their texts.
        if (changed)
            ResetPool();
        // A search belongs to the last session of the chooser, and so does a failure.
        search_.clear();
        failed_.store(false);
    }
    Wake();  // pending usage lines may be reported again
    // The handler is called directly on the caller's thread, not through Raise, and anything it
    // throws is swallowed.
    std::function<void()> call;
    {
        std::lock_guard guard(proxyLock_);
        call = onGreetingsChanged_;
    }
    if (call) {
        try {
            call();
        } catch (...) {
        }
    }
}

} // namespace orlinda
