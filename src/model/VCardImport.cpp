/*
 * Turns vCard files into a plan of new people for the identity list, and then applies that plan to
 * a project. ReadVCardSource loads one file's bytes, or records why it could not. PlanVCardImport
 * parses every source and skips cards that have no name or whose name is already in the list or
 * earlier in the import. For each kept card it fills a fresh TIdentity with an unused record key,
 * sex, birthday, wedding date, e-mail and VK link, then resolves spouse references once all cards
 * are read. Between planning and applying, ChangePlannedSex can correct a guessed sex, and
 * ApplyVCardImport writes the spouse keys of existing partners and passes the new people to the
 * project.
 */
#include "model/VCardImport.h"

#include "model/MailAddress.h"

#include "core/Clock.h"
#include "core/DateTime.h"
#include "core/RecordKey.h"
#include "core/TextUtils.h"
#include "core/Unicode.h"
#include "model/BirthYear.h"
#include "model/DateRules.h"
#include "model/Project.h"
#include "model/VCardReader.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sys/stat.h>
#include <unordered_map>
#include <unordered_set>

namespace orlinda {

namespace {

// ReadVCardSource refuses files above this size, checked with stat, before any byte is read.
constexpr long long kMaxFileSize = 64LL * 1024 * 1024;

// Works byte by byte; the cast to unsigned char keeps bytes above 127 from reaching std::tolower
// as negative values, which it does not accept.
std::string Lower(std::string s)
{
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Line breaks and tabs inside a name become blanks.
std::string OneLine(std::string s)
{
    for (char& c : s)
        if (c == '\n' || c == '\r' || c == '\t')
            c = ' ';
    // Trimming after the replacement also removes the blank left by a trailing line break.
    return Trim(s);
}

// An empty string does not count, so an empty PREF or X-APPLE-OMIT-YEAR value is ignored by the
// callers.
bool AllDigits(const std::string& s)
{
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The label of an Apple-style grouped property ("item2.X-ABLabel:_$!<Anniversary>!$_").
std::string GroupLabel(const TVCard& card, const std::string& group)
{
    // An empty group would otherwise match the X-ABLABEL of any ungrouped property.
    if (group.empty())
        return {};
    // The first label of the group wins, lowercased so callers can search for "anniversary" or
    // "spouse" in "_$!<Anniversary>!$_" whatever its case.
    for (const auto& p : card.properties)
        if (p.group == group && p.name == "X-ABLABEL")
            return Lower(p.value);
    return {};
}

// Takes FN when it still has text after flattening, else builds the name from N, else returns
// empty, which makes the planner skip the card as NoName.
std::u16string CardName(const TVCard& card)
{
    if (const TVCardProperty* fn = card.Find("FN")) {
        std::string name = OneLine(VCardText(*fn, card.version));
        if (!name.empty())
            return Utf8ToUtf16(name);
    }
    if (const TVCardProperty* n = card.Find("N")) {
        // Family; Given; Additional; Prefix; Suffix -> "Given Additional Family"
        auto parts = VCardComponents(*n, card.version);
        // Pads a short N so indexes 0 to 2 are in range; "Smith;John" gives parts "Smith", "John",
        // "" and the name "John Smith".
        parts.resize(5);
        std::string name;
        for (const std::string& part : {parts[1], parts[2], parts[0]}) {
            std::string p = OneLine(part);
            if (p.empty())
                continue;
            if (!name.empty())
                name += ' ';
            name += p;
        }
        if (!name.empty())
            return Utf8ToUtf16(name);
    }
    return {};
}

// The first date among the properties, with a note for one that is not a date.
bool CardDate(const TVCard& card, const std::vector<const TVCardProperty*>& candidates, TVCardDate& date,
              std::vector<std::string>& notes, const char* what)
{
    // Tries the candidates in order and skips empty texts silently; unparsable or future dates get
    // a note labelled with what, and the first acceptable date fills date and returns true.
    for (const TVCardProperty* p : candidates) {
        const std::string text = Trim(VCardText(*p, card.version));
        if (text.empty())
            continue;
        if (ParseVCardDate(text, date)) {
            // Apple writes a year-less date in the year it names in X-APPLE-OMIT-YEAR.
            for (const auto& omit : p->Param("X-APPLE-OMIT-YEAR"))
                if (AllDigits(omit) && std::atoi(omit.c_str()) == date.year)
                    date.yearKnown = false;
            // A birthday or wedding still to come is a mistake of the card ("9999-12-31").
            if (date.yearKnown && date.year > YearOf(Now())) {
                // Only a known year after the current one is refused, e.g. "9999-12-31"; year-less
                // dates are never refused here.
                notes.push_back(std::string(what) + " lies in the future, not taken: " + text);
                continue;
            }
            return true;
        }
        notes.push_back(std::string(what) + " is not a date: " + text);
    }
    return false;
}

// Year-less dates are stored in BirthYear::StoredYear; the unknown-year flag the caller sets tells
// the two apart.
TDateTime StoredDate(const TVCardDate& d)
{
    return EncodeDate(d.yearKnown ? d.year : BirthYear::StoredYear, d.month, d.day);
}

// Matches by substring of the group's lowercased label, so an X-ABDATE grouped with
// "_$!<Anniversary>!$_" qualifies for "anniversary".
std::vector<const TVCardProperty*> Labelled(const TVCard& card, const char* name, const char* label)
{
    std::vector<const TVCardProperty*> found;
    for (const TVCardProperty* p : card.FindAll(name))
        if (GroupLabel(card, p->group).find(label) != std::string::npos)
            found.push_back(p);
    return found;
}

// Keeps the order of names, then card order within each name, so callers taking the first match
// prefer earlier names.
std::vector<const TVCardProperty*> AnyOf(const TVCard& card, std::initializer_list<const char*> names)
{
    std::vector<const TVCardProperty*> found;
    for (const char* n : names)
        for (const TVCardProperty* p : card.FindAll(n))
            found.push_back(p);
    return found;
}

// Android's own dates, "X-ANDROID-CUSTOM:vnd.android.cursor.item/contact_event;DATE;TYPE":
// those of the type given (1 an anniversary), as properties holding the date.
std::vector<TVCardProperty> AndroidEvents(const TVCard& card, const std::string& type)
{
    // Builds copies rather than pointers, so a caller holding pointers into the result must keep
    // the vector alive, as ReadVCardFields does.
    std::vector<TVCardProperty> events;
    for (const TVCardProperty* p : card.FindAll("X-ANDROID-CUSTOM")) {
        const auto parts = VCardComponents(*p, card.version);
        // Needs at least three components; "vnd.android.cursor.item/contact_event;2001-06-09;1"
        // with type "1" yields a property valued "2001-06-09".
        if (parts.size() < 3 || Trim(parts[0]) != "vnd.android.cursor.item/contact_event" || Trim(parts[2]) != type)
            continue;
        TVCardProperty date;
        date.name = "X-ANDROID-CUSTOM";
        date.value = Trim(parts[1]);
        events.push_back(std::move(date));
    }
    return events;
}

// The sex the card gives (GENDER of version 4: "M", "F", "O", "N", "U"; X-GENDER "Male",
// "Female"; a Russian phone's "Ж"/"М"), else the one the name tells; nothing when the card
// says "other" or "none", or nothing tells.
TSexGuess CardSex(const TVCard& card, const std::u16string& name)
{
    // The first gender property with a value other than empty, "u" or "unknown" decides; any other
    // value, such as "O", gives no sex but still counts as the card's answer, so the name is not
    // consulted.
    for (const TVCardProperty* p : AnyOf(card, {"GENDER", "X-GENDER", "X-EVOLUTION-GENDER", "X-SEX"})) {
        const std::string l = Lower(Trim(VCardComponents(*p, card.version).front()));
        if (l.empty() || l == "u" || l == "unknown")
            continue;
        if (l == "f" || l == "female" || l == "w" || l == "woman" || l.rfind("\xD0\xB6", 0) == 0 /* ж */
            || l.rfind("\xD0\x96", 0) == 0 /* Ж */)
            return {'f', TSexClue::Card};
        if (l == "m" || l == "male" || l == "man" || l.rfind("\xD0\xBC", 0) == 0 /* м */
            || l.rfind("\xD0\x9C", 0) == 0 /* М */)
            return {'m', TSexClue::Card};
        return {0, TSexClue::Card};
    }
    // Without a deciding property, N's family, given and additional parts, padded to three, go to
    // GuessSexFromName with the display name.
    std::vector<std::string> parts;
    if (const TVCardProperty* n = card.Find("N"))
        parts = VCardComponents(*n, card.version);
    parts.resize(3);
    return GuessSexFromName(Utf8ToUtf16(parts[0]), Utf8ToUtf16(parts[1]), Utf8ToUtf16(parts[2]), name);
}

// A numeric PREF of at most four digits gives the rank, which keeps atoi from overflowing;
// TYPE=pref ranks 1, and anything else ranks INT_MAX, the lowest priority.
int PrefRank(const TVCardProperty& p)
{
    for (const auto& v : p.Param("PREF"))
        if (AllDigits(v) && v.size() < 5)
            return std::atoi(v.c_str());
    return p.HasType("pref") ? 1 : INT_MAX;
}

// The strict comparison keeps the earlier address on ties, and blank addresses are never chosen;
// "a@x" without pref then "b@x;PREF=2" picks b@x, since 2 < INT_MAX.
std::string PreferredEmail(const TVCard& card)
{
    const TVCardProperty* best = nullptr;
    int bestRank = INT_MAX;
    for (const TVCardProperty* p : card.FindAll("EMAIL")) {
        if (Trim(VCardText(*p, card.version)).empty())
            continue;
        const int rank = PrefRank(*p);
        if (!best || rank < bestRank) {
            best = p;
            bestRank = rank;
        }
    }
    return best ? Trim(VCardText(*best, card.version)) : std::string();
}

bool IsVkontakteUrl(const std::string& url)
{
    std::string rest = Lower(Trim(url));
    if (const size_t scheme = rest.find("://"); scheme != std::string::npos)
        rest = rest.substr(scheme + 3);
    std::string host = rest.substr(0, rest.find_first_of("/?#"));
    if (const size_t at = host.rfind('@'); at != std::string::npos)
        host = host.substr(at + 1);
    host = host.substr(0, host.find(':'));
    for (const char* prefix : {"www.", "m."})
        if (host.rfind(prefix, 0) == 0)
            host = host.substr(std::string(prefix).size());
    return host == "vk.com" || host == "vk.ru" || host == "vkontakte.ru";
}

// Returns the first matching property's text, trimmed but otherwise unchanged.
std::string VkontakteUrl(const TVCard& card)
{
    for (const TVCardProperty* p : AnyOf(card, {"URL", "X-SOCIALPROFILE", "X-VKONTAKTE"})) {
        const std::string url = Trim(VCardText(*p, card.version));
        if (IsVkontakteUrl(url))
            return url;
    }
    return {};
}

// How the card names its spouse: a name, or a UID ("urn:uuid:…") of another card.
std::string SpouseReference(const TVCard& card)
{
    // Priority: RELATED with TYPE=spouse, then the first non-empty vendor spouse field, then an
    // X-ABRELATEDNAMES labelled spouse.
    for (const TVCardProperty* p : card.FindAll("RELATED"))
        if (p->HasType("spouse"))
            return Trim(VCardText(*p, card.version));
    for (const TVCardProperty* p :
         AnyOf(card, {"X-SPOUSE", "X-EVOLUTION-SPOUSE", "X-KADDRESSBOOK-X-SPOUSESNAME", "X-MS-SPOUSE"})) {
        const std::string v = OneLine(VCardText(*p, card.version));
        if (!v.empty())
            return v;
    }
    // The loop returns on its first element, so only the first labelled property is used.
    for (const TVCardProperty* p : Labelled(card, "X-ABRELATEDNAMES", "spouse"))
        return OneLine(VCardText(*p, card.version));
    return {};
}

// Lowercased and trimmed so it can be compared with references passed through UidOf.
std::string CardUid(const TVCard& card)
{
    const TVCardProperty* uid = card.Find("UID");
    return uid ? Lower(Trim(VCardText(*uid, card.version))) : std::string();
}

// References are only lowercased before the UID lookup, so a reference matches a card UID only
// when both have the same text apart from case.
std::string UidOf(const std::string& reference)
{
    std::string r = Lower(reference);
    return r;
}

std::string ToCp1251(const std::string& utf8)
{
    return Utf8ToCp1251(utf8);
}

// A record key that no one has yet.
struct TKeys {
    // Holds the keys of people already in the list and every key issued during this import.
    std::unordered_set<std::string> used;
    int32_t next = 0;       // where counting on goes on from: never from 0 again
    bool counting = false;  // keys of the clock ran out once: count on from then on
};

// Draws up to 16 program keys until one is unused; once more than 1000 keys are known, or 16 draws
// collide, it switches for good to date-based keys with a rising counter.
std::string FreshKey(TKeys& keys)
{
    // The first people get keys as the program gives them; a large import counts on from
    // the day's keys at once (drawing a key reseeds the generator: slow by the million).
    for (int attempt = 0; attempt < 16 && !keys.counting; ++attempt) {
        std::string key = NewRecordKey();
        if (keys.used.insert(key).second) {
            keys.counting = keys.used.size() > 1000;
            return key;
        }
    }
    // Reached after 16 colliding draws, and at once when counting was already on.
    keys.counting = true;
    // Keys drawn in the same clock tick repeat: count on from the last one.
    const CivilDate today = DecodeDate(Now());
    // A return leaves keys.next on the number just issued, so the next call first retries it,
    // fails the insert, and moves on.
    for (;; ++keys.next) {
        std::string key = FormatRecordKey(today.year, today.month, today.day, keys.next);
        if (keys.used.insert(key).second)
            return key;
    }
}

// Spouse references are kept until all cards are read, so a card can name a spouse whose card
// comes later.
struct PendingSpouse {
    size_t person;          // index into plan.people
    std::string reference;  // name or UID
};

} // namespace

// Accepts --MMDD or --MM-DD (year unknown), YYYY-MM-DD, YYYYMMDD and DD.MM.YYYY, after cutting at
// the first T or t past the start; "1985-03-07T10:00Z" gives 1985-03-07. date changes only on
// success.
bool ParseVCardDate(const std::string& input, TVCardDate& date)
{
    std::string text = Trim(input);
    // A time or zone after the date is of no use for a day of the year.
    if (const size_t t = text.find_first_of("Tt"); t != std::string::npos && t > 0)
        text = text.substr(0, t);
    TVCardDate d;
    auto digits = [&](size_t from, size_t count) { return std::atoi(text.substr(from, count).c_str()); };
    std::string compact;
    for (char c : text)
        if (c != '-')
            compact.push_back(c);
    // "--0307" gives month 3, day 7, year unknown.
    if (text.rfind("--", 0) == 0) {
        // --MMDD or --MM-DD
        std::string rest = text.substr(2);
        rest.erase(std::remove(rest.begin(), rest.end(), '-'), rest.end());
        if (rest.size() != 4 || !AllDigits(rest))
            return false;
        d.yearKnown = false;
        d.year = BirthYear::StoredYear;
        d.month = std::atoi(rest.substr(0, 2).c_str());
        d.day = std::atoi(rest.substr(2, 2).c_str());
    } else if (text.size() == 10 && text[4] == '-' && text[7] == '-' && AllDigits(compact) && compact.size() == 8) {
        d.year = digits(0, 4);
        d.month = digits(5, 2);
        d.day = digits(8, 2);
    } else if (text.size() == 8 && AllDigits(text)) {
        d.year = digits(0, 4);
        d.month = digits(4, 2);
        d.day = digits(6, 2);
    } else if (text.size() == 10 && text[2] == '.' && text[5] == '.') {
        // dd.mm.yyyy, as some Russian address books write it
        const std::string dd = text.substr(0, 2), mm = text.substr(3, 2), yy = text.substr(6, 4);
        if (!AllDigits(dd) || !AllDigits(mm) || !AllDigits(yy))
            return false;
        d.day = std::atoi(dd.c_str());
        d.month = std::atoi(mm.c_str());
        d.year = std::atoi(yy.c_str());
    } else {
        return false;
    }
    // Years 0 and 1604 mean an unknown year rather than an error.
    if (d.yearKnown && (d.year == 0 || d.year == 1604)) {
        d.yearKnown = false;
        d.year = BirthYear::StoredYear;
    }
    // Other known years before 1800 are refused.
    if (d.yearKnown && d.year < 1800)
        return false;
    // Rejects impossible days such as "1990-02-30"; year-less dates are checked in StoredYear, so
    // whether 02-29 passes depends on that year.
    if (!IsValidDate(d.yearKnown ? d.year : BirthYear::StoredYear, d.month, d.day))
        return false;
    date = d;
    return true;
}

// Fills sex, birthday, wedding date, e-mail and VK link, and adds a note for each value that was
// rejected; returns the sex guess for the import entry.
TSexGuess ReadVCardFields(const TVCard& card, TIdentity& person, std::vector<std::string>& notes)
{
    const TSexGuess sex = CardSex(card, CardName(card));
    person.SetSex(sex.sex);

    TVCardDate date;
    if (CardDate(card, card.FindAll("BDAY"), date, notes, "birthday")) {
        person.FBirthday = StoredDate(date);
        SetBirthYearUnknown(person, !date.yearKnown);
    }
    auto anniversaries = AnyOf(card, {"ANNIVERSARY", "X-ANNIVERSARY", "X-EVOLUTION-ANNIVERSARY",
                                      "X-MS-ANNIVERSARY", "X-KADDRESSBOOK-X-ANNIVERSARY"});
    for (const TVCardProperty* p : Labelled(card, "X-ABDATE", "anniversary"))
        anniversaries.push_back(p);
    // anniversaries points into androidDates, so this vector must outlive the CardDate call below.
    const std::vector<TVCardProperty> androidDates = AndroidEvents(card, "1");
    for (const TVCardProperty& p : androidDates)
        anniversaries.push_back(&p);
    if (CardDate(card, anniversaries, date, notes, "wedding date")) {
        person.FMarriageDate = StoredDate(date);
        person.FMarriageCongrat = 1;
        SetMarriageYearUnknown(person, !date.yearKnown);
    }

    const std::string email = PreferredEmail(card);
    person.FEmail = ToCp1251(email);
    // The address is stored in CP1251; if converting back does not give the same text, some
    // character could not be stored, so the address is dropped with a note.
    if (Cp1251ToUtf8(person.FEmail) != email) {
        person.FEmail.clear();
        notes.push_back("e-mail address with characters that cannot be stored: " + email);
    } else if (!email.empty() && !IsValidMailbox(email, false)) {
        // A line break or a blank would end up in the mail server's commands.
        person.FEmail.clear();
        notes.push_back("not an e-mail address a mail server takes: " + OneLine(email));
    }
    // A VK link is stored and also sets CongratType to 1.
    if (const std::string vk = VkontakteUrl(card); !vk.empty()) {
        person.SetOption(IdentityOptions::URLVkontakte, ToCp1251(vk));
        person.SetIntOption(IdentityOptions::CongratType, 1);
    }
    return sex;
}

std::u16string VCardName(const TVCard& card)
{
    return CardName(card);
}

std::string VCardUid(const TVCard& card)
{
    return CardUid(card);
}

// Failures do not throw: each leaves bytes empty and an error text that the planner reports as a
// failed file. stat runs before opening so that directories and oversized files are refused.
TVCardSource ReadVCardSource(const std::string& fileName)
{
    TVCardSource source;
    source.file = fileName;
    struct stat st {};
    if (::stat(fileName.c_str(), &st) != 0) {
        source.error = "no such file";
        return source;
    }
    if (!S_ISREG(st.st_mode)) {
        source.error = "not a file";
        return source;
    }
    if (st.st_size > kMaxFileSize) {
        source.error = "larger than 64 MiB";
        return source;
    }
    std::ifstream in(fileName, std::ios::binary);
    if (!in) {
        source.error = "cannot be read";
        return source;
    }
    source.bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    // An I/O error midway keeps the bytes read so far, with the error set; the planner then
    // reports the file as failed.
    if (in.bad())
        source.error = "cannot be read";
    return source;
}

// Classifies every card as added, present or skipped and every unreadable source as failed,
// reporting progress as it goes. If progress returns false, it returns an empty plan marked
// cancelled.
TVCardImportPlan PlanVCardImport(const std::vector<TVCardSource>& sources, const TIdentityList& existing,
                                 const TVCardProgress& progress)
{
    TVCardImportPlan plan;
    // Progress goes by bytes: the files read before, and the cards read of this one.
    double totalBytes = 0, doneBytes = 0;
    for (const TVCardSource& source : sources)
        totalBytes += static_cast<double>(source.bytes.size());
    // Two files of 100 and 300 bytes, at card 512 of 1024 in the second: (100 + 300 × 0.5) / 400 =
    // 0.625. Without a callback, or when all sources are empty, it never cancels.
    auto goOn = [&](double sourceBytes, size_t card, size_t cards) {
        if (!progress || totalBytes <= 0)
            return true;
        const double within = cards == 0 ? 1.0 : static_cast<double>(card) / static_cast<double>(cards);
        return progress((doneBytes + sourceBytes * within) / totalBytes);
    };
    // Discards everything planned so far, so a cancelled plan adds nothing.
    auto cancel = [&plan] {
        plan = TVCardImportPlan{};
        plan.cancelled = true;
        return std::move(plan);
    };
    std::unordered_map<int32_t, const TIdentity*> existingByKey;
    // Whether a card is someone already there goes by the name itself: two names may
    // share a checksum.
    std::unordered_set<std::u16string> existingNames;
    TKeys usedKeys;
    // Existing record keys seed usedKeys so FreshKey never reissues one; emplace keeps the first
    // person for a shared checksum.
    for (int i = 0; i < existing.Count(); ++i) {
        const TIdentity* person = existing.Get(i);
        existingByKey.emplace(person->IdentityCRC(), person);
        existingNames.insert(TrimWide(person->FDisplayName));
        usedKeys.used.insert(person->FName);
    }
    std::unordered_map<int32_t, size_t> importedByKey;  // name key -> index into plan.people
    std::unordered_map<std::u16string, size_t> importedByName;
    std::unordered_map<std::string, size_t> importedByUid;
    std::vector<PendingSpouse> spouses;

    for (const TVCardSource& source : sources) {
        if (!source.error.empty()) {
            plan.failedFiles.push_back(source);
            continue;
        }
        const double sourceBytes = static_cast<double>(source.bytes.size());
        const std::vector<TVCard> cards = ReadVCards(source.bytes);
        // A readable file without cards is reported as NoCards, with the bytes dropped from the
        // copy.
        if (cards.empty()) {
            doneBytes += sourceBytes;
            TVCardSource failed = source;
            failed.bytes.clear();
            failed.error = VCardImportReason::NoCards;
            plan.failedFiles.push_back(std::move(failed));
            continue;
        }
        for (size_t c = 0; c < cards.size(); ++c) {
            // Progress is asked at card 0 and every 512 cards after.
            if (c % 512 == 0 && !goOn(sourceBytes, c, cards.size()))
                return cancel();
            const TVCard& card = cards[c];
            TVCardImportEntry entry;
            entry.file = source.file;
            entry.card = static_cast<int>(c + 1);
            entry.name = CardName(card);
            if (entry.name.empty()) {
                entry.reason = VCardImportReason::NoName;
                plan.skipped.push_back(std::move(entry));
                continue;
            }
            if (entry.name.find(u'\0') != std::u16string::npos) {
                entry.reason = VCardImportReason::NulInName;
                plan.skipped.push_back(std::move(entry));
                continue;
            }
            const int32_t key = IdentityCRC(entry.name);
            const std::u16string trimmed = TrimWide(entry.name);
            // Duplicates are found by trimmed name, first against the list and then against
            // earlier cards of this import.
            if (existingNames.count(trimmed)) {
                entry.reason = VCardImportReason::InList;
                plan.present.push_back(std::move(entry));
                continue;
            }
            if (importedByName.count(trimmed)) {
                entry.reason = VCardImportReason::EarlierInImport;
                plan.present.push_back(std::move(entry));
                continue;
            }
            if (card.unterminated)
                entry.notes.push_back("the card has no END:VCARD; it was read up to where the next card begins");
            for (const char* field : {"FN", "N"})
                if (const TVCardProperty* p = card.Find(field); p && p->undecoded) {
                    entry.notes.push_back("the name's charset " + p->Param("CHARSET").front() +
                                          " could not be read: check the name");
                    break;
                }
            // A shared checksum only adds a note; the card is still added.
            if (existingByKey.count(key) || importedByKey.count(key))
                entry.notes.push_back("another name has the same identity number; greetings to the two may be "
                                      "taken for one another");

            auto person = std::make_unique<TIdentity>();
            person->FName = FreshKey(usedKeys);
            person->FDisplayName = entry.name;
            const TSexGuess sex = ReadVCardFields(card, *person, entry.notes);
            entry.sex = sex.sex;
            entry.sexClue = sex.clue;

            // people and added are pushed together, so one index serves both; ChangePlannedSex and
            // the spouse loop rely on this.
            const size_t index = plan.people.size();
            importedByKey.emplace(key, index);
            importedByName.emplace(trimmed, index);
            if (std::string uid = CardUid(card); !uid.empty())
                importedByUid.emplace(uid, index);
            if (std::string spouse = SpouseReference(card); !spouse.empty())
                spouses.push_back({index, spouse});
            plan.people.push_back(std::move(person));
            plan.added.push_back(std::move(entry));
        }
        doneBytes += sourceBytes;
    }
    // With doneBytes now equal to totalBytes, this reports 1.0.
    if (!goOn(0, 0, 0))
        return cancel();

    // Spouses: another person of this import (by UID or name), else one already in the list.
    std::map<std::string, std::string> existingPartner;  // existing key -> new spouse key
    // Links each pending spouse to a new person found by UID, else to one found by name checksum
    // among new people and then existing ones; a failure only adds a note.
    for (const PendingSpouse& pending : spouses) {
        TIdentity& person = *plan.people[pending.person];
        auto& notes = plan.added[pending.person].notes;
        // Skipped when a partner processed earlier already linked back to this person.
        if (!person.FSpouse.empty())
            continue;  // already linked from the other side
        const TIdentity* target = nullptr;
        bool targetIsNew = false;
        if (auto u = importedByUid.find(UidOf(pending.reference)); u != importedByUid.end()) {
            target = plan.people[u->second].get();
            targetIsNew = true;
        } else {
            std::string name = pending.reference;
            const std::string lower = Lower(name);
            // A "text:" prefix in any case is removed before the name is matched.
            if (lower.rfind("text:", 0) == 0)
                name = name.substr(5);
            const int32_t key = IdentityCRC(Utf8ToUtf16(Trim(name)));
            if (auto n = importedByKey.find(key); n != importedByKey.end()) {
                target = plan.people[n->second].get();
                targetIsNew = true;
            } else if (auto e = existingByKey.find(key); e != existingByKey.end()) {
                target = e->second;
            }
        }
        if (!target) {
            notes.push_back("spouse not found: " + pending.reference);
            continue;
        }
        // A card naming itself is ignored without a note.
        if (target == &person)
            continue;
        if (targetIsNew) {
            auto* partner = const_cast<TIdentity*>(target);
            // Linking the same pair again is allowed; only a different partner blocks it.
            if (!partner->FSpouse.empty() && partner->FSpouse != person.FName) {
                notes.push_back("spouse is already linked to another person: " + pending.reference);
                continue;
            }
            person.FSpouse = partner->FName;
            partner->FSpouse = person.FName;
        } else {
            // An existing person already married, or already claimed by an earlier card of this
            // import, is not linked again.
            if (!target->FSpouse.empty() || existingPartner.count(target->FName)) {
                notes.push_back("spouse is already linked to another person: " + pending.reference);
                continue;
            }
            person.FSpouse = target->FName;
            existingPartner.emplace(target->FName, person.FName);
            // The existing person's side is written later, by ApplyVCardImport from spouseLinks.
            plan.spouseLinks.emplace_back(target->FName, person.FName);
        }
    }
    return plan;
}

// Returns false for an index out of range or a missing person. Any value other than 'f' or 'm'
// means unknown, and the clue becomes Chosen only when the value actually changes.
bool ChangePlannedSex(TVCardImportPlan& plan, size_t added, char sex)
{
    if (added >= plan.added.size() || added >= plan.people.size() || !plan.people[added])
        return false;
    if (sex != 'f' && sex != 'm')
        sex = 0;
    TVCardImportEntry& entry = plan.added[added];
    if (entry.sex != sex) {
        entry.sex = sex;
        entry.sexClue = TSexClue::Chosen;
    }
    plan.people[added]->SetSex(sex);
    return true;
}

bool ApplyVCardImport(TVCardImportPlan& plan, TProject& project)
{
    // An existing partner no longer found by key is skipped silently; changed lists only those
    // updated, for AddIdentities.
    std::vector<TIdentity*> changed;
    for (const auto& [existingKey, newKey] : plan.spouseLinks)
        if (TIdentity* partner = project.Identities().FindByName(existingKey)) {
            partner->FSpouse = newKey;
            changed.push_back(partner);
        }
    return project.AddIdentities(std::move(plan.people), changed);
}

} // namespace orlinda
