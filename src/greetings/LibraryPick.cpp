/*
 * Orders the machine's local texts for offering and picks the first one that suits a recipient.
 * The texts are shuffled by a seeded generator, so the same seed and input give the same order.
 * They are then split into ranked groups. Texts sent within the last 365 days of today go to the
 * end, the earliest sent first.
 */
#include "greetings/LibraryPick.h"

#include "model/UsageHistory.h"

#include <algorithm>
#include <random>

namespace orlinda {

std::vector<const TLibraryGreeting*> OrderLocalTexts(const std::vector<const TLibraryGreeting*>& texts,
                                                     const std::map<int32_t, double>& lastSent, double today,
                                                     uint32_t seed)
{
    // The cut-off is strict. With today 45000, a text last sent at 44700 is recent (44700 >
    // 44635). One sent at exactly 44635 is ranked like an unsent text.
    const double yearAgo = today - 365;
    std::vector<const TLibraryGreeting*> shuffled = texts;
    std::minstd_rand random(seed);
    std::shuffle(shuffled.begin(), shuffled.end(), random);
    std::vector<const TLibraryGreeting*> groups[5];
    std::vector<std::pair<double, const TLibraryGreeting*>> recent;
    for (const TLibraryGreeting* g : shuffled) {
        const auto sent = lastSent.find(g->WishID);
        if (sent != lastSent.end() && sent->second > yearAgo) {
            recent.emplace_back(sent->second, g);
            continue;
        }
        // The first test that holds picks the group: own text 0, a target 1, an age bound 2, a sex
        // 3, else 4. An own text with a target therefore still ranks 0.
        const int rank = IsOwnWish(g->WishID) ? 0 : g->Target != 0 ? 1 : (g->MinAge || g->MaxAge) ? 2 : g->Sex ? 3 : 4;
        groups[rank].push_back(g);
    }
    // stable_sort keeps the shuffled order among texts with equal send times.
    std::stable_sort(recent.begin(), recent.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<const TLibraryGreeting*> ordered;
    ordered.reserve(shuffled.size());
    for (const auto& group : groups)
        ordered.insert(ordered.end(), group.begin(), group.end());
    for (const auto& entry : recent)
        ordered.push_back(entry.second);
    return ordered;
}

const TLibraryGreeting* PickLocalText(const std::vector<const TLibraryGreeting*>& texts, const TUsageHistory& history,
                                      const TTextRecipient& r, double today, uint32_t seed)
{
    // A text this recipient has ever been sent is skipped, however long ago.
    for (const TLibraryGreeting* g : OrderLocalTexts(texts, history.LocalLastSent(), today, seed))
        if (LibraryTextSuits(*g, r.holidayUID, r.sex, r.style, r.target, r.age) && !history.LocalWishSentTo(r.crc, g->WishID))
            return g;
    return nullptr;
}

} // namespace orlinda
