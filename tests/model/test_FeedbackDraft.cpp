// The typed message to the developers, kept until it has gone: read back exactly, dropped
// only when the text that went is still the one kept, and a write that fails leaves the
// copy before it.
#include "model/FeedbackDraft.h"

#include "core/Error.h"
#include "support/DiskFull.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

using namespace orlinda;
using namespace orlinda::test;

namespace {

TEST(FeedbackDraft, KeptUntilThatTextHasGone)
{
    TempDir dir;
    const TFeedbackDraft draft(dir.File("feedback.txt"));
    EXPECT_EQ(draft.Text(), u"");
    const std::u16string text = u"Программа падает 🎂\nпри запуске,\r\nвторая строка";
    draft.Keep(text);
    EXPECT_EQ(TFeedbackDraft(dir.File("feedback.txt")).Text(), text);
    // Another text went: the kept one stays.
    EXPECT_TRUE(draft.Sent(u"Другое сообщение"));
    EXPECT_EQ(draft.Text(), text);
    EXPECT_TRUE(draft.Sent(text));
    EXPECT_EQ(draft.Text(), u"");
    EXPECT_EQ(ReadFile(dir.File("feedback.txt")), "");
    // An emptied box removes the copy.
    draft.Keep(u"Черновик");
    draft.Keep(u"");
    EXPECT_EQ(draft.Text(), u"");
    // A file far too large is not read as a draft.
    WriteFile(dir.File("feedback.txt"), std::string(TFeedbackDraft::kMaxBytes + 1, 'x'));
    EXPECT_EQ(draft.Text(), u"");
}

TEST(FeedbackDraft, AWriteThatFailsKeepsTheCopyBefore)
{
    TempDir dir;
    const TFeedbackDraft draft(dir.File("feedback.txt"));
    draft.Keep(u"Первый вариант");
    {
        DiskFull full;
        EXPECT_THROW(draft.Keep(u"Второй, более длинный вариант сообщения"), Error);
    }
    EXPECT_EQ(draft.Text(), u"Первый вариант");
}

} // namespace
