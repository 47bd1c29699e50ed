/*
 * Turns the readable greeting sources into library records, writes and reads the shipped
 * tab-separated file, and indexes the loaded texts for lookup. ParseGreetingSource reads line by
 * line: "@" lines change the running defaults, a bracketed header starts a record from a copy of
 * them, body lines gather until a blank line, and finish emits one record per holiday, numbered by
 * LibraryWishID. Serialize writes the magic line, the count line and one escaped line per text,
 * and Parse reads that back, recording in whole_ whether every line was taken. Every path that
 * changes texts_ ends in Index, which rebuilds the two maps that ForHoliday and Find read.
 */
#include "greetings/GreetingLibrary.h"

#include "core/Digest.h"
#include "core/TextUtils.h"
#include "core/Unicode.h"
#include "model/Holiday.h"
#include "platform/Folders.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <set>
#include <sstream>

namespace orlinda {

namespace {

// The whole view must be a number: "12a" fails the end-pointer test, and from_chars also refuses a
// leading blank or "+". A value outside int32_t returns result_out_of_range, so it fails too.
bool ToInt(std::string_view text, int32_t& value)
{
    if (text.empty())
        return false;
    auto r = std::from_chars(text.data(), text.data() + text.size(), value);
    return r.ec == std::errc() && r.ptr == text.data() + text.size();
}

// A run of blanks, tabs or line breaks counts as one separator, so no empty words come back.
std::vector<std::string> SplitBlanks(const std::string& text)
{
    std::vector<std::string> words;
    std::istringstream in(text);
    for (std::string w; in >> w;)
        words.push_back(w);
    return words;
}

// Only the right side is trimmed, so a CR LF line or a line of blanks becomes empty or plain;
// leading blanks stay part of the text.
std::string TrimRight(std::string text)
{
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
        text.pop_back();
    return text;
}

// What is wrong with the characters of a source line: invalid UTF-8 or a control
// character (C0 but the tab, DEL, C1); empty when nothing is.
std::string CharacterProblem(const std::string& line)
{
    const std::u16string wide = Utf8ToUtf16(line);
    // Every invalid sequence is read as U+FFFD: more of them than the line spells out.
    const std::string_view replacement = "\xEF\xBF\xBD";
    // The source may legitimately contain U+FFFD. Those literal three-byte sequences are counted
    // here so that only replacements made by the decoder remain. For example, one written U+FFFD
    // plus one stray 0xFF byte gives 1 spelt and 2 decoded, and the line is refused.
    size_t spelt = 0;
    for (size_t at = line.find(replacement); at != std::string::npos; at = line.find(replacement, at + 3))
        ++spelt;
    if (static_cast<size_t>(std::count(wide.begin(), wide.end(), u'\uFFFD')) != spelt)
        return "invalid UTF-8";
    // The test runs on UTF-16 units, so it covers 0x00–0x1F except tab, DEL and 0x80–0x9F. For
    // example, NEL gives "a control character (U+0085)".
    for (char16_t c : wide)
        if ((c < 0x20 && c != '\t') || (c >= 0x7F && c <= 0x9F)) {
            char code[8];
            std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(c));
            return std::string("a control character (") + code + ")";
        }
    return {};
}

// The attributes of a header or defaults line; holidays collects the occasions named.
// An attribute named twice in one line is refused: which one was meant is not known.
bool ApplyAttributes(const std::string& line, TLibraryGreeting& g, std::vector<int32_t>& holidays, std::string& error)
{
    // Duplicates are caught only within one line, so a header may override a key set by an earlier
    // "@" line.
    std::set<std::string> named;
    for (const std::string& word : SplitBlanks(line)) {
        const size_t eq = word.find('=');
        const std::string key = word.substr(0, eq);
        const std::string value = eq == std::string::npos ? std::string() : word.substr(eq + 1);
        // A bare word such as "verse" uses the whole word as its key. "verse=1" therefore has a
        // value and falls through to the unknown-attribute error.
        if (!named.insert(key).second) {
            error = "the attribute \"" + key + "\" is given twice";
            return false;
        }
        if (key == "verse" && eq == std::string::npos) {
            g.Verse = true;
        } else if (key == "belated" && eq == std::string::npos) {
            g.Belated = true;
        } else if (key == "holiday") {
            // The list replaces the inherited one rather than adding to it. "holiday=" yields no
            // parts and an empty list, which finish later refuses unless the record is belated; an
            // empty part, as in "5,,6", is an error.
            holidays.clear();
            std::istringstream in(value);
            for (std::string part; std::getline(in, part, ',');) {
                int32_t uid = 0;
                if (part == kNameDayKeyword) {
                    uid = NameDayHolidayID;
                } else if (!ToInt(part, uid) || uid < 0) {
                    error = "holiday must be a list of numbers or \"nameday\", not \"" + value + "\"";
                    return false;
                }
                holidays.push_back(uid);
            }
        } else if (key == "sex") {
            if (value == "m")
                g.Sex = 1;
            else if (value == "f")
                g.Sex = 2;
            else if (value == "any")
                g.Sex = 0;
            else {
                error = "sex must be m, f or any, not \"" + value + "\"";
                return false;
            }
        } else if (key == "style") {
            if (value == "ty")
                g.Style = 1;
            else if (value == "vy")
                g.Style = 2;
            else if (value == "any")
                g.Style = 0;
            else {
                error = "style must be ty, vy or any, not \"" + value + "\"";
                return false;
            }
        } else if (key == "target") {
            // 0 is allowed and means any relation, as in the header's fields.
            if (!ToInt(value, g.Target) || g.Target < 0 || g.Target > 13) {
                error = "target must be a relation from 0 to 13, not \"" + value + "\"";
                return false;
            }
        } else if (key == "age") {
            // A single number is a bound on both sides, so "50" gives 50..50. "18-" gives MinAge
            // 18 and MaxAge 0, meaning no upper bound. "-30" gives 0..30. "30-18", "-" and a
            // single "0" are refused.
            const size_t dash = value.find('-');
            int32_t low = 0, high = 0;
            bool ok;
            if (dash == std::string::npos) {
                ok = ToInt(value, low) && low > 0;
                high = low;
            } else {
                const std::string a = value.substr(0, dash), b = value.substr(dash + 1);
                ok = (a.empty() || ToInt(a, low)) && (b.empty() || ToInt(b, high)) && !(a.empty() && b.empty()) &&
                     low >= 0 && high >= 0 && (high == 0 || low <= high);
            }
            if (!ok) {
                error = "age must be N, N-M, N- or -M, not \"" + value + "\"";
                return false;
            }
            g.MinAge = low;
            g.MaxAge = high;
        } else {
            error = "unknown attribute \"" + word + "\"";
            return false;
        }
    }
    return true;
}

// The backslash is escaped first, so a written "\n" round-trips as two characters. CR is dropped,
// which keeps every text on one serialized line.
std::string Escape(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (c == '\\')
            out += "\\\\";
        else if (c == '\n')
            out += "\\n";
        else if (c == '\t')
            out += "\\t";
        else if (c != '\r')
            out += c;
    }
    return out;
}

// Any other escaped character stands for itself, so "\\x" gives "x"; a lone trailing backslash is
// kept as it is.
std::string Unescape(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size()) {
            const char n = text[++i];
            out += n == 'n' ? '\n' : n == 't' ? '\t' : n;
        } else {
            out += text[i];
        }
    }
    return out;
}

} // namespace

int32_t LibraryWishID(int32_t holidayUID, const std::string& text)
{
    // The holiday number is part of the hashed string, so the same words under two occasions, or
    // under an occasion and its belated UID, get different numbers.
    const uint32_t crc = static_cast<uint32_t>(Crc32(std::to_string(holidayUID) + "\n" + text));
    // crc % 999,999,999 lies in 0..999,999,998, so the result lies in -1..-999,999,999. That is
    // exactly the range IsLibraryWish accepts, never reaching own texts at -kOwnGreetingBase.
    return -static_cast<int32_t>(1 + crc % static_cast<uint32_t>(kOwnGreetingBase - 1));
}

std::vector<TLibraryGreeting> ParseGreetingSource(const std::string& text, const std::string& fileName,
                                                  std::vector<std::string>& errors)
{
    std::vector<TLibraryGreeting> result;
    // The defaults and their holiday list persist across records; current and holidays are the
    // record being read.
    TLibraryGreeting defaults;
    std::vector<int32_t> defaultHolidays;
    TLibraryGreeting current;
    std::vector<int32_t> holidays;
    bool inRecord = false;
    int recordLine = 0;
    std::string body;

    auto fail = [&](int line, const std::string& what) {
        errors.push_back(fileName + ":" + std::to_string(line) + ": " + what);
    };
    // Does nothing outside a record, so repeated blank lines and the final call after the loop are
    // harmless.
    auto finish = [&] {
        if (!inRecord)
            return;
        inRecord = false;
        if (body.empty()) {
            fail(recordLine, "a record without text");
            return;
        }
        // A belated text with no holiday is a birthday's: holiday 1, stored under BelatedUID(1) =
        // -1.
        if (holidays.empty() && current.Belated)
            holidays.push_back(1);
        if (holidays.empty()) {
            fail(recordLine, "no holiday for this text (holiday=N in its header or an @ line)");
            return;
        }
        for (int32_t holiday : holidays) {
            // For example, holiday=5 with belated gives HolidayUID -5, and its number is hashed
            // from "-5\n" plus the body.
            const int32_t uid = current.Belated ? BelatedUID(holiday) : holiday;
            TLibraryGreeting g = current;
            g.HolidayUID = uid;
            g.Text = body;
            g.WishID = LibraryWishID(uid, body);
            g.Source = fileName;
            g.Line = recordLine;
            result.push_back(std::move(g));
        }
    };

    std::istringstream in(text);
    int lineNo = 0;
    for (std::string raw; std::getline(in, raw);) {
        ++lineNo;
        const std::string line = TrimRight(raw);
        // Refused, and the line read no further: its bytes would go into the library.
        if (const std::string problem = CharacterProblem(line); !problem.empty()) {
            // Inside a record only this line is lost; the record goes on and its body is joined
            // without it.
            fail(lineNo, problem);
            continue;
        }
        if (!inRecord) {
            if (line.empty() || line[0] == '#')
                continue;
            std::string error;
            if (line[0] == '@') {
                // Each "@" line changes only the keys it names, and the result applies to every
                // later record in this file.
                std::vector<int32_t> h = defaultHolidays;
                if (!ApplyAttributes(line.substr(1), defaults, h, error))
                    fail(lineNo, error);
                defaultHolidays = h;
                continue;
            }
            // line is not empty here, so front() and back() are valid.
            if (line.front() != '[' || line.back() != ']') {
                fail(lineNo, "expected a header line in square brackets, found \"" + line + "\"");
                continue;
            }
            // Each record starts from a fresh copy of the defaults, so one header's attributes
            // never carry over to the next record.
            current = defaults;
            holidays = defaultHolidays;
            recordLine = lineNo;
            body.clear();
            if (!ApplyAttributes(line.substr(1, line.size() - 2), current, holidays, error)) {
                fail(lineNo, error);
                // The text that follows is skipped as part of a broken record.
                for (std::string skip; std::getline(in, skip) && !TrimRight(skip).empty();)
                    ++lineNo;
                // Each skipped non-blank line was counted inside the loop; this counts the blank
                // line, or end of input, that stopped it. Skipped lines are not checked for bad
                // characters.
                ++lineNo;
                continue;
            }
            inRecord = true;
            continue;
        }
        // A blank line, or a line that trims to nothing, closes the record.
        if (line.empty()) {
            finish();
            continue;
        }
        // Body lines are joined with "\n" and stored with their right-hand whitespace trimmed.
        if (!body.empty())
            body += '\n';
        body += line;
    }
    // Emits a last record that has no blank line after it.
    finish();
    return result;
}

std::string TGreetingLibrary::Serialize(const std::vector<TLibraryGreeting>& texts)
{
    // The count equals the number of text lines that follow, because Escape leaves no line break
    // inside a text.
    std::string out = std::string(kMagic) + "\n" + kCountKey + "\t" + std::to_string(texts.size()) + "\n";
    for (const TLibraryGreeting& g : texts) {
        out += std::to_string(g.WishID) + '\t' + std::to_string(g.HolidayUID) + '\t' + std::to_string(g.Sex) + '\t' +
               std::to_string(g.Style) + '\t' + std::to_string(g.Target) + '\t' + std::to_string(g.MinAge) + '\t' +
               std::to_string(g.MaxAge) + '\t' + (g.Verse ? "1" : "0") + '\t' + Escape(g.Text) + '\n';
    }
    return out;
}

bool TGreetingLibrary::Parse(const std::string& data, bool salvage)
{
    // Cleared first, so every refusal below leaves the library empty and not whole, after Index
    // has emptied the maps.
    texts_.clear();
    whole_ = false;
    // The first line names the format and its version: "Orlinda greetings N".
    std::string_view rest(data);
    const size_t headerEnd = rest.find('\n');
    std::string_view header = rest.substr(0, headerEnd);
    if (!header.empty() && header.back() == '\r')
        header.remove_suffix(1);
    const std::string_view name = "Orlinda greetings ";
    int32_t version = 0;
    // A first line with no line break after it is refused even if it reads correctly. Any version
    // of 1 or more passes here; "Orlinda greetings 2" is read with whole_ left false.
    if (headerEnd == std::string_view::npos || header.substr(0, name.size()) != name ||
        !ToInt(header.substr(name.size()), version) || version < 1) {
        Index();
        return false;
    }
    std::string_view lines = rest.substr(headerEnd + 1);
    // The count of text lines, on the line after the first one (a reader of files without
    // it skips it as a damaged line). Files written before it have none; their last line
    // still ends with a line break.
    const std::string countKey = std::string(kCountKey) + "\t";
    int64_t expected = -1;
    if (lines.substr(0, countKey.size()) == countKey) {
        const size_t end = lines.find('\n');
        // The length is measured from after "count\t" up to the line break.
        std::string_view value = lines.substr(countKey.size(), end == std::string_view::npos ? std::string_view::npos : end - countKey.size());
        if (!value.empty() && value.back() == '\r')
            value.remove_suffix(1);
        int32_t count = 0;
        if (end == std::string_view::npos || !ToInt(value, count) || count < 0) {
            Index();
            return false;
        }
        expected = count;
        lines = lines.substr(end + 1);
    }
    // The count is of line breaks. For example, "a\nb\nc\n" gives 3 and matches count 3, while
    // "a\nb" is cut because it does not end with a line break.
    const int64_t present = std::count(lines.begin(), lines.end(), '\n');
    const bool cut = (!lines.empty() && lines.back() != '\n') || (expected >= 0 && present != expected);
    if (cut && !salvage) {
        Index();
        return false;
    }
    // A later version's lines are read as far as they have this one's layout; the file
    // as a whole is not this program's to rewrite, nor is one cut short.
    bool whole = version == 1 && !cut;
    ForEachLine(lines, [this, &whole](std::string_view line) {
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (line.empty())
            return;
        int32_t fields[8];
        bool ok = true;
        size_t start = 0;
        // Each of the eight numbers must end with a tab; whatever follows the eighth tab is the
        // escaped text.
        for (int i = 0; i < 8 && ok; ++i) {
            const size_t tab = line.find('\t', start);
            ok = tab != std::string_view::npos && ToInt(line.substr(start, tab - start), fields[i]);
            start = tab + 1;
        }
        if (!ok || start > line.size()) {
            whole = false;
            // A line without a tab after a text: that text's next line, broken by hand.
            if (line.find('\t') == std::string_view::npos && !texts_.empty())
                texts_.back().Text += "\n" + Unescape(line);
            return;
        }
        TLibraryGreeting g;
        g.WishID = fields[0];
        g.HolidayUID = fields[1];
        g.Belated = IsBelatedUID(g.HolidayUID);
        g.Sex = fields[2];
        g.Style = fields[3];
        g.Target = fields[4];
        g.MinAge = fields[5];
        g.MaxAge = fields[6];
        g.Verse = fields[7] != 0;
        g.Text = Unescape(line.substr(start));
        // A non-negative number, which would collide with the service's numbers, or an empty text
        // is dropped and marks the read as not whole.
        if (g.WishID >= 0 || g.Text.empty()) {
            whole = false;
            return;
        }
        texts_.push_back(std::move(g));
    });
    whole_ = whole;
    Index();
    return true;
}

bool TGreetingLibrary::LoadFromFile(const std::string& fileName, bool salvage)
{
    std::string data;
    if (!ReadFileContent(fileName, data)) {
        Assign({});
        return false;
    }
    return Parse(data, salvage);
}

void TGreetingLibrary::Assign(std::vector<TLibraryGreeting> texts)
{
    texts_ = std::move(texts);
    Index();
}

void TGreetingLibrary::Index()
{
    // The maps hold indices into texts_, so they are valid only until texts_ changes; that is why
    // Index follows every change.
    byHoliday_.clear();
    byWish_.clear();
    for (size_t i = 0; i < texts_.size(); ++i) {
        byHoliday_[texts_[i].HolidayUID].push_back(i);
        // emplace keeps the first index, so if two texts share a number, Find returns the earlier
        // one.
        byWish_.emplace(texts_[i].WishID, i);
    }
}

std::vector<const TLibraryGreeting*> TGreetingLibrary::ForHoliday(int32_t holidayUID) const
{
    std::vector<const TLibraryGreeting*> result;
    auto add = [&](int32_t uid) {
        if (auto it = byHoliday_.find(uid); it != byHoliday_.end())
            for (size_t i : it->second)
                result.push_back(&texts_[i]);
    };
    // The occasion's own texts come first, then the any-occasion texts, each group in library
    // order.
    add(holidayUID);
    // Holiday 0 is not added twice. A belated UID gets no any-occasion texts, so ordinary texts
    // never show up among late greetings.
    if (holidayUID != 0 && !IsBelatedUID(holidayUID))
        add(0);
    return result;
}

// Returns nullptr for a number the library does not hold.
const TLibraryGreeting* TGreetingLibrary::Find(int32_t wish) const
{
    auto it = byWish_.find(wish);
    return it == byWish_.end() ? nullptr : &texts_[it->second];
}

bool LibraryTextSuits(const TLibraryGreeting& text, int32_t holidayUID, int32_t sex, int32_t style, int32_t target,
                      int32_t age)
{
    // A text with HolidayUID 0 passes for every holiday here, belated ones included; ForHoliday is
    // what keeps it away from those.
    if (text.HolidayUID != 0 && text.HolidayUID != holidayUID)
        return false;
    if (text.Sex != 0 && text.Sex != sex)
        return false;
    if (text.Style != 0 && text.Style != style)
        return false;
    if (text.Target != 0 && text.Target != target)
        return false;
    // A text for an age ("С пятидесятилетием") is offered only when the age is known.
    if (text.MinAge != 0 && age < text.MinAge)
        return false;
    // An upper bound needs a known age. For example, with age=-30 an unknown age of 0 is refused
    // while 25 passes; with age=18- an age of 0 already fails the MinAge test above.
    if (text.MaxAge != 0 && (age <= 0 || age > text.MaxAge))
        return false;
    return true;
}

} // namespace orlinda
