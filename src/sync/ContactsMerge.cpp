/*
 * Turns the fetched card changes of all books into a plan of people to add and people to update,
 * then applies it. PlanContactsMerge indexes people by their CardUID option, and those without one
 * by trimmed display name. Each changed card links by UID, else claims a same-named unlinked
 * person, else becomes a new person with a fresh record key. Updates are made on copies held in
 * the plan, removals only set CardRemoved, and updates that change nothing are dropped.
 * ApplyContactsMerge copies the updates over the people and hands everything to the project in one
 * call.
 */
#include "sync/ContactsMerge.h"

#include "core/Digest.h"
#include "core/RecordKey.h"
#include "core/TextUtils.h"
#include "core/Unicode.h"
#include "model/BirthYear.h"
#include "model/Project.h"
#include "model/VCardImport.h"
#include "model/VCardReader.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

namespace orlinda {

namespace {

// The UID a person is linked by: the card's own when it is plain printable ASCII, else a
// digest of it; a card without one is known by its place on the server.
std::string LinkUid(const TVCard& card, const std::string& bookUrl, const std::string& hrefKey)
{
    // A UID with a space, a byte outside printable ASCII, or more than 200 characters becomes
    // "md5:" plus its digest. An empty UID is tied to the book URL and HrefKey, so a moved card of
    // that kind gets a new link.
    const std::string uid = VCardUid(card);
    if (uid.empty())
        return "href:" + Md5Hex(bookUrl + " " + hrefKey);
    const bool plain = uid.size() <= 200 && std::all_of(uid.begin(), uid.end(), [](char c) {
                           return static_cast<unsigned char>(c) > ' ' && static_cast<unsigned char>(c) < 0x7F;
                       });
    return plain ? uid : "md5:" + Md5Hex(uid);
}

// Compares the fields a card can set plus the options, so a new CardUID or CardRemoved value alone
// counts as a change.
bool SameFields(const TIdentity& a, const TIdentity& b)
{
    return a.FDisplayName == b.FDisplayName && a.FEmail == b.FEmail && a.FBirthday == b.FBirthday &&
           a.FMarriageDate == b.FMarriageDate && a.FMarriageCongrat == b.FMarriageCongrat && a.FSex == b.FSex &&
           a.FOptions == b.FOptions;
}

// The card's fields over the person's: what the card carries replaces, the rest stays.
void TakeCardFields(const TIdentity& card, bool sexGiven, TIdentity& person)
{
    // The display name is always taken; the caller has already left out cards without a name.
    person.FDisplayName = card.FDisplayName;
    if (!card.FEmail.empty())
        person.FEmail = card.FEmail;
    // Zero means the card has no date, so the person's date stays.
    if (card.FBirthday != 0) {
        person.FBirthday = card.FBirthday;
        SetBirthYearUnknown(person, IsBirthYearUnknown(card));
    }
    if (card.FMarriageDate != 0) {
        // The congratulation flag is set to 1 only when the person had no wedding date before.
        if (person.FMarriageDate == 0)
            person.FMarriageCongrat = 1;
        person.FMarriageDate = card.FMarriageDate;
        SetMarriageYearUnknown(person, IsMarriageYearUnknown(card));
    }
    if (sexGiven)
        person.SetSex(card.IsFemale() ? 'f' : 'm');
    // Clearing CardRemoved undoes an earlier removal mark when the card shows up again.
    person.SetOption(IdentityOptions::CardRemoved, "");
}

} // namespace

TContactsPlan PlanContactsMerge(std::vector<TBookChanges>& books, TIdentityList& people)
{
    TContactsPlan plan;
    // These maps point into people. emplace keeps the first person when a UID or a trimmed name
    // occurs twice.
    std::unordered_map<std::string, TIdentity*> byUid;
    std::unordered_map<std::u16string, TIdentity*> unlinkedByName;
    std::unordered_set<std::string> keys;
    for (int i = 0; i < people.Count(); ++i) {
        TIdentity* person = people.Get(i);
        // keys collects every existing FName so that new record keys cannot collide with them.
        keys.insert(person->FName);
        const std::string uid = person->Option(IdentityOptions::CardUid);
        if (!uid.empty())
            byUid.emplace(uid, person);
        else
            unlinkedByName.emplace(TrimWide(person->FDisplayName), person);
    }
    // What this run makes of each person and each new card, by UID.
    std::unordered_map<const TIdentity*, size_t> updateOf;
    // updateOf and addedOf hold indexes into plan.updates and plan.added, so a person or a new
    // card met twice in one run is planned once.
    std::unordered_map<std::string, size_t> addedOf;
    std::unordered_set<std::string> present;  // UIDs of the cards in the books after this run

    // Every UID still stored in any book counts as present, so a removal in one book is ignored
    // while the card remains in another.
    for (const TBookChanges& book : books)
        for (const auto& [key, card] : book.state.cards)
            if (!card.uid.empty())
                present.insert(card.uid);

    for (TBookChanges& book : books) {
        for (const TFetchedCard& fetched : book.changed) {
            const std::vector<TVCard> cards = ReadVCards(fetched.data);
            // operator[] creates the state entry if missing. The UID stays empty when no vCard is
            // read, and is written even when the card is later left out for lacking a name.
            TCardDavCard& stateCard = book.state.cards[fetched.hrefKey];
            if (cards.empty()) {
                plan.notes.push_back(fetched.href + ": no vCard in the answer");
                continue;
            }
            // Only the first vCard of an answer is used.
            const TVCard& card = cards.front();
            const std::string uid = LinkUid(card, book.bookUrl, fetched.hrefKey);
            stateCard.uid = uid;
            present.insert(uid);
            auto fields = std::make_unique<TIdentity>();
            const std::u16string name = VCardName(card);
            fields->FDisplayName = name;
            std::vector<std::string> notes;
            const TSexGuess sex = ReadVCardFields(card, *fields, notes);
            // The sex is applied only when the card itself names one, not when it is guessed from
            // other clues.
            const bool sexGiven = sex.clue == TSexClue::Card && sex.sex != 0;
            for (const std::string& note : notes)
                plan.notes.push_back(fetched.href + ": " + note);
            // A blank name, or one containing a NUL character, is rejected.
            if (TrimWide(name).empty() || name.find(u'\0') != std::u16string::npos) {
                plan.notes.push_back(fetched.href + ": the card has no name; it is left out");
                continue;
            }

            TIdentity* person = nullptr;
            if (auto linked = byUid.find(uid); linked != byUid.end())
                person = linked->second;
            else if (auto named = unlinkedByName.find(TrimWide(fields->FDisplayName)); named != unlinkedByName.end()) {
                person = named->second;
                unlinkedByName.erase(named);
                byUid.emplace(uid, person);
            }
            if (person) {
                auto at = updateOf.find(person);
                if (at == updateOf.end()) {
                    // The first card for a person copies that person; later cards in the run edit
                    // the same copy.
                    auto copy = std::make_unique<TIdentity>();
                    copy->Assign(person);
                    at = updateOf.emplace(person, plan.updates.size()).first;
                    plan.updates.emplace_back(person, std::move(copy));
                }
                TIdentity& updated = *plan.updates[at->second].second;
                TakeCardFields(*fields, sexGiven, updated);
                updated.SetOption(IdentityOptions::CardUid, uid);
                continue;
            }
            // A card seen again under the same UID updates the person already planned instead of
            // adding a second.
            if (auto again = addedOf.find(uid); again != addedOf.end()) {
                TakeCardFields(*fields, sexGiven, *plan.added[again->second]);
                continue;
            }
            std::string newKey = NewRecordKey();
            // Draws new keys until one is free, and records it so that later new people avoid it
            // too.
            while (!keys.insert(newKey).second)
                newKey = NewRecordKey();
            fields->FName = newKey;
            fields->SetOption(IdentityOptions::CardUid, uid);
            addedOf.emplace(uid, plan.added.size());
            plan.added.push_back(std::move(fields));
        }
    }

    // Cards removed from the server: their people are marked, unless the card lives on
    // (moved to another book, or given again under another name).
    for (const TBookChanges& book : books)
        for (const std::string& uid : book.removedUids) {
            // Skips empty UIDs, UIDs present anywhere after this run, and UIDs linked to no
            // person.
            if (uid.empty() || present.count(uid))
                continue;
            auto linked = byUid.find(uid);
            if (linked == byUid.end())
                continue;
            TIdentity* person = linked->second;
            auto at = updateOf.find(person);
            if (at == updateOf.end()) {
                auto copy = std::make_unique<TIdentity>();
                copy->Assign(person);
                at = updateOf.emplace(person, plan.updates.size()).first;
                plan.updates.emplace_back(person, std::move(copy));
            }
            plan.updates[at->second].second->SetOption(IdentityOptions::CardRemoved, "1");
        }

    // Counting: what actually changes.
    std::vector<std::pair<TIdentity*, std::unique_ptr<TIdentity>>> real;
    for (auto& [person, updated] : plan.updates) {
        // The copy is compared with the person as it is now; an identical copy counts as unchanged
        // and is dropped.
        if (SameFields(*person, *updated)) {
            ++plan.counts.unchanged;
            continue;
        }
        // Only a person not yet marked counts as removed. Marking an already marked person again
        // leaves SameFields true, so it counts as unchanged.
        const bool newlyRemoved = updated->Option(IdentityOptions::CardRemoved) == "1" &&
                                  person->Option(IdentityOptions::CardRemoved) != "1";
        if (newlyRemoved)
            ++plan.counts.removed;
        else
            ++plan.counts.updated;
        real.emplace_back(person, std::move(updated));
    }
    plan.updates = std::move(real);
    plan.counts.added = static_cast<int>(plan.added.size());
    // Cards the fetch skipped for matching ETags are added to unchanged.
    for (const TBookChanges& book : books)
        plan.counts.unchanged += book.unchanged;
    return plan;
}

bool ApplyContactsMerge(TContactsPlan& plan, TProject& project)
{
    // An empty plan counts as success and writes nothing.
    if (plan.added.empty() && plan.updates.empty())
        return true;
    std::vector<TIdentity*> changed;
    for (auto& [person, updated] : plan.updates) {
        // Copies each planned version over the person in the list, so the plan's pointers must
        // still point at people in the project.
        person->Assign(updated.get());
        changed.push_back(person);
    }
    // New people are moved in together with the changed ones in a single call, whose result is
    // returned.
    return project.AddIdentities(std::move(plan.added), changed);
}

} // namespace orlinda
