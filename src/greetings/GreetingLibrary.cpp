#include "greetings/GreetingLibrary.h"

#include "core/Digest.h"
#include "core/TextUtils.h"
#include "model/Holiday.h"
#include "platform/Folders.h"

#include <charconv>
#include <sstream>

namespace orlinda {

namespace {

bool ToInt(std::string_view text, int32_t& value)
{
    if (text.empty())
        return false;
    auto r = std::from_chars(text.data(), text.data() + text.size(), value);
    return r.ec == std::errc() && r.ptr == text.data() + text.size();
}

std::vector<std::string> SplitBlanks(const std::string& text)
{
    std::vector<std::string> words;
    std::istringstream in(text);
    for (std::string w; in >> w;)
        words.push_back(w);
    return words;
}

std::string TrimRight(std::string text)
{
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
        text.pop_back();
    return text;
}

// The attributes of a header or defaults line; holidays collects the occasions named.
bool ApplyAttributes(const std::string& line, TLibraryGreeting& g, std::vector<int32_t>& holidays, std::string& error)
{
    for (const std::string& word : SplitBlanks(line)) {
        const size_t eq = word.find('=');
        const std::string key = word.substr(0, eq);
        const std::string value = eq == std::string::npos ? std::string() : word.substr(eq + 1);
        if (key == "verse" && eq == std::string::npos) {
            g.Verse = true;
        } else if (key == "holiday") {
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
            if (!ToInt(value, g.Target) || g.Target < 0 || g.Target > 13) {
                error = "target must be a relation from 0 to 13, not \"" + value + "\"";
                return false;
            }
        } else if (key == "age") {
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
    const uint32_t crc = static_cast<uint32_t>(Crc32(std::to_string(holidayUID) + "\n" + text));
    return -static_cast<int32_t>(1 + crc % static_cast<uint32_t>(kOwnGreetingBase - 1));
}

std::vector<TLibraryGreeting> ParseGreetingSource(const std::string& text, const std::string& fileName,
                                                  std::vector<std::string>& errors)
{
    std::vector<TLibraryGreeting> result;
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
    auto finish = [&] {
        if (!inRecord)
            return;
        inRecord = false;
        if (body.empty()) {
            fail(recordLine, "a record without text");
            return;
        }
        if (holidays.empty()) {
            fail(recordLine, "no holiday for this text (holiday=N in its header or an @ line)");
            return;
        }
        for (int32_t uid : holidays) {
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
        if (!inRecord) {
            if (line.empty() || line[0] == '#')
                continue;
            std::string error;
            if (line[0] == '@') {
                std::vector<int32_t> h = defaultHolidays;
                if (!ApplyAttributes(line.substr(1), defaults, h, error))
                    fail(lineNo, error);
                defaultHolidays = h;
                continue;
            }
            if (line.front() != '[' || line.back() != ']') {
                fail(lineNo, "expected a header line in square brackets, found \"" + line + "\"");
                continue;
            }
            current = defaults;
            holidays = defaultHolidays;
            recordLine = lineNo;
            body.clear();
            if (!ApplyAttributes(line.substr(1, line.size() - 2), current, holidays, error)) {
                fail(lineNo, error);
                // The text that follows is skipped as part of a broken record.
                for (std::string skip; std::getline(in, skip) && !TrimRight(skip).empty();)
                    ++lineNo;
                ++lineNo;
                continue;
            }
            inRecord = true;
            continue;
        }
        if (line.empty()) {
            finish();
            continue;
        }
        if (!body.empty())
            body += '\n';
        body += line;
    }
    finish();
    return result;
}

std::string TGreetingLibrary::Serialize(const std::vector<TLibraryGreeting>& texts)
{
    std::string out = std::string(kMagic) + "\n";
    for (const TLibraryGreeting& g : texts) {
        out += std::to_string(g.WishID) + '\t' + std::to_string(g.HolidayUID) + '\t' + std::to_string(g.Sex) + '\t' +
               std::to_string(g.Style) + '\t' + std::to_string(g.Target) + '\t' + std::to_string(g.MinAge) + '\t' +
               std::to_string(g.MaxAge) + '\t' + (g.Verse ? "1" : "0") + '\t' + Escape(g.Text) + '\n';
    }
    return out;
}

bool TGreetingLibrary::Parse(const std::string& data)
{
    texts_.clear();
    const std::string magic = std::string(kMagic) + "\n";
    if (data.compare(0, magic.size(), magic) != 0) {
        Index();
        return false;
    }
    ForEachLine(std::string_view(data).substr(magic.size()), [this](std::string_view line) {
        int32_t fields[8];
        bool ok = true;
        size_t start = 0;
        for (int i = 0; i < 8 && ok; ++i) {
            const size_t tab = line.find('\t', start);
            ok = tab != std::string_view::npos && ToInt(line.substr(start, tab - start), fields[i]);
            start = tab + 1;
        }
        if (!ok || start > line.size())
            return;
        TLibraryGreeting g;
        g.WishID = fields[0];
        g.HolidayUID = fields[1];
        g.Sex = fields[2];
        g.Style = fields[3];
        g.Target = fields[4];
        g.MinAge = fields[5];
        g.MaxAge = fields[6];
        g.Verse = fields[7] != 0;
        g.Text = Unescape(line.substr(start));
        if (g.WishID >= 0 || g.Text.empty())
            return;
        texts_.push_back(std::move(g));
    });
    Index();
    return true;
}

bool TGreetingLibrary::LoadFromFile(const std::string& fileName)
{
    std::string data;
    if (!ReadFileContent(fileName, data)) {
        Assign({});
        return false;
    }
    return Parse(data);
}

void TGreetingLibrary::Assign(std::vector<TLibraryGreeting> texts)
{
    texts_ = std::move(texts);
    Index();
}

void TGreetingLibrary::Index()
{
    byHoliday_.clear();
    byWish_.clear();
    for (size_t i = 0; i < texts_.size(); ++i) {
        byHoliday_[texts_[i].HolidayUID].push_back(i);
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
    add(holidayUID);
    if (holidayUID != 0)
        add(0);
    return result;
}

const TLibraryGreeting* TGreetingLibrary::Find(int32_t wish) const
{
    auto it = byWish_.find(wish);
    return it == byWish_.end() ? nullptr : &texts_[it->second];
}

bool LibraryTextSuits(const TLibraryGreeting& text, int32_t holidayUID, int32_t sex, int32_t style, int32_t target,
                      int32_t age)
{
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
    if (text.MaxAge != 0 && (age <= 0 || age > text.MaxAge))
        return false;
    return true;
}

} // namespace orlinda
