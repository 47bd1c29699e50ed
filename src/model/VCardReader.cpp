/*
 * Turns the bytes of a vCard file into cards of properties. ReadVCards drops a UTF-8 byte order
 * mark, splits the text into physical lines, and joins folded lines and quoted-printable continued
 * lines into logical lines. It hands each logical line to ParseLine, which splits off group, name,
 * parameters and value, undoes quoted-printable and converts the value to UTF-8 by its CHARSET or
 * by guessing. A depth counter decides which properties belong to the card being read, and VERSION
 * is held aside to fill the card's version when the card ends. VCardText and VCardComponents undo
 * backslash escapes later, when the caller asks, by the card's version.
 */
#include "model/VCardReader.h"

#include "core/TextUtils.h"
#include "core/Unicode.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <optional>

#include <iconv.h>

namespace orlinda {

namespace {

// Upper-cases each byte on its own with std::toupper; the unsigned char cast keeps bytes of 0x80
// and above from being passed as negative values.
std::string Upper(std::string_view text)
{
    std::string s(text);
    for (char& c : s)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// Compares byte by byte, ignoring case; strings of different lengths are never equal, so "QP" does
// not match "QUOTED-PRINTABLE".
bool IEquals(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::toupper(static_cast<unsigned char>(x)) == std::toupper(static_cast<unsigned char>(y));
           });
}

// Trims only spaces and tabs, because the lines it gets have already lost their CR and LF in
// PhysicalLines.
std::string_view TrimBlanks(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

// The position of the colon that ends the name and parameters; npos when none.
size_t ValueColon(std::string_view line)
{
    // Double quotes toggle a quoted state, so in `X-A;LABEL="a:b":v` the colon inside the quotes
    // is passed over and the one before v is returned.
    bool quoted = false;
    for (size_t i = 0; i < line.size(); ++i) {
        if (line[i] == '"')
            quoted = !quoted;
        else if (line[i] == ':' && !quoted)
            return i;
    }
    return std::string_view::npos;
}

// Whether the property's value is quoted-printable: "ENCODING=QUOTED-PRINTABLE",
// "ENCODING=QP" or a bare "QUOTED-PRINTABLE" parameter, in any case.
bool IsQuotedPrintableLine(std::string_view line)
{
    // Works on the raw head, not on parsed parameters, so ReadVCards can tell before parsing
    // whether a trailing "=" is a soft line break.
    const size_t colon = ValueColon(line);
    if (colon == std::string_view::npos)
        return false;
    std::string_view head = line.substr(0, colon);
    // Each ';' starts one parameter, which runs to the next ';' or to the end; the property name
    // before the first ';' is never checked.
    size_t start = head.find(';');
    while (start != std::string_view::npos) {
        const size_t end = head.find(';', start + 1);
        std::string_view param = TrimBlanks(head.substr(start + 1, end == std::string_view::npos ? end : end - start - 1));
        if (const size_t eq = param.find('='); eq != std::string_view::npos) {
            if (IEquals(TrimBlanks(param.substr(0, eq)), "ENCODING")) {
                std::string_view value = TrimBlanks(param.substr(eq + 1));
                if (IEquals(value, "QUOTED-PRINTABLE") || IEquals(value, "QP"))
                    return true;
            }
        } else if (IEquals(param, "QUOTED-PRINTABLE")) {
            return true;
        }
        start = end;
    }
    return false;
}


std::string DecodeQuotedPrintable(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        // Only an "=" followed by two hex digits is decoded, e.g. "=41" gives the byte 0x41; an
        // "=" followed by anything else is copied as it is.
        if (text[i] == '=' && i + 2 < text.size() && HexDigitValue(text[i + 1]) >= 0 && HexDigitValue(text[i + 2]) >= 0) {
            out.push_back(static_cast<char>(HexDigitValue(text[i + 1]) * 16 + HexDigitValue(text[i + 2])));
            i += 2;
        } else if (text[i] == '=' && i + 1 == text.size()) {
            // a soft line break left at the very end
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}

// Checks strict UTF-8. The lead byte gives the length, and each continuation byte must be
// 10xxxxxx. Overlong forms, surrogates and code points above 10FFFF fail; e.g. C0 80 decodes to 0
// with one extra byte, which is below 0x80, so it fails.
bool IsValidUtf8(std::string_view s)
{
    size_t i = 0;
    while (i < s.size()) {
        const auto c = static_cast<unsigned char>(s[i]);
        int extra;
        uint32_t cp;
        if (c < 0x80) {
            ++i;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            extra = 1;
            cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            extra = 2;
            cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            extra = 3;
            cp = c & 0x07;
        } else {
            return false;
        }
        // A sequence cut off by the end of the text fails: with one extra byte, the lead byte must
        // not be the last byte.
        if (i + extra >= s.size())
            return false;
        for (int k = 1; k <= extra; ++k) {
            const auto d = static_cast<unsigned char>(s[i + k]);
            if ((d & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (d & 0x3F);
        }
        if ((extra == 1 && cp < 0x80) || (extra == 2 && cp < 0x800) || (extra == 3 && (cp < 0x10000 || cp > 0x10FFFF))
            || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += extra + 1;
    }
    return true;
}

bool IsCp1251Name(const std::string& charset)
{
    // Compared after upper-casing, so "windows-1251" and "Cp1251" match too.
    const std::string c = Upper(charset);
    return c == "WINDOWS-1251" || c == "CP1251" || c == "CP-1251" || c == "WIN-1251" || c == "X-CP1251";
}

// The bytes from a charset iconv knows (KOI8-R, ISO-8859-5, CP866, Shift_JIS…) as UTF-8;
// nullopt when iconv does not know it or the bytes are not text of it.
std::optional<std::string> Iconv(const std::string& bytes, const std::string& charset)
{
    // An unknown charset returns before anything is converted. Otherwise the whole input goes
    // through one call into a buffer four times its size plus 16. The descriptor is closed before
    // the result is checked.
    iconv_t cd = iconv_open("UTF-8", charset.c_str());
    if (cd == reinterpret_cast<iconv_t>(-1))
        return std::nullopt;
    std::string out(bytes.size() * 4 + 16, '\0');
    char* in = const_cast<char*>(bytes.data());
    size_t inLeft = bytes.size();
    char* to = out.data();
    size_t outLeft = out.size();
    const size_t r = iconv(cd, &in, &inLeft, &to, &outLeft);
    iconv_close(cd);
    if (r == static_cast<size_t>(-1))
        return std::nullopt;
    // Shrinks the buffer to the bytes that were actually written.
    out.resize(out.size() - outLeft);
    return out;
}

// The value's bytes as UTF-8, from the charset the card names or the one it looks like.
// A named charset that cannot be decoded leaves the value's `undecoded` flag set.
std::string ToUtf8(std::string bytes, const std::vector<std::string>& charset, bool& undecoded)
{
    // Only the first CHARSET value is looked at.
    const bool utf8Named = !charset.empty() && (IEquals(charset.front(), "UTF-8") || IEquals(charset.front(), "UTF8"));
    // Windows-1251 goes straight to Cp1251ToUtf8, without iconv and without a validity check of
    // the result.
    if (!charset.empty() && IsCp1251Name(charset.front()))
        return Cp1251ToUtf8(bytes);
    // Pure ASCII skips iconv and is returned below unchanged as valid UTF-8, so a named charset
    // that iconv does not know never marks an ASCII value undecoded.
    const bool ascii = std::all_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if (!charset.empty() && !utf8Named && !ascii) {
        // The output of iconv must also pass IsValidUtf8; otherwise the value is flagged undecoded
        // and falls through to the guesses below.
        if (auto text = Iconv(bytes, charset.front()); text && IsValidUtf8(*text))
            return *text;
        undecoded = true;
    }
    if (IsValidUtf8(bytes))
        return bytes;
    // Named UTF-8 that is not: keep what can be kept; unnamed 8-bit text: Windows-1251.
    return utf8Named ? Utf16ToUtf8(Utf8ToUtf16(bytes)) : Cp1251ToUtf8(bytes);
}

// Splits at unquoted commas, dropping the quotes and trimming each value. `"a,b",c` gives "a,b"
// and "c", and empty text gives one empty value.
std::vector<std::string> SplitParamValues(std::string_view text)
{
    std::vector<std::string> values;
    std::string current;
    bool quoted = false;
    for (char c : text) {
        if (c == '"') {
            quoted = !quoted;
        } else if (c == ',' && !quoted) {
            values.push_back(std::string(TrimBlanks(current)));
            current.clear();
        } else {
            current.push_back(c);
        }
    }
    values.push_back(std::string(TrimBlanks(current)));
    return values;
}

// Splits the name-and-parameters part at unquoted ";".
std::vector<std::string_view> SplitHead(std::string_view head)
{
    // Always returns at least one part, so parts[0] in ParseLine always exists.
    std::vector<std::string_view> parts;
    bool quoted = false;
    size_t start = 0;
    for (size_t i = 0; i < head.size(); ++i) {
        if (head[i] == '"')
            quoted = !quoted;
        else if (head[i] == ';' && !quoted) {
            parts.push_back(head.substr(start, i - start));
            start = i + 1;
        }
    }
    parts.push_back(head.substr(start));
    return parts;
}

bool ParseLine(std::string_view line, TVCardProperty& property)
{
    const size_t colon = ValueColon(line);
    if (colon == std::string_view::npos)
        return false;
    auto parts = SplitHead(line.substr(0, colon));
    std::string_view name = TrimBlanks(parts[0]);
    if (const size_t dot = name.find('.'); dot != std::string_view::npos) {
        property.group = std::string(name.substr(0, dot));
        name.remove_prefix(dot + 1);
    }
    // Only the first dot splits off a group; a name that is only a group, such as "item1.", makes
    // the line be skipped.
    if (name.empty())
        return false;
    property.name = Upper(name);
    for (size_t i = 1; i < parts.size(); ++i) {
        std::string_view p = TrimBlanks(parts[i]);
        if (p.empty())
            continue;
        const size_t eq = p.find('=');
        // Example: "TEL;CELL;QUOTED-PRINTABLE:…" gives TYPE=CELL and ENCODING=QUOTED-PRINTABLE,
        // each value kept in the case it was written in.
        if (eq == std::string_view::npos) {
            // Version 2.1 names encodings and types without "ENCODING=" or "TYPE=".
            const std::string bare = Upper(p);
            const bool encoding = bare == "QUOTED-PRINTABLE" || bare == "BASE64" || bare == "8BIT" || bare == "7BIT";
            property.params.emplace_back(encoding ? "ENCODING" : "TYPE", std::vector<std::string>{std::string(p)});
        }
        else
            property.params.emplace_back(Upper(TrimBlanks(p.substr(0, eq))), SplitParamValues(p.substr(eq + 1)));
    }
    std::string value(line.substr(colon + 1));
    const auto encoding = property.Param("ENCODING");
    // Quoted-printable is detected from the raw line in any case. It is decoded before charset
    // conversion because the escaped bytes are in the named charset.
    const bool quotedPrintable = IsQuotedPrintableLine(line);
    // BASE64 or B values skip charset conversion and keep the text exactly as read.
    const bool binary = !encoding.empty() && (IEquals(encoding.front(), "BASE64") || IEquals(encoding.front(), "B")
                                               || IEquals(encoding.front(), "b"));
    if (quotedPrintable)
        value = DecodeQuotedPrintable(value);
    if (!binary)
        value = ToUtf8(std::move(value), property.Param("CHARSET"), property.undecoded);
    property.value = std::move(value);
    return true;
}

// Physical lines, without their line ends (CR LF, LF or CR).
std::vector<std::string_view> PhysicalLines(std::string_view text)
{
    // A CR LF pair ends one line, and a lone CR or a lone LF each end one too. An empty line
    // between two line ends is kept as an empty entry; "A\r\nB\rC" gives A, B and C.
    std::vector<std::string_view> lines;
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' || text[i] == '\n') {
            lines.push_back(text.substr(start, i - start));
            if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
            start = i + 1;
        }
    }
    // Text after the last line end is kept; a line end at the very end adds no empty line.
    if (start < text.size())
        lines.push_back(text.substr(start));
    return lines;
}

} // namespace

std::vector<std::string> TVCardProperty::Param(const std::string& paramName) const
{
    std::vector<std::string> values;
    // Values of repeated parameters are joined in order: TYPE=HOME;TYPE=PREF gives HOME, then
    // PREF.
    for (const auto& [n, v] : params)
        if (n == paramName)
            values.insert(values.end(), v.begin(), v.end());
    return values;
}

bool TVCardProperty::HasParam(const std::string& paramName) const
{
    // Names are matched exactly, so paramName must be given in upper case, the way ParseLine
    // stores parameter names.
    return std::any_of(params.begin(), params.end(), [&](const auto& p) { return p.first == paramName; });
}

bool TVCardProperty::HasType(const std::string& type) const
{
    for (const auto& v : Param("TYPE"))
        if (IEquals(v, type))
            return true;
    return false;
}

const TVCardProperty* TVCard::Find(const std::string& name) const
{
    // Returns the first match in card order; names are compared exactly, since ParseLine
    // upper-cased them.
    for (const auto& p : properties)
        if (p.name == name)
            return &p;
    return nullptr;
}

std::vector<const TVCardProperty*> TVCard::FindAll(const std::string& name) const
{
    std::vector<const TVCardProperty*> found;
    for (const auto& p : properties)
        if (p.name == name)
            found.push_back(&p);
    return found;
}

std::vector<TVCard> ReadVCards(std::string_view bytes)
{
    // A UTF-8 byte order mark is dropped so that the first line reads as BEGIN.
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF")
        bytes.remove_prefix(3);
    const auto lines = PhysicalLines(bytes);

    std::vector<TVCard> cards;
    TVCard card;
    int depth = 0;      // 1 inside a card, more inside a nested one
    std::string version;

    // Handles one whole logical line; lines that ParseLine rejects (no colon, empty name) are
    // dropped silently.
    auto handle = [&](const std::string& logical) {
        TVCardProperty property;
        if (!ParseLine(logical, property))
            return;
        if (property.name == "BEGIN" && IEquals(TrimBlanks(property.value), "VCARD")) {
            // A card inside a card is a version 2.1 AGENT, right after its "AGENT:" line.
            // Any other BEGIN inside a card means that card never ended: it is closed
            // here, and said so, instead of swallowing every card after it.
            const bool agent = depth >= 1 && !card.properties.empty() && card.properties.back().name == "AGENT";
            // Example: BEGIN, FN:A, BEGIN, FN:B, END gives card A marked unterminated, then card
            // B; the second BEGIN closes A and resets the depth to 0.
            if (depth == 1 && !agent) {
                card.version = version;
                card.unterminated = true;
                cards.push_back(std::move(card));
                depth = 0;
            }
            // Only at depth 0 does a fresh card start; a nested BEGIN just raises the depth, so
            // the nested card's lines are ignored until its END.
            if (depth == 0) {
                card = TVCard{};
                version.clear();
            }
            ++depth;
            return;
        }
        if (property.name == "END" && IEquals(TrimBlanks(property.value), "VCARD")) {
            // Only an END at depth 1 finishes a card; an END with no open card is ignored.
            if (depth == 1) {
                card.version = version;
                cards.push_back(std::move(card));
                card = TVCard{};
            }
            if (depth > 0)
                --depth;
            return;
        }
        // Only lines at depth 1 belong to the card being read.
        if (depth != 1)
            return;
        // VERSION is held aside rather than stored as a property; it also decides how the card's
        // later folded lines are joined.
        if (property.name == "VERSION") {
            version = std::string(TrimBlanks(property.value));
            return;
        }
        card.properties.push_back(std::move(property));
    };

    std::string logical;
    bool haveLogical = false;
    bool logicalIsQP = false;  // looked at once per logical line, when its head is whole
    bool headDone = false;
    for (size_t i = 0; i < lines.size(); ++i) {
        std::string_view line = lines[i];
        const bool folded = !line.empty() && (line[0] == ' ' || line[0] == '\t');
        // Example: "NOTE;ENCODING=QUOTED-PRINTABLE:a=" followed by "b" joins to "…:ab", and a
        // leading blank on the next line is dropped as well.
        if (haveLogical && logicalIsQP && !logical.empty() && logical.back() == '=') {
            // A quoted-printable soft line break comes first: the value goes on in this
            // line, whether the exporter also folded it or not.
            logical.pop_back();
            logical.append(folded ? line.substr(1) : line);
            continue;
        }
        // The version tested here is the one read so far in this card, so lines folded before the
        // VERSION line lose their blank.
        if (haveLogical && folded) {
            // A folded line: version 2.1 keeps the blank, later versions drop it.
            logical.append(version == "2.1" ? line : line.substr(1));
            // The head itself may be folded, so the quoted-printable check waits until a line that
            // holds the colon arrives.
            if (!headDone && line.find(':') != std::string_view::npos) {
                headDone = true;
                logicalIsQP = IsQuotedPrintableLine(logical);
            }
            continue;
        }
        if (haveLogical)
            handle(logical);
        // Any line that does not continue the previous one starts a new logical line, including an
        // empty one, which ParseLine then rejects.
        logical.assign(line);
        headDone = line.find(':') != std::string_view::npos;
        logicalIsQP = headDone && IsQuotedPrintableLine(logical);
        haveLogical = true;
    }
    if (haveLogical)
        handle(logical);
    // A card cut off at the end of the file is kept only when it holds at least one property.
    if (depth >= 1 && !card.properties.empty()) {
        card.version = version;
        card.unterminated = true;
        cards.push_back(std::move(card));
    }
    return cards;
}

namespace {

// With fullEscapes, "\n" and "\N" become line breaks and "\,", "\\" and "\:" become the character
// itself. Without it, only "\;" is undone. Any other escape, and a backslash at the very end,
// stays as written; e.g. "\t" stays two characters.
std::string Unescape(std::string_view text, bool fullEscapes)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size()) {
            const char n = text[i + 1];
            if (fullEscapes && (n == 'n' || n == 'N')) {
                out.push_back('\n');
                ++i;
                continue;
            }
            if (n == ';' || (fullEscapes && (n == ',' || n == '\\' || n == ':'))) {
                out.push_back(n);
                ++i;
                continue;
            }
        }
        out.push_back(text[i]);
    }
    return out;
}

} // namespace

std::string VCardText(const TVCardProperty& property, const std::string& version)
{
    // Every version other than "2.1", an empty one included, gets full escape handling.
    return Unescape(property.value, version != "2.1");
}

std::vector<std::string> VCardComponents(const TVCardProperty& property, const std::string& version)
{
    std::vector<std::string> parts;
    const std::string& v = property.value;
    size_t start = 0;
    for (size_t i = 0; i < v.size(); ++i) {
        // The escaped character is stepped over so that "\;" never splits: "Doe;John\;Jr" gives
        // "Doe" and "John;Jr".
        if (v[i] == '\\' && i + 1 < v.size()) {
            ++i;
        } else if (v[i] == ';') {
            parts.push_back(Unescape(std::string_view(v).substr(start, i - start), version != "2.1"));
            start = i + 1;
        }
    }
    // The last component is always added, so an empty value gives one empty component and "a;"
    // gives "a" and an empty one.
    parts.push_back(Unescape(std::string_view(v).substr(start), version != "2.1"));
    return parts;
}

} // namespace orlinda
