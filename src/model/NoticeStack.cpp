/*
 * Keeps the notices in the order they arrived and works out placement from that order on each
 * call. StandingCount decides how many fit, Placed gives their offsets, and Waiting lists the
 * rest.
 */
#include "model/NoticeStack.h"

#include <algorithm>

namespace orlinda {

void TNoticeStack::Add(int32_t key, int height)
{
    // A negative height is stored as 0.
    if (!Has(key))
        entries_.push_back({key, std::max(height, 0)});
}

void TNoticeStack::Remove(int32_t key)
{
    std::erase_if(entries_, [key](const TEntry& e) { return e.key == key; });
}

bool TNoticeStack::Has(int32_t key) const
{
    return std::any_of(entries_.begin(), entries_.end(), [key](const TEntry& e) { return e.key == key; });
}

size_t TNoticeStack::StandingCount() const
{
    // The first notice stands even on a screen too small for it; the others while they fit
    // whole, and none passes one that waits.
    size_t count = 0;
    long long end = 0;
    for (const TEntry& e : entries_) {
        const long long from = count == 0 ? 0 : end + kGap;
        // Example: with room 200 and heights 100 and 100, the second notice would run from 104 to
        // 204, past 200, so only the first stands.
        if (count > 0 && from + e.height > room_)
            break;
        end = from + e.height;
        ++count;
    }
    return count;
}

std::vector<TNoticeStack::TPlace> TNoticeStack::Placed() const
{
    std::vector<TPlace> places;
    const size_t count = StandingCount();
    int offset = 0;
    for (size_t i = 0; i < count; ++i) {
        places.push_back({entries_[i].key, offset});
        // These offsets repeat StandingCount's sums, so each notice starts kGap after the end of
        // the one before it.
        offset += entries_[i].height + kGap;
    }
    return places;
}

std::vector<int32_t> TNoticeStack::Waiting() const
{
    std::vector<int32_t> keys;
    for (size_t i = StandingCount(); i < entries_.size(); ++i)
        keys.push_back(entries_[i].key);
    return keys;
}

} // namespace orlinda
