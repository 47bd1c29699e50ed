#pragma once
// Bringing the cards of address books into the people list. A person is linked to a card
// by the card's UID, kept in the person's options: a changed card updates the name, the
// e-mail address, the birthday and the wedding date it carries (and the sex when it names
// one), and leaves all that only this program knows (form of address, relation, holidays,
// channel, greetings) as it is. A field the card does not carry is kept. A card removed
// from the server does not remove its person: the person is marked. A person of the same
// name who is linked to no card yet is linked rather than added twice.
#include "model/Identity.h"
#include "sync/CardDavFetch.h"

#include <memory>
#include <string>
#include <vector>

namespace orlinda {

class TProject;

namespace IdentityOptions {
inline constexpr const char* CardUid = "CardUID";          // UID of the address book card the person comes from
inline constexpr const char* CardRemoved = "CardRemoved";  // 1: that card was removed from the address book
} // namespace IdentityOptions

struct TContactsCounts {
    int added = 0;
    int updated = 0;
    int removed = 0;  // people newly marked as removed from the address book
    int unchanged = 0;
};

struct TContactsPlan {
    std::vector<std::unique_ptr<TIdentity>> added;
    // People already in the list and what they become.
    std::vector<std::pair<TIdentity*, std::unique_ptr<TIdentity>>> updates;
    TContactsCounts counts;
    std::vector<std::string> notes;  // cards that could not be taken over, and why
};

// Plans the merge of the books' changes into the people; fills in the UIDs of the changed
// cards in each book's state. Nothing is changed in the list (the plan points at people
// it is to change).
TContactsPlan PlanContactsMerge(std::vector<TBookChanges>& books, TIdentityList& people);

// Takes the plan over into the project and writes users.dat once (not at all when the
// plan changes nothing). False when users.dat could not be written.
bool ApplyContactsMerge(TContactsPlan& plan, TProject& project);

} // namespace orlinda
