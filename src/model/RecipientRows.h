#pragma once
// The rows of the holiday recipients dialog and what its OK writes: the people the holiday
// may be meant for, each person's tick from the holiday selection, and the selections
// written back.
#include <cstdint>
#include <vector>

namespace orlinda {

class TIdentity;
class TIdentityList;
class THoliday;

struct TRecipientRow {
    TIdentity* person = nullptr;
    bool checked = false;
};

// The people of the list for the holiday: a holiday for men leaves out the women, one for
// women lists only them; sorted by display name without regard to letter case, and of
// names differing only in letter case only the first is listed.
std::vector<TRecipientRow> RecipientRows(TIdentityList& people, const THoliday& holiday);
// Writes each row's tick into its person's holiday selection ("+" or no key).
void ApplyRecipientRows(const std::vector<TRecipientRow>& rows, int32_t holidayID);

} // namespace orlinda
