// Boolean conditions: grammar, short-circuit, error codes with positions, the wrapper.
#include "submission/pagetext/BooleanExpression.h"
#include "submission/pagetext/BooleanWrapper.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace orlinda {
namespace {

// Terms are looked up in a table of values and recorded in the order they were asked.
struct Recorder {
    std::map<std::string, bool> values;
    std::vector<std::string> asked;

    void Attach(TBooleanExpression& e)
    {
        e.OnTerm = [this](const std::string& term, bool& handled) {
            asked.push_back(term);
            handled = true;
            return values[term];
        };
    }
};

TEST(BooleanExpression, ShortCircuitSkipsDecidedOperands)
{
    struct Case {
        const char* expression;
        std::map<std::string, bool> values;
        bool result;
        std::vector<std::string> asked;
    } cases[] = {
        {"not (a or b)", {{"a", true}}, false, {"a"}},
        {"not (a or b)", {{"a", false}, {"b", false}}, true, {"a", "b"}},
        {"a and b or c", {{"a", false}, {"c", true}}, true, {"a", "c"}},
        {"a or b and c", {{"a", true}, {"c", false}}, false, {"a", "c"}},  // left to right
        {"a and (b or c)", {{"a", false}}, false, {"a"}},
        {"a or not b", {{"a", true}}, true, {"a"}},
        {"\"x y\" and z", {{"x y", true}, {"z", true}}, true, {"x y", "z"}},
        {"  a\tand\r\nb  ", {{"a", true}, {"b", false}}, false, {"a", "b"}},
        {"AND", {{"AND", true}}, true, {"AND"}},  // only the lower-case words are operators
        {"a(b)", {}, false, {"a"}},               // see the error table
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expression);
        TBooleanExpression e;
        Recorder r{c.values, {}};
        r.Attach(e);
        EXPECT_EQ(e.Evaluate(c.expression), c.result);
        EXPECT_EQ(r.asked, c.asked);
    }
}

TEST(BooleanExpression, WithoutShortCircuitEveryTermIsAsked)
{
    TBooleanExpression e;
    e.ShortCircuit = false;
    Recorder r{{{"a", false}, {"b", true}, {"c", true}}, {}};
    r.Attach(e);
    EXPECT_TRUE(e.Evaluate("a and b or c"));
    EXPECT_EQ(r.asked, (std::vector<std::string>{"a", "b", "c"}));
}

TEST(BooleanExpression, ErrorsCarryCodeAndPosition)
{
    struct Case {
        const char* expression;
        int error;
        int position;
        bool result;
    } cases[] = {
        {"", 2, 1, false},
        {"   ", 2, 4, false},
        {"and a", 2, 1, false},
        {"a and", 2, 6, true},
        {"a b", 3, 3, true},
        {"a(b)", 3, 2, true},
        {"(a", 4, 3, true},
        {"(a or (b)", 4, 10, true},
        {"a)", 5, 2, true},
        {")", 5, 1, false},
        {"(a and )", 2, 8, true},
        {"\"abc", 6, 1, false},
        {"a and \"b", 6, 7, true},
        {"not", 2, 4, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expression);
        TBooleanExpression e;
        Recorder r{{{"a", true}, {"b", true}}, {}};
        r.Attach(e);
        EXPECT_EQ(e.Evaluate(c.expression), c.result);
        EXPECT_EQ(e.Error(), c.error);
        EXPECT_EQ(e.ErrorPosition(), c.position);
    }
}

TEST(BooleanExpression, ATermNobodyEvaluatesIsAnError)
{
    TBooleanExpression e;
    EXPECT_FALSE(e.Evaluate("  a"));
    EXPECT_EQ(e.Error(), TBooleanExpression::ErrTermNotEvaluated);
    EXPECT_EQ(e.ErrorPosition(), 3);

    e.OnTerm = [](const std::string&, bool& handled) {
        handled = false;
        return true;
    };
    EXPECT_FALSE(e.Evaluate("x"));
    EXPECT_EQ(e.Error(), 1);

    e.OnTerm = [](const std::string&, bool& handled) {
        handled = true;
        return true;
    };
    EXPECT_TRUE(e.Evaluate("x"));
    EXPECT_EQ(e.Error(), 0);
    EXPECT_EQ(e.ErrorPosition(), -1);
}

TEST(BooleanWrapper, TermsAreWildcardMasksOverTheText)
{
    struct Case {
        const char* text;
        const char* expression;
        bool result;
    } cases[] = {
        {"hello", "h*", true},
        {"hello", "h* and not *o", false},
        {"hello", "\"hello\"", true},
        {"hello", "x* or *llo", true},
        {"hello", "H*", false},
        {"id123", "id??? and not id1?4", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expression);
        TBooleanWrapper w;
        EXPECT_EQ(w.Evaluate(c.text, c.expression), c.result);
        EXPECT_EQ(w.Expression().Error(), 0);
    }
}

} // namespace
} // namespace orlinda
