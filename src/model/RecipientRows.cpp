#include "model/RecipientRows.h"

#include "model/Holiday.h"
#include "model/Identity.h"
#include "model/PersonChoices.h"

#include <algorithm>

namespace orlinda {

std::vector<TRecipientRow> RecipientRows(TIdentityList& people, const THoliday& holiday)
{
    std::vector<TRecipientRow> rows;
    for (int i = 0; i < people.Count(); ++i) {
        TIdentity* p = people.Get(i);
        if (!p)
            continue;
        if (holiday.FSex == "Male" && p->IsFemale())
            continue;
        if (holiday.FSex == "Female" && !p->IsFemale())
            continue;
        rows.push_back({p, SelectionHas(p->FHolidays, holiday.FID)});
    }
    std::stable_sort(rows.begin(), rows.end(), [](const TRecipientRow& a, const TRecipientRow& b) {
        return LowerWide(a.person->FDisplayName) < LowerWide(b.person->FDisplayName);
    });
    rows.erase(std::unique(rows.begin(), rows.end(),
                           [](const TRecipientRow& a, const TRecipientRow& b) {
                               return LowerWide(a.person->FDisplayName) == LowerWide(b.person->FDisplayName);
                           }),
               rows.end());
    return rows;
}

void ApplyRecipientRows(const std::vector<TRecipientRow>& rows, int32_t holidayID)
{
    for (const TRecipientRow& row : rows)
        row.person->FHolidays = SelectionWith(row.person->FHolidays, holidayID, row.checked);
}

} // namespace orlinda
