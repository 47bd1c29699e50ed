/*
 * Turns a holiday binding into the chooser's occasion, its recipient rows and queued greetings.
 * ChooserOccasion derives the holiday number, the service identifier and the year.
 * BuildRecipientRows resolves the binding's named people by identity number, sorts them, and fills
 * one options section per person with age, sex, style, target and a Status. That Status comes from
 * the greeting history, the send queue and the channel address. ConfirmGreetings later reads those
 * rows back and adds a waiting greeting for each ticked row without Status that has a text,
 * removing earlier failed greetings for the same person and day.
 */
#include "model/ChooserRecipients.h"

#include "core/MultiOptions.h"
#include "core/OptionsList.h"
#include "core/RecordKey.h"
#include "core/TextUtils.h"
#include "core/Utf8.h"
#include "core/ValueEscaping.h"
#include "model/BirthYear.h"
#include "model/Greeting.h"
#include "model/GreetingQueue.h"
#include "model/Holiday.h"
#include "model/Holiminder.h"
#include "model/Identity.h"
#include "model/Project.h"
#include "model/Settings.h"
#include "model/SettingsKeys.h"
#include "model/UsageHistory.h"

#include <algorithm>
#include <charconv>
#include <memory>
#include <set>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace orlinda {

namespace {

bool IsBlank(char c)
{
    // Spaces and control bytes count as blank; bytes of 0x80 and above (UTF-8 parts) do not.
    return static_cast<unsigned char>(c) <= ' ';
}

std::string Trimmed(const std::string& text)
{
    size_t b = 0, e = text.size();
    while (b < e && IsBlank(text[b]))
        ++b;
    while (e > b && IsBlank(text[e - 1]))
        --e;
    return text.substr(b, e - b);
}

bool LessNoCase(const std::u16string& a, const std::u16string& b)
{
    // Each UTF-16 unit is compared after FoldCase, so the order is code-unit order of the folded
    // text.
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                        [](char16_t x, char16_t y) { return FoldCase(x) < FoldCase(y); });
}

int32_t OptionInt(const TOptionsList& options, const char* key)
{
    int32_t v = 0;
    // A missing or malformed value reads as 0.
    return ParseWhole(options.GetValue(key), v) ? v : 0;
}

// A key for the send queue that no queued greeting has yet.
std::string UniqueGreetingName(const TGreetingList& queue)
{
    std::string name = NewRecordKey();
    // A taken key is replaced by a fresh one with a counter suffix until no queued greeting has
    // it.
    for (int n = 1; queue.FindByName(name); ++n)
        name = NewRecordKey() + "-" + std::to_string(n);
    return name;
}

} // namespace

bool ParseWhole(const std::string& text, int32_t& value)
{
    const char* b = text.data();
    const char* e = b + text.size();
    // A leading '+' is skipped by hand because std::from_chars accepts only '-'. Example: "+42"
    // gives 42, while "", "+", "42x" and out-of-range text give false. value is left unchanged on
    // failure.
    if (b != e && *b == '+')
        ++b;
    if (b == e)
        return false;
    int32_t v = 0;
    auto [p, ec] = std::from_chars(b, e, v);
    if (ec != std::errc() || p != e)
        return false;
    value = v;
    return true;
}

TChooserOccasion ChooserOccasion(const THolidayList& holidays, const THoliminder& binding)
{
    TChooserOccasion o;
    int32_t id = -1;
    // A binding name that is not a number gives holidayID -1.
    o.holidayID = ParseWhole(binding.FName, id) ? id : -1;
    std::string uid = binding.FName;
    if (const THoliday* h = holidays.FindByName(binding.FName)) {
        // Malformed holiday options are ignored, and an empty UID keeps the binding's own name.
        try {
            TOptionsList options;
            options.SetText(h->FOptions);
            if (std::string v = options.GetValue(HolidayKeys::UID); !v.empty())
                uid = v;
        } catch (...) {
        }
    }
    int32_t u = 0;
    // A UID that is not a number falls back to holidayID.
    o.holidayUID = ParseWhole(uid, u) ? u : o.holidayID;
    o.year = DecodeDate(binding.FDate).year;
    return o;
}

bool IsRowToSend(const TOptionsList& row)
{
    return row.GetValue("Status").empty() && row.GetBool("IsChecked");
}

int32_t RowCongratType(const TOptionsList& row)
{
    return OptionInt(row, IdentityOptions::CongratType);
}

namespace {

// The people the occasion's greetings in the queue are for, found in one pass: those waiting
// or being sent.
std::unordered_set<int32_t> PeopleBeingGreeted(const TGreetingList& queue, const TChooserOccasion& occasion)
{
    std::unordered_set<int32_t> people;
    for (int i = 0; i < queue.Count(); ++i) {
        const TGreeting* g = queue.Get(i);
        // Statuses ordered before GreetingSent count as still waiting or being sent.
        if (g->FHolidayID == occasion.holidayID && g->FStatus < GreetingSent)
            people.insert(g->FIdentityCRC);
    }
    return people;
}

std::string StatusOf(TProject& project, const TOptionsList& row, int32_t identityCRC, const TChooserOccasion& occasion,
                     const std::unordered_set<int32_t>& beingGreeted)
{
    // The checks run in order: history first, then the queue, then the channel's address. The
    // first match decides.
    if (project.Greeter().History().WasGreeted(identityCRC, occasion.holidayID, occasion.year))
        return RecipientStatus::Sent;
    if (beingGreeted.count(identityCRC))
        return RecipientStatus::Sending;
    switch (RowCongratType(row)) {
    case GreetingEmail:
        if (row.GetValue("Email").empty())
            return RecipientStatus::NoEmail;
        break;
    case GreetingVkontakteMessage:
    case GreetingVkontakteWall:
        // For these channels only the key's presence is checked, whereas an e-mail needs a
        // non-empty value.
        if (row.IndexOfName(IdentityOptions::URLVkontakte) < 0)
            return RecipientStatus::NoURLVkontakte;
        break;
    case GreetingOdnoklassnikiMessage:
    case GreetingOdnoklassnikiForum:
        if (row.IndexOfName(IdentityOptions::URLOdnoklassniki) < 0)
            return RecipientStatus::NoURLOdnoklassniki;
        break;
    default:
        break;
    }
    return {};
}

} // namespace

std::string RowStatus(TProject& project, const TOptionsList& row, int32_t identityCRC,
                      const TChooserOccasion& occasion)
{
    return StatusOf(project, row, identityCRC, occasion, PeopleBeingGreeted(project.Greetings(), occasion));
}

int BuildRecipientRows(TProject& project, const THoliminder& binding, const TChooserOccasion& occasion,
                       TMultiOptions& rows)
{
    rows.Clear();
    // Blank recipients end here with no rows.
    if (Trimmed(binding.FRecipients).empty())
        return ChooserResult::NobodyToGreet;

    TOptionsList named;
    named.SetText(binding.FRecipients);
    // People by identity number and the queue by person, each built once: a holiday may
    // name thousands of people.
    std::unordered_map<int32_t, TIdentity*> byCRC;
    byCRC.reserve(static_cast<size_t>(project.Identities().Count()));
    for (int i = 0; i < project.Identities().Count(); ++i) {
        TIdentity* person = project.Identities().Get(i);
        byCRC.emplace(person->IdentityCRC(), person);  // the first of a name, as FindIdentityByCRC
    }
    const std::unordered_set<int32_t> beingGreeted = PeopleBeingGreeted(project.Greetings(), occasion);
    std::unordered_map<int32_t, const TGreeting*> failedFor;
    for (int i = 0; i < project.Greetings().Count(); ++i) {
        const TGreeting* g = project.Greetings().Get(i);
        // emplace keeps the first failed greeting found for each person.
        if (IsFailed(*g) && IsOfOccasion(*g, occasion.holidayID, binding.FDate))
            failedFor.emplace(g->FIdentityCRC, g);
    }
    std::vector<TIdentity*> people;
    std::set<TIdentity*> seen;
    for (int i = 0; i < named.Count(); ++i) {
        const std::string value = named.Value(i);
        if (Trimmed(value).empty())
            continue;
        const std::u16string name = Utf8DecodeWide(UnescapeValue(value));
        const auto found = byCRC.find(IdentityCRC(name));
        TIdentity* person = found == byCRC.end() ? nullptr : found->second;
        // Names that match nobody are dropped, and a person named twice is added once.
        if (person && seen.insert(person).second)
            people.push_back(person);
    }
    // stable_sort keeps the binding's order for names equal without case.
    std::stable_sort(people.begin(), people.end(), [](const TIdentity* a, const TIdentity* b) {
        return LessNoCase(a->FDisplayName, b->FDisplayName);
    });

    bool anyone = false;
    for (TIdentity* person : people) {
        const int32_t crc = person->IdentityCRC();
        // Each person comes once (by number), so no section of that name exists yet.
        TOptionsList* row = rows.AddSection();
        row->FSectionName = std::to_string(crc);
        try {
            // Malformed person options are ignored; the values set next overwrite any copies read
            // from them.
            row->SetText(person->FOptions);
        } catch (...) {
        }
        row->SetValue("Email", person->FEmail);
        row->SetValue("Name", Utf8EncodeWide(person->FDisplayName));
        // On a wedding anniversary the greetings' age bounds are years of marriage.
        row->SetInt("FAge", occasion.holidayID == 2 ? MarriageYearsOn(*person, binding.FDate)
                                                    : AgeOn(*person, binding.FDate));
        // A person whose sex nothing told gets the texts for either (0 passes only those).
        row->SetInt("FSex", person->IsFemale() ? 2 : person->IsSexUnknown() ? 0 : 1);
        // The stored style is shifted by one, so a missing style (0) gives FStyle 1.
        row->SetInt("FStyle", OptionInt(*row, IdentityOptions::Style) + 1);
        row->SetInt("FTarget", OptionInt(*row, IdentityOptions::Target));
        const std::string status = StatusOf(project, *row, crc, occasion, beingGreeted);
        row->SetValue("Status", status);
        // A greeting that failed before: its reason, and its text and its text's number back
        // in the row, so that nothing the user chose is lost.
        if (const auto failedOne = failedFor.find(crc); failedOne != failedFor.end() && status.empty()) {
            const TGreeting* failed = failedOne->second;
            row->SetValue("Failure", Utf8EncodeWide(FailureText(*failed)));
            row->SetValue("FText", Utf8EncodeWide(failed->FText));
            row->SetValue("WishID", failed->FWishID != 0 ? std::to_string(failed->FWishID) : std::string());
        }
        if (status.empty()) {
            row->SetBool("IsChecked", true);
            anyone = true;
        }
    }
    // AllGreeted also covers a binding whose names matched nobody, since then no row was ticked.
    return anyone ? ChooserResult::Nothing : ChooserResult::AllGreeted;
}

int ConfirmGreetings(TProject& project, const THoliminder& binding, const TChooserOccasion& occasion,
                     const TMultiOptions& rows, const std::u16string& subject)
{
    bool missingText = false;
    int queued = 0;
    const std::string sender = Settings().GetValue(SettingsKey::Sender);
    for (int i = 0; i < rows.Count(); ++i) {
        const TOptionsList* row = rows.Get(i);
        // Null rows and rows that are unticked or have a Status are skipped.
        if (!row || !IsRowToSend(*row))
            continue;
        const std::string text = row->GetValue("FText");
        // A ticked row without text is remembered for the result and queues nothing.
        if (text.empty()) {
            missingText = true;
            continue;
        }
        try {
            auto g = std::make_unique<TGreeting>();
            g->FName = UniqueGreetingName(project.Greetings());
            int32_t wish = 0;
            g->FWishID = ParseWhole(row->GetValue("WishID"), wish) ? wish : 0;
            g->FHolidayID = occasion.holidayID;
            int32_t crc = 0;
            // A section name that is not a number leaves the identity number 0.
            ParseWhole(row->FSectionName, crc);
            g->FIdentityCRC = crc;
            g->FText = Utf8DecodeWide(text);
            g->FSubject = subject;
            g->FSender = sender;
            g->FStatus = GreetingWaiting;
            g->FType = RowCongratType(*row);
            g->FDate = binding.FDate;
            // Other channel types get no recipient address.
            switch (g->FType) {
            case GreetingEmail:
                g->FRecipient = row->GetValue("Email");
                break;
            case GreetingVkontakteMessage:
            case GreetingVkontakteWall:
                g->FRecipient = row->GetValue(IdentityOptions::URLVkontakte);
                break;
            case GreetingOdnoklassnikiMessage:
            case GreetingOdnoklassnikiForum:
                g->FRecipient = row->GetValue(IdentityOptions::URLOdnoklassniki);
                break;
            default:
                break;
            }
            // The greeting replaces one that failed for the same person and day.
            while (const TGreeting* old = FailedGreetingFor(project.Greetings(), g->FHolidayID, g->FDate, g->FIdentityCRC))
                project.Greetings().Delete(project.Greetings().IndexOf(old));
            if (!project.Greetings().Add(std::move(g)))
                ++queued;
        } catch (...) {
        }
    }
    // Example: two rows queued and one without text gives QueuedSomeMissing; nothing queued with a
    // row missing text gives NoTexts.
    if (queued > 0)
        return missingText ? ChooserResult::QueuedSomeMissing : ChooserResult::Queued;
    return missingText ? ChooserResult::NoTexts : ChooserResult::Nothing;
}

} // namespace orlinda
