// The page-text matcher: literals, placeholders, constraints, transforms, backtracking.
#include "core/OptionsList.h"
#include "submission/pagetext/TextMatcher.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace orlinda {
namespace {

std::map<std::string, std::string> ValuesOf(const TOptionsList& list)
{
    std::map<std::string, std::string> out;
    for (int i = 0; i < list.Count(); ++i)
        out[list.Name(i)] = list.GetValue(list.Name(i));
    return out;
}

struct MatchCase {
    const char* what;
    std::string source;
    std::string templ;
    int start;
    int position;
    std::map<std::string, std::string> values;
};

TEST(TextMatcher, TableOfCases)
{
    const std::string cyrillicWord = "\xCF\xF0\xE8\xE2\xE5\xF2";  // "Привет" in Windows-1251
    const std::string cyrillicUpper = "\xCF\xD0\xC8\xC2\xC5\xD2"; // "ПРИВЕТ"
    const MatchCase cases[] = {
        // Plain texts are substring tests from the start position.
        {"a plain template found", "abc xyz", "abc", 1, 4, {}},
        {"a plain template later in the source", "abc xyz", "xyz", 1, 8, {}},
        {"a template that does not occur", "abc xyz", "qqq", 1, -1, {}},
        {"searched only from the start position", "abc xyz", "abc", 2, -1, {}},
        {"a start below 1 counts as 1", "abc xyz", "abc", -5, 4, {}},
        {"search is case-sensitive", "ABC", "abc", 1, -1, {}},
        {"an empty template matches any source", "anything", "", 1, 9, {}},
        {"an empty template matches an empty source", "", "", 1, 1, {}},
        // Placeholders.
        {"a name between literals", "name: Ivan;", "name: {{who|1|10|Zz}};", 1, 12, {{"who", "Ivan"}}},
        {"a placeholder at the start", "hello world", "{{x}} world", 1, 12, {{"x", "hello"}}},
        {"a placeholder at the end takes the rest", "a=123", "a={{v}}", 1, 6, {{"v", "123"}}},
        {"two placeholders", "<a href=\"/id5\">Ivan</a>", "href=\"{{link}}\">{{text}}</a>", 1, 24,
         {{"link", "/id5"}, {"text", "Ivan"}}},
        {"a placeholder without its end", "abc", "a{{x", 1, -1, {}},
        {"names must be valid to be stored", "k=1;", "k={{1st}};", 1, 5, {}},
        {"names may hold '/', '_' and spaces", "k=1;", "k={{a_b/c d}};", 1, 5, {{"a_b/c d", "1"}}},
        // Constraints and backtracking.
        {"a failed class moves on to the next occurrence", "id=ab; id=42;", "id={{n|1||#}};", 1, 14, {{"n", "42"}}},
        {"no further occurrence: no match", "name: Ivan1;", "name: {{who|1|10|Zz}};", 1, -1, {}},
        {"minimum length", "x=ab;", "x={{v|3}};", 1, -1, {}},
        {"maximum length", "x=abcd;", "x={{v||3}};", 1, -1, {}},
        {"lengths that are not numbers do not constrain", "x=abcd;", "x={{v|a|b}};", 1, 8, {{"v", "abcd"}}},
        {"forbidden classes", "x=a b;y=ab;", "={{v|||| }};", 1, 12, {{"v", "ab"}}},
        {"'$' takes digits, commas and dots", "p=1,5.0;", "p={{v|||$}};", 1, 9, {{"v", "1,5.0"}}},
        {"'(' ')' '/' stand for braces and the bar", "q={|};", "q={{v|||()/}};", 1, 7, {{"v", "{|}"}}},
        {"'\\' makes a class character literal", "q=#Z;", "q={{v|||\\#\\Z}};", 1, 6, {{"v", "#Z"}}},
        {"the two Cyrillic classes", "w=" + cyrillicWord + ";", "w={{v|||\xDF\xFF}};", 1, 10, {{"v", cyrillicWord}}},
        {"capitals only by '^'", "w=" + cyrillicWord + ";", "w={{v|||^}};", 1, -1, {}},
        {"a condition on the capture", "x=abc;x=abz;", "x={{v||||||a* and not *c}};", 1, 13, {{"v", "abz"}}},
        // Transforms.
        {"'!' collapses white space", "t=  a \t\r\n b  ;", "t={{v|||||!}};", 1, 15, {{"v", " a b"}}},
        {"'&' removes tags and entities", "t=<b>Hi</b>&amp;&nbsp;x!", "t={{v|||||&}}!", 1, 25, {{"v", "Hix"}}},
        {"'<' and '>' trim", "t=  a  ;", "t={{v|||||<>}};", 1, 9, {{"v", "a"}}},
        {"'^' upper-cases Cyrillic too", "w=" + cyrillicWord + ";", "w={{v|||||^}};", 1, 10, {{"v", cyrillicUpper}}},
        {"'_' lower-cases", "w=AbC;", "w={{v|||||_}};", 1, 7, {{"v", "abc"}}},
        {"class characters remove their class", "t=a1b2C;", "t={{v|||||#Z}};", 1, 9, {{"v", "ab"}}},
        {"'\\' and other characters remove themselves", "t=a-b#c;", "t={{v|||||\\#-}};", 1, 9, {{"v", "abc"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TOptionsList values;
        EXPECT_EQ(Match(c.source, c.templ, c.start, &values), c.position);
        EXPECT_EQ(ValuesOf(values), c.values);
    }
}

TEST(TextMatcher, GivesUpAfterAThousandAttempts)
{
    // Each attempt moves one character on; the only digit lies after the given run.
    TOptionsList values;
    EXPECT_EQ(Match(std::string(500, 'a') + "1", "{{x|1|1|#}}", 1, &values), 502);
    EXPECT_EQ(values.GetValue("x"), "1");
    EXPECT_EQ(Match(std::string(1500, 'a') + "1", "{{x|1|1|#}}", 1, nullptr), -1);
}

TEST(TextMatcher, ValuesOfAFailedMatchDoNotReachTheCaller)
{
    TOptionsList values;
    values.SetValue("keep", "1");
    EXPECT_EQ(Match("a=1 b", "a={{v}} c", 1, &values), -1);
    EXPECT_EQ(ValuesOf(values), (std::map<std::string, std::string>{{"keep", "1"}}));
}

} // namespace
} // namespace orlinda
