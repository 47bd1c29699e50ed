// The text an automatic greeting gets from the library: the chooser's rules (suits the
// recipient, never one this person got, texts sent to anyone in the last year last).
#include "core/Clock.h"
#include "greetings/LibraryPick.h"
#include "model/UsageHistory.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace orlinda;
using namespace orlinda::test;

namespace {

TLibraryGreeting Text(int32_t wish, int32_t sex, int32_t style, const char* words)
{
    TLibraryGreeting g;
    g.WishID = wish;
    g.HolidayUID = 1;
    g.Sex = sex;
    g.Style = style;
    g.Text = words;
    return g;
}

TEST(LibraryPick, TheChoosersRulesHold)
{
    TFixedClock clock(EncodeDateTime(2026, 3, 28, 9, 0, 0));
    SetClock(&clock);
    TempDir dir;
    TUsageHistory history;
    history.SetPendingFile(dir.File("history.dat"));
    const int32_t me = 111, other = 222;
    const std::vector<TLibraryGreeting> texts = {
        Text(-1, 2, 1, "для неё на ты"), Text(-2, 1, 0, "для него"), Text(-3, 0, 0, "недавно другому"),
        Text(-4, 0, 0, "уже ей"), Text(-5, 0, 0, "любой"), Text(-6, 0, 2, "на вы"),
    };
    history.RecordUsage(other, 1, -3, 2025);
    history.RecordUsage(me, 1, -4, 2025);
    TTextRecipient anna;
    anna.holidayUID = 1;
    anna.sex = 2;
    anna.style = 1;
    anna.crc = me;

    auto pick = [&](std::vector<int32_t> wishes, uint32_t seed) {
        std::vector<const TLibraryGreeting*> offered;
        for (const TLibraryGreeting& t : texts)
            if (std::find(wishes.begin(), wishes.end(), t.WishID) != wishes.end())
                offered.push_back(&t);
        const TLibraryGreeting* g = PickLocalText(offered, history, anna, 46109, seed);
        return g ? g->WishID : 0;
    };
    for (uint32_t seed : {1u, 2u, 3u, 77u}) {
        // The more particular text that suits her first.
        EXPECT_EQ(pick({-1, -2, -3, -4, -5, -6}, seed), -1);
        // Without it: one for anybody not sent lately; never one for him, "вы", or hers before.
        EXPECT_EQ(pick({-2, -3, -4, -5, -6}, seed), -5);
        // Only texts sent lately are left: the one sent to somebody else, never hers.
        EXPECT_EQ(pick({-2, -3, -4, -6}, seed), -3);
        EXPECT_EQ(pick({-2, -4, -6}, seed), 0);
    }
    SetClock(nullptr);
}

} // namespace
