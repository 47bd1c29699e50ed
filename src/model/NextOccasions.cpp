/*
 * Builds the tray menu's lines of coming occasions. Bindings dated today or later are ordered by
 * day and cut to the requested count. Each one becomes a dated line, with an age or the years
 * married when it has exactly one recipient who is found among the people.
 */
#include "model/NextOccasions.h"

#include "core/OptionsList.h"
#include "core/TextUtils.h"
#include "model/BirthYear.h"
#include "model/Holiminder.h"
#include "model/Identity.h"
#include "model/NotificationTexts.h"

#include <algorithm>
#include <cmath>

namespace orlinda {

namespace {

// Short month names in the form that follows a day number; the index is the month minus 1.
constexpr const char16_t* kMonths[] = {u"янв", u"фев", u"мар", u"апр", u"мая", u"июн",
                                       u"июл", u"авг", u"сен", u"окт", u"ноя", u"дек"};

std::u16string LineText(const THoliminder& b, const TIdentity* person, bool single)
{
    std::u16string what;
    int years = 0;
    if (b.IsBirthday()) {
        what = b.FNames;
        // Years are counted only when there is exactly one recipient and that person was found; in
        // every other case the line shows no number.
        years = person && single ? AgeOn(*person, b.FDate) : 0;
    } else if (b.IsWedding()) {
        what = std::u16string(WeddingTitle) + u": " + b.FNames;
        years = person && single ? MarriageYearsOn(*person, b.FDate) : 0;
    } else {
        what = b.FTitle;
    }
    if (years > 0)
        what += u", " + YearsText(years);
    return ShortDayText(b.FDate) + u" — " + what;
}

} // namespace

std::u16string ShortDayText(TDateTime day)
{
    const CivilDate d = DecodeDate(day);
    return NumberWide(d.day) + u" " + kMonths[std::clamp(d.month, 1, 12) - 1];
}

std::vector<TOccasionLine> NextOccasions(const THoliminderList& bindings, const TIdentityList& people, TDateTime now,
                                         size_t count, size_t maxLength)
{
    const TDateTime today = DateOf(now);
    std::vector<const THoliminder*> coming;
    for (int i = 0; i < bindings.Count(); ++i)
        if (const THoliminder* b = bindings.Get(i); b && std::floor(b->FDate) >= today)
            coming.push_back(b);
    // Only the day counts in the order, and stable_sort keeps bindings of the same day in their
    // list order.
    std::stable_sort(coming.begin(), coming.end(),
                     [](const THoliminder* a, const THoliminder* b) { return std::floor(a->FDate) < std::floor(b->FDate); });
    if (coming.size() > count)
        coming.resize(count);

    std::vector<TOccasionLine> lines;
    for (const THoliminder* b : coming) {
        TOccasionLine line;
        line.bindingID = b->FID;
        line.today = std::floor(b->FDate) == today;
        TOptionsList recipients;
        recipients.SetText(b->FRecipients);
        // A personal occasion's first person (the one the editor opens).
        const TIdentity* person =
            b->IsPersonal() && recipients.Count() > 0 ? people.FindByName(recipients.Name(0)) : nullptr;
        if (person)
            line.personID = person->FID;
        line.text = LineText(*b, person, recipients.Count() == 1);
        // The text is cut to maxLength - 1 UTF-16 units and the ellipsis is added. A 75-unit line
        // at the default 60 becomes 59 units plus "…", 60 in all. A maxLength of 0 or 1 leaves the
        // text whole.
        if (line.text.size() > maxLength && maxLength > 1)
            line.text = line.text.substr(0, maxLength - 1) + u"…";
        lines.push_back(std::move(line));
    }
    return lines;
}

} // namespace orlinda
