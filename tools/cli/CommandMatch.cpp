// orlinda-cli match and condition: the submission module's page-text matcher and its
// boolean conditions, over texts given on the command line.
#include "Cli.h"

#include "core/OptionsList.h"
#include "core/Unicode.h"
#include "submission/pagetext/BooleanWrapper.h"
#include "submission/pagetext/TextMatcher.h"

#include <nlohmann/json.hpp>

namespace orlinda::cli {

namespace {

using OrderedJson = nlohmann::ordered_json;

std::string MatchHelp()
{
    return "Usage: orlinda-cli match SOURCE TEMPLATE [--start N]\n\n"
           "Matches SOURCE against TEMPLATE the way the submission module recognises links,\n"
           "from position N (1 when not given), and prints JSON:\n"
           "  {\"position\": P, \"values\": {NAME: VALUE, ...}}\n"
           "P is the position right after the match, counted from 1, or -1 when there is\n"
           "none. Texts are UTF-8 and are matched as Windows-1251 bytes.\n\n"
           "A template is literal text with placeholders\n"
           "  {{name|min|max|allowed|forbidden|transform|condition}}\n"
           "(every field after the name optional). Classes: # digits, $ digits , and .,\n"
           "* any, ( { , ) }, / |, Z A-Z, z a-z, ^ upper case, _ lower case, n r t line feed,\n"
           "carriage return, tab, Я and я the Cyrillic capitals and small letters; \\ makes the\n"
           "next character literal. Transforms: ! collapse white space, & strip tags and\n"
           "entities, < > trim right and left, ^ _ upper and lower case, \\c or a class\n"
           "character removes those characters. The condition is as for \"orlinda-cli condition\".\n";
}

std::string ConditionHelp()
{
    return "Usage: orlinda-cli condition TEXT EXPRESSION\n\n"
           "Evaluates a boolean condition over TEXT and prints JSON:\n"
           "  {\"result\": true|false, \"error\": CODE, \"errorPosition\": POS}\n"
           "Terms are wildcard masks matched against TEXT (# a digit, ? any character,\n"
           "* any run, [set]); \"quoted text\" is one term; and, or, not and parentheses\n"
           "combine them, left to right with equal precedence. Error codes: 0 none,\n"
           "1 a term nobody evaluated, 2 an unexpected token (also an empty expression),\n"
           "3 a missing operator, 4 a missing \")\", 5 a \")\" without \"(\", 6 an unclosed\n"
           "quote; POS is the offending token's position counted from 1 (-1 without error).\n";
}

int RunMatch(Context& context)
{
    ParsedArgs parsed = ParseArgs(context.args, {"--start"});
    ExpectPositional(parsed, 2, "SOURCE and TEMPLATE");
    int start = 1;
    if (parsed.Has("--start")) {
        const std::string text = parsed.Get("--start");
        try {
            size_t used = 0;
            start = std::stoi(text, &used);
            if (used != text.size())
                throw std::invalid_argument(text);
        } catch (const std::exception&) {
            throw UsageError("--start needs a whole number, not \"" + text + "\"");
        }
    }
    TOptionsList values;
    const int position =
        Match(Utf8ToCp1251(parsed.positional[0]), Utf8ToCp1251(parsed.positional[1]), start, &values);
    OrderedJson out;
    out["position"] = position;
    out["values"] = OrderedJson::object();
    for (int i = 0; i < values.Count(); ++i) {
        const std::string name = values.Name(i);
        out["values"][Cp1251ToUtf8(name)] = Cp1251ToUtf8(values.GetValue(name));
    }
    WriteOut(out.dump() + "\n");
    return ExitOk;
}

int RunCondition(Context& context)
{
    ParsedArgs parsed = ParseArgs(context.args, {});
    ExpectPositional(parsed, 2, "TEXT and EXPRESSION");
    TBooleanWrapper wrapper;
    const bool result = wrapper.Evaluate(Utf8ToCp1251(parsed.positional[0]), Utf8ToCp1251(parsed.positional[1]));
    OrderedJson out;
    out["result"] = result;
    out["error"] = wrapper.Expression().Error();
    out["errorPosition"] = wrapper.Expression().ErrorPosition();
    WriteOut(out.dump() + "\n");
    return ExitOk;
}

const CommandRegistrar matchRegistrar({"match", "match a text against a page-text template", &MatchHelp, &RunMatch});
const CommandRegistrar conditionRegistrar({"condition", "evaluate a boolean condition of wildcard masks over a text",
                                           &ConditionHelp, &RunCondition});

} // namespace

} // namespace orlinda::cli
