#pragma once
// Where the notices on screen stand: one after another from the desktop's panel towards the
// far edge of the screen's free area, in the order they came, with no gaps between them. As
// many stand as the room holds (the first always does); the rest wait and come up, in turn,
// as notices close. The last notice that stands says how many more wait.
#include <cstdint>
#include <string>
#include <vector>

namespace orlinda {

class TNoticeStack {
public:
    // The space between two notices.
    static constexpr int kGap = 4;

    struct TPlace {
        int32_t key = 0;
        int offset = 0;  // pixels from the panel
        bool operator==(const TPlace&) const = default;
    };

    // The length of the free area from the panel to the far edge of the screen.
    void SetRoom(int pixels) { room_ = pixels; }
    // A notice of that height after the others; a key already here is left as it is.
    void Add(int32_t key, int height);
    // The notice is gone: those after it close up (and a waiting one may come up).
    void Remove(int32_t key);
    bool Has(int32_t key) const;
    bool Empty() const { return entries_.empty(); }

    // The notices that stand, from the panel outwards.
    std::vector<TPlace> Placed() const;
    // The notices that wait for room, in the order they came.
    std::vector<int32_t> Waiting() const;

private:
    struct TEntry {
        int32_t key;
        int height;
    };
    size_t StandingCount() const;

    std::vector<TEntry> entries_;
    int room_ = 0;
};

} // namespace orlinda
