#include "core/CompactText.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

using namespace orlinda;
using namespace std::string_literals;

static_assert(sizeof(TCompactText) == sizeof(void*));
static_assert(sizeof(TCompactWideText) == sizeof(void*));

// Every form (empty, inside the word, on the heap, on the heap with a NUL inside) gives
// back exactly the text it was given, NUL-terminated, through copies and moves.
TEST(CompactText, KeepsEveryTextExactly)
{
    const std::string texts[] = {"", "F", "Female", "Female!", "person12345@example.org",
                                 "a\0b"s, "\0"s, "longer text\0with a NUL inside"s, std::string(70000, 'x')};
    for (const std::string& text : texts) {
        TCompactText field = text;
        EXPECT_EQ(field.view(), text);
        EXPECT_EQ(field.size(), text.size());
        EXPECT_EQ(field.empty(), text.empty());
        EXPECT_EQ(field.c_str()[field.size()], '\0');
        TCompactText copy = field;
        TCompactText moved = std::move(copy);
        EXPECT_EQ(moved, text);
        EXPECT_EQ(std::string(moved), text);
        copy = moved; // a moved-from field takes a new text
        EXPECT_EQ(copy.str(), text);
    }
    const std::u16string wide[] = {u"", u"Ян", u"Яна", u"Человек номер 12345", u"Я\0н"s};
    for (const std::u16string& text : wide) {
        TCompactWideText field = text;
        EXPECT_EQ(std::u16string(field), text);
        EXPECT_EQ(field.c_str()[field.size()], u'\0');
    }
}

TEST(CompactText, TakesItsOwnTextAndGrows)
{
    TCompactText field = "Анна Петровна";
    field = field.view().substr(0, 8); // a view into itself: "Анна" in UTF-8
    EXPECT_EQ(field, "Анна");
    field += " Петровна, 1990";
    EXPECT_EQ(field, "Анна Петровна, 1990");
    field = field; // NOLINT: assignment to itself keeps the text
    EXPECT_EQ(field, "Анна Петровна, 1990");
    field.clear();
    EXPECT_TRUE(field.empty());
    EXPECT_EQ(field, "");
}

// A heap text keeps its length: a view is the text whole, NUL or not, and the field is a
// word whatever its text.
TEST(CompactText, AHeapTextKeepsItsLength)
{
    const std::string long1(1000, 'y');
    TCompactText field = long1;
    const char* before = field.c_str();
    EXPECT_EQ(field.view().data(), before);
    EXPECT_EQ(field.view().size(), 1000u);
    std::string withNul = long1;
    withNul[500] = '\0';
    field = withNul;
    EXPECT_EQ(field.view(), withNul);
    TCompactWideText wide = std::u16string(300, u'я');
    EXPECT_EQ(wide.view().size(), 300u);
    EXPECT_EQ(wide.c_str()[300], u'\0');
}
