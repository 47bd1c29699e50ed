#pragma once
// The spouse links between people (FSpouse holds the other person's record key), kept
// two-sided when a person is added or edited. Every record touched is reported Changed.
#include <string>

namespace orlinda {

class TIdentity;
class TIdentityList;

// After adding a person who names a spouse: the spouse links back to the person, and the
// one the spouse was linked to before loses the link.
void LinkSpouseAfterAdd(TIdentityList& people, TIdentity& person);
// After editing: the one linked to the person before (previousSpouse) loses the link if the
// spouse changed; then the named spouse's previous partner loses it and the spouse links
// back to the person.
void LinkSpouseAfterEdit(TIdentityList& people, TIdentity& person, const std::string& previousSpouse);

} // namespace orlinda
