#include "submission/pagetext/TextMatcher.h"

#include "core/OptionsList.h"
#include "core/SplitText.h"
#include "core/Windows1251.h"
#include "submission/pagetext/BooleanWrapper.h"

#include <climits>
#include <utility>
#include <vector>

namespace orlinda {

namespace {

constexpr unsigned char kCyrillicCapitals = 0xDF;
constexpr unsigned char kCyrillicSmall = 0xFF;

struct TPlaceholder {
    std::string name;
    int minLength = 0;
    int maxLength = INT_MAX;
    std::string allowed;
    std::string forbidden;
    std::string transform;
    std::string condition;
};

// Integer text, as the program reads numbers; fallback when it is not one.
int ParseNumber(const std::string& text, int fallback)
{
    if (text.empty())
        return fallback;
    size_t i = 0;
    bool negative = false;
    if (text[0] == '+' || text[0] == '-') {
        negative = text[0] == '-';
        i = 1;
    }
    if (i >= text.size())
        return fallback;
    long long v = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9')
            return fallback;
        v = v * 10 + (text[i] - '0');
        if (v > INT_MAX)
            return fallback;
    }
    return static_cast<int>(negative ? -v : v);
}

TPlaceholder ParsePlaceholder(const std::string& text)
{
    std::vector<std::string> fields = SplitText(text, '|');
    fields.resize(std::max<size_t>(fields.size(), 7));
    TPlaceholder p;
    p.name = fields[0];
    p.minLength = ParseNumber(fields[1], 0);
    p.maxLength = ParseNumber(fields[2], INT_MAX);
    p.allowed = fields[3];
    p.forbidden = fields[4];
    p.transform = fields[5];
    p.condition = fields[6];
    return p;
}

bool ValidName(const std::string& name)
{
    if (name.empty() || (name[0] >= '0' && name[0] <= '9'))
        return false;
    for (unsigned char c : name) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'
                        || c == '/' || c == ' ';
        if (!ok)
            return false;
    }
    return true;
}

// The class characters of a field, with "\" taking the next character literally: each
// entry is (character, literal).
std::vector<std::pair<unsigned char, bool>> ClassList(const std::string& field)
{
    std::vector<std::pair<unsigned char, bool>> out;
    for (size_t i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 1 < field.size()) {
            out.emplace_back(static_cast<unsigned char>(field[++i]), true);
        } else {
            out.emplace_back(static_cast<unsigned char>(field[i]), false);
        }
    }
    return out;
}

bool InAnyClass(unsigned char c, const std::vector<std::pair<unsigned char, bool>>& classes)
{
    for (const auto& [cls, literal] : classes)
        if (literal ? c == cls : InCharClass(c, cls))
            return true;
    return false;
}

bool PassesConstraints(const std::string& capture, const TPlaceholder& p)
{
    const long long length = static_cast<long long>(capture.size());
    if (length < p.minLength || length > p.maxLength)
        return false;
    if (!p.allowed.empty()) {
        const auto allowed = ClassList(p.allowed);
        for (unsigned char c : capture)
            if (!InAnyClass(c, allowed))
                return false;
    }
    if (!p.forbidden.empty()) {
        const auto forbidden = ClassList(p.forbidden);
        for (unsigned char c : capture)
            if (InAnyClass(c, forbidden))
                return false;
    }
    if (!p.condition.empty()) {
        TBooleanWrapper wrapper;
        if (!wrapper.Evaluate(capture, p.condition))
            return false;
    }
    return true;
}

template <typename Pred>
std::string RemoveIf(const std::string& text, Pred remove)
{
    std::string out;
    out.reserve(text.size());
    for (unsigned char c : text)
        if (!remove(c))
            out += static_cast<char>(c);
    return out;
}

std::string CollapseWhiteSpace(const std::string& text)
{
    std::string out;
    bool inRun = false;
    for (unsigned char c : text) {
        if (c <= 32) {
            inRun = true;
            continue;
        }
        if (inRun)
            out += ' ';
        inRun = false;
        out += static_cast<char>(c);
    }
    return out;
}

std::string RemoveTagsAndEntities(const std::string& text)
{
    std::string out;
    bool inTag = false;
    for (char c : text) {
        if (inTag) {
            if (c == '>')
                inTag = false;
            continue;
        }
        if (c == '<') {
            inTag = true;
            continue;
        }
        out += c;
    }
    for (const char* entity : {"&nbsp;", "&amp;", "&gt;", "&lt;"}) {
        const std::string e = entity;
        for (size_t at = out.find(e); at != std::string::npos; at = out.find(e, at))
            out.erase(at, e.size());
    }
    return out;
}

std::string TrimRight(const std::string& text)
{
    size_t end = text.size();
    while (end > 0 && static_cast<unsigned char>(text[end - 1]) <= 32)
        --end;
    return text.substr(0, end);
}

std::string TrimLeft(const std::string& text)
{
    size_t start = 0;
    while (start < text.size() && static_cast<unsigned char>(text[start]) <= 32)
        ++start;
    return text.substr(start);
}

// 0-based position of what in source from 0-based from; npos when none. An empty text
// is found where the search starts (as long as that lies within the source).
size_t Find(const std::string& source, const std::string& what, size_t from)
{
    if (from > source.size())
        return std::string::npos;
    return source.find(what, from);
}

} // namespace

unsigned char Cp1251Upper(unsigned char c)
{
    if (c >= 'a' && c <= 'z')
        return static_cast<unsigned char>(c - 32);
    if (c < 0x80)
        return c;
    char16_t w = Cp1251CharToUtf16(c);
    if (w >= 0x0430 && w <= 0x044F)
        w = static_cast<char16_t>(w - 0x20);
    else if (w >= 0x0450 && w <= 0x045F)
        w = static_cast<char16_t>(w - 0x50);
    else if (w == 0x0491)
        w = 0x0490;
    else
        return c;
    return static_cast<unsigned char>(Utf16CharToCp1251(w));
}

unsigned char Cp1251Lower(unsigned char c)
{
    if (c >= 'A' && c <= 'Z')
        return static_cast<unsigned char>(c + 32);
    if (c < 0x80)
        return c;
    char16_t w = Cp1251CharToUtf16(c);
    if (w >= 0x0410 && w <= 0x042F)
        w = static_cast<char16_t>(w + 0x20);
    else if (w >= 0x0400 && w <= 0x040F)
        w = static_cast<char16_t>(w + 0x50);
    else if (w == 0x0490)
        w = 0x0491;
    else
        return c;
    return static_cast<unsigned char>(Utf16CharToCp1251(w));
}

bool InCharClass(unsigned char c, unsigned char classChar)
{
    switch (classChar) {
    case '#': return c >= '0' && c <= '9';
    case '$': return (c >= '0' && c <= '9') || c == ',' || c == '.';
    case '*': return true;
    case '(': return c == '{';
    case ')': return c == '}';
    case '/': return c == '|';
    case 'Z': return c >= 'A' && c <= 'Z';
    case 'z': return c >= 'a' && c <= 'z';
    case '^': return Cp1251Upper(c) == c;
    case '_': return Cp1251Lower(c) == c;
    case 'n': return c == '\n';
    case 'r': return c == '\r';
    case 't': return c == '\t';
    case kCyrillicCapitals: return c >= 0xC0 && c <= 0xDF;
    case kCyrillicSmall: return c >= 0xE0;
    default: return c == classChar;
    }
}

std::string ApplyTransform(const std::string& text, const std::string& transform)
{
    std::string out = text;
    for (size_t i = 0; i < transform.size(); ++i) {
        const unsigned char t = static_cast<unsigned char>(transform[i]);
        switch (t) {
        case '!':
            out = CollapseWhiteSpace(out);
            break;
        case '&':
            out = RemoveTagsAndEntities(out);
            break;
        case '<':
            out = TrimRight(out);
            break;
        case '>':
            out = TrimLeft(out);
            break;
        case '^':
            for (auto& c : out)
                c = static_cast<char>(Cp1251Upper(static_cast<unsigned char>(c)));
            break;
        case '_':
            for (auto& c : out)
                c = static_cast<char>(Cp1251Lower(static_cast<unsigned char>(c)));
            break;
        case '\\':
            if (i + 1 < transform.size()) {
                const unsigned char what = static_cast<unsigned char>(transform[++i]);
                out = RemoveIf(out, [what](unsigned char c) { return c == what; });
            }
            break;
        case '#':
        case 'Z':
        case 'z':
        case 'n':
        case 'r':
        case 't':
        case kCyrillicCapitals:
        case kCyrillicSmall:
            out = RemoveIf(out, [t](unsigned char c) { return InCharClass(c, t); });
            break;
        default:
            out = RemoveIf(out, [t](unsigned char c) { return c == t; });
            break;
        }
    }
    return out;
}

int Match(const std::string& source, const std::string& templ, int start, TOptionsList* values)
{
    size_t position = start < 1 ? 0 : static_cast<size_t>(start) - 1; // 0-based from here on
    TOptionsList captured;
    for (int pass = 0; pass < kMatchPassLimit; ++pass) {
        captured.Clear();
        size_t templPos = 0;
        bool havePending = false;
        TPlaceholder pending;
        size_t firstFound = std::string::npos;
        bool failedConstraint = false;
        int result = -1;

        auto store = [&](const std::string& capture) {
            if (ValidName(pending.name))
                captured.SetValue(pending.name, ApplyTransform(capture, pending.transform));
        };

        for (;;) {
            const size_t open = templ.find("{{", templPos);
            if (open == std::string::npos) {
                const std::string literal = templ.substr(templPos);
                size_t end;
                std::string capture;
                if (literal.empty()) {
                    if (firstFound == std::string::npos)
                        firstFound = position;
                    capture = position < source.size() ? source.substr(position) : std::string();
                    end = source.size();
                } else {
                    const size_t at = Find(source, literal, position);
                    if (at == std::string::npos)
                        return -1;
                    if (firstFound == std::string::npos)
                        firstFound = at;
                    capture = source.substr(position, at - position);
                    end = at + literal.size();
                }
                if (havePending && !PassesConstraints(capture, pending)) {
                    failedConstraint = true;
                    break;
                }
                if (havePending)
                    store(capture);
                result = static_cast<int>(end) + 1;
                break;
            }
            const size_t close = templ.find("}}", open + 2);
            if (close == std::string::npos)
                return -1;
            const std::string literal = templ.substr(templPos, open - templPos);
            const size_t at = Find(source, literal, position);
            if (at == std::string::npos)
                return -1;
            if (firstFound == std::string::npos)
                firstFound = at;
            if (havePending) {
                const std::string capture = source.substr(position, at - position);
                if (!PassesConstraints(capture, pending)) {
                    failedConstraint = true;
                    break;
                }
                store(capture);
            }
            position = at + literal.size();
            pending = ParsePlaceholder(templ.substr(open + 2, close - open - 2));
            havePending = true;
            templPos = close + 2;
        }

        if (!failedConstraint) {
            if (values)
                for (int i = 0; i < captured.Count(); ++i)
                    values->SetValue(captured.Name(i), captured.GetValue(captured.Name(i)));
            return result;
        }
        // Backtrack: start again one past where this attempt's first literal was found.
        position = firstFound + 1;
        if (position > source.size())
            return -1;
    }
    return -1;
}

} // namespace orlinda
