// Where stacked notices stand: as many as the screen's free area holds, the first always,
// the rest waiting in turn, and no gap left where a notice closed.
#include "model/NoticeStack.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orlinda {
namespace {

using Places = std::vector<TNoticeStack::TPlace>;
using Keys = std::vector<int32_t>;

TEST(NoticeStack, StandsWhatTheRoomHoldsAndClosesUpWhenOneGoes)
{
    struct Case {
        const char* name;
        int room;
        std::vector<int> heights;  // notices 1, 2, 3 … of these heights, in this order
        Keys removed;
        Places placed;
        Keys waiting;
    };
    const int h = 160, g = TNoticeStack::kGap;
    const Case cases[] = {
        {"one", 1040, {h}, {}, {{1, 0}}, {}},
        {"two, one above the other", 1040, {h, h}, {}, {{1, 0}, {2, h + g}}, {}},
        {"exactly six fit", 6 * h + 5 * g, {h, h, h, h, h, h, h}, {}, {{1, 0}, {2, 164}, {3, 328}, {4, 492}, {5, 656}, {6, 820}}, {7}},
        {"one pixel short of the sixth", 6 * h + 5 * g - 1, {h, h, h, h, h, h}, {}, {{1, 0}, {2, 164}, {3, 328}, {4, 492}, {5, 656}}, {6}},
        {"a screen too small still shows the first", 100, {h, h}, {}, {{1, 0}}, {2}},
        {"no room told: the first alone", 0, {h, h}, {}, {{1, 0}}, {2}},
        {"a taller notice waits, and none passes it", 400, {h, 280, 80}, {}, {{1, 0}}, {2, 3}},
        {"the first closes: the rest close up", 1040, {h, h, h}, {1}, {{2, 0}, {3, 164}}, {}},
        {"a middle one closes: no gap", 1040, {h, h, h}, {2}, {{1, 0}, {3, 164}}, {}},
        {"a waiting one comes up in turn", 2 * h + g, {h, h, h, h}, {1}, {{2, 0}, {3, 164}}, {4}},
        {"a waiting one closed before it stood", 2 * h + g, {h, h, h, h}, {3}, {{1, 0}, {2, 164}}, {4}},
        {"heights differ", 1040, {h, 200, h}, {}, {{1, 0}, {2, 164}, {3, 368}}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TNoticeStack stack;
        stack.SetRoom(c.room);
        for (size_t i = 0; i < c.heights.size(); ++i)
            stack.Add(static_cast<int32_t>(i + 1), c.heights[i]);
        for (int32_t key : c.removed)
            stack.Remove(key);
        EXPECT_EQ(stack.Placed(), c.placed);
        EXPECT_EQ(stack.Waiting(), c.waiting);
    }
}

TEST(NoticeStack, FiftyNoticesOnAFullHdScreenAndAnsweringThemAll)
{
    // 1080 pixels less a 40-pixel panel: six notices stand, forty-four wait.
    TNoticeStack stack;
    stack.SetRoom(1040);
    for (int32_t key = 1; key <= 50; ++key)
        stack.Add(key, 160);
    stack.Add(3, 500);  // a key already here stays as it was
    EXPECT_EQ(stack.Placed().size(), 6u);
    EXPECT_EQ(stack.Waiting().size(), 44u);
    EXPECT_EQ(stack.Placed().back().offset, 5 * 164);
    // Answering the lowest each time brings the next one up; none is lost on the way.
    std::vector<int32_t> seen;
    while (!stack.Empty()) {
        const Places placed = stack.Placed();
        ASSERT_FALSE(placed.empty());
        for (size_t i = 0; i < placed.size(); ++i)
            EXPECT_EQ(placed[i].offset, static_cast<int>(i) * 164);
        seen.push_back(placed.front().key);
        stack.Remove(placed.front().key);
    }
    ASSERT_EQ(seen.size(), 50u);
    for (int32_t i = 0; i < 50; ++i)
        EXPECT_EQ(seen[static_cast<size_t>(i)], i + 1);
    // A smaller room (a panel moved, a screen changed) lets fewer stand.
    for (int32_t key = 1; key <= 5; ++key)
        stack.Add(key, 160);
    stack.SetRoom(500);
    EXPECT_EQ(stack.Placed().size(), 3u);
    EXPECT_EQ(stack.Waiting(), (Keys{4, 5}));
}

} // namespace
} // namespace orlinda
