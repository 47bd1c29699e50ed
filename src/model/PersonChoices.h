#pragma once
// What the identity editor offers for a person, worked out without widgets: the
// relationship texts for each sex, the spouse candidates, and the holidays restricted to
// the other sex.
#include <cstdint>
#include <string>
#include <vector>

namespace orlinda {

class TIdentity;
class TIdentityList;
class THoliday;
class THolidayList;

// Relationship entries (option "FTarget"); the index keeps its meaning for both sexes.
inline constexpr int RelationshipCount = 14;
// The entry's text for a man or a woman; empty outside 0..13.
std::u16string RelationshipText(int index, bool female);
std::vector<std::u16string> RelationshipTexts(bool female);

// Lower case of Latin and Cyrillic letters (Ё and the Ukrainian letters included).
std::u16string LowerWide(const std::u16string& text);

// The people that can be chosen as spouse of the person with key selfKey when the sex
// chosen for that person is female (or not): every other person of the other sex, sorted
// by display name without regard to letter case.
std::vector<const TIdentity*> SpouseCandidates(const TIdentityList& people, const std::string& selfKey, bool female);

// Whether a holiday is meant for the other sex only (for women while "Мужской" is chosen,
// for men while "Женский" is chosen).
bool HolidayForOtherSex(const THoliday& holiday, bool female);

// A person's holiday selection (FHolidays, an option list in text form): checked when the
// holiday's number has a non-empty value; checking writes "+", unchecking removes the key.
bool SelectionHas(const std::string& selection, int32_t holidayID);
std::string SelectionWith(const std::string& selection, int32_t holidayID, bool checked);
// The selection with every listed holiday (not hidden) restricted to the other sex
// unticked.
std::string SelectionWithoutOtherSex(const std::string& selection, const THolidayList& holidays, bool female);

} // namespace orlinda
