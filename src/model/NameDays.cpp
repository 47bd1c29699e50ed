/*
 * Turns name-day rules into civil dates of a year; a rule is either a fixed Julian day or an
 * offset from Orthodox Easter. It also keeps the shipped calendar: a tab-separated text file
 * parsed into church names and indexed, for each sex, by a folded key of each name and form.
 * Lookups fold a name with NameKey just as the index was built, so Index must run after every
 * change of names_; Parse, Assign and LoadFromFile all end by calling it. Date questions go
 * through YearBounds, which bounds a civil year and keeps the last two years asked on each thread.
 */
#include "model/NameDays.h"

#include "core/FileStream.h"
#include "core/TextUtils.h"
#include "core/Utf8.h"
#include "model/OrthodoxEaster.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace orlinda {

namespace {

constexpr std::string_view kEaster = "Easter";
constexpr int kMaxEasterOffset = 366;

bool ParseInt(std::string_view text, int& value)
{
    // At most four characters, so the value cannot overflow int. The whole text must be the
    // number.
    if (text.empty() || text.size() > 4)
        return false;
    auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && p == text.data() + text.size();
}

bool IsDigits(std::string_view text)
{
    // Digits only, so a second sign, as in "Easter+-3", is refused before ParseInt could take a
    // minus.
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

char16_t FoldLetter(char16_t c)
{
    // Ґ, ё and the apostrophe variants are mapped after case folding, so ё and е, and every
    // apostrophe, give one key.
    c = FoldCase(c);
    if (c == 0x0490) // Ґ
        return 0x0491;
    if (c == 0x0451) // ё
        return 0x0435;
    if (c == 0x2019 || c == 0x02BC || c == 0x2018 || c == 0x0060) // ’ ʼ ‘ `
        return u'\'';
    return c;
}

bool IsNameBlank(char16_t c)
{
    // Blanks plus the punctuation found around names in a display name; control characters also
    // count as blanks.
    return c <= u' ' || c == 0x00A0 || c == u',' || c == u'.' || c == u';' || c == u'(' || c == u')' || c == u'"';
}

} // namespace

std::string TNameDayRule::Key() const
{
    // For example, offset -7 gives "Easter-7" and offset 0 gives "Easter+0".
    if (IsMoveable())
        return std::string(kEaster) + (easterOffset < 0 ? "-" : "+") + std::to_string(std::abs(easterOffset));
    std::string key;
    // Two digits each, so day 7 of month 1 gives "07.01".
    key += static_cast<char>('0' + julianDay / 10);
    key += static_cast<char>('0' + julianDay % 10);
    key += '.';
    key += static_cast<char>('0' + julianMonth / 10);
    key += static_cast<char>('0' + julianMonth % 10);
    return key;
}

bool ParseNameDayKey(std::string_view text, TNameDayRule& rule)
{
    // Filled aside so that rule is left as it was when the text is refused.
    TNameDayRule r;
    if (text.substr(0, kEaster.size()) == kEaster) {
        const std::string_view rest = text.substr(kEaster.size());
        if (rest.size() < 2 || (rest[0] != '+' && rest[0] != '-') || !IsDigits(rest.substr(1)))
            return false;
        int n = 0;
        // "Easter+0366" passes, while "Easter+367" and "Easter+12345" do not.
        if (!ParseInt(rest.substr(1), n) || n > kMaxEasterOffset)
            return false;
        r.easterOffset = rest[0] == '-' ? -n : n;
    } else {
        if (text.size() != 5 || text[2] != '.' || !IsDigits(text.substr(0, 2)) || !IsDigits(text.substr(3)))
            return false;
        int d = 0, m = 0;
        ParseInt(text.substr(0, 2), d);
        ParseInt(text.substr(3), m);
        // 29 February is always allowed: it exists in every fourth Julian year, and DateIn moves
        // it in the other years.
        static constexpr int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
        if (m < 1 || m > 12 || d < 1 || d > kDays[m - 1])
            return false;
        r.julianDay = d;
        r.julianMonth = m;
    }
    // Only the key fields are parsed; saint and line are carried over from the caller's rule.
    r.saint = std::move(rule.saint);
    r.line = rule.line;
    rule = std::move(r);
    return true;
}

namespace {

// The first day of the civil year and of the next: the bounds a name day of the year lies in.
// A year outside 1 … 9999 has no days; 9999 has no next year (next = 0).
struct YearBounds {
    int year;
    bool valid;
    TDateTime first = 0, next = 0;
    explicit YearBounds(int y) : year(y), valid(y >= 1 && y <= 9999)
    {
        // The years asked follow one another (a person's year, then the next): the last
        // two are kept.
        thread_local int cachedYear[2] = {0, 0};
        thread_local TDateTime cachedFirst[2] = {0, 0}, cachedNext[2] = {0, 0};
        if (!valid)
            return;
        for (int i = 0; i < 2; ++i)
            if (cachedYear[i] == y) {
                first = cachedFirst[i];
                next = cachedNext[i];
                return;
            }
        first = EncodeDate(y, 1, 1);
        // next stays 0 for 9999, which DateIn reads as no upper bound.
        if (y < 9999)
            next = EncodeDate(y + 1, 1, 1);
        // The slot is chosen by parity, so consecutive years land in different slots and a year
        // and the next, asked in turn, stay cached together. Invalid years are never cached, and
        // the initial 0 never matches a valid year.
        const int slot = y % 2;
        cachedYear[slot] = y;
        cachedFirst[slot] = first;
        cachedNext[slot] = next;
    }
};

TDateTime DateIn(const TNameDayRule& rule, const YearBounds& bounds)
{
    if (!bounds.valid)
        return 0;
    if (rule.IsMoveable()) {
        const TDateTime easter = EasterDate(bounds.year);
        // An EasterDate of 0 counts as no Easter; otherwise the offset is added in days.
        return easter > 0 ? easter + rule.easterOffset : 0;
    }
    // The civil year holds the Julian days of its own Julian year, and the last days of
    // December of the Julian year before (19–31 December fall in January).
    for (int julianYear : {bounds.year, bounds.year - 1}) {
        int day = rule.julianDay;
        // A Julian 29 February in a year not divisible by four becomes 28 February.
        if (rule.julianMonth == 2 && day == 29 && julianYear % 4 != 0)
            day = 28;
        // For example, 25.12 in civil year 2024: Julian year 2024 gives 7 January 2025, which is
        // past next, so Julian year 2023 is tried and gives 7 January 2024, inside the year.
        const TDateTime date = JulianCalendarDate(julianYear, rule.julianMonth, day);
        if (date != 0 && date >= bounds.first && (date < bounds.next || bounds.next == 0))
            return date;
    }
    return 0;
}

} // namespace

TDateTime NameDayDate(const TNameDayRule& rule, int year)
{
    return DateIn(rule, YearBounds(year));
}

const TNameDayRule* TChurchName::FindDay(std::string_view key) const
{
    for (const TNameDayRule& d : days)
        if (d.Key() == key)
            return &d;
    return nullptr;
}

std::vector<TNameDayDate> NameDaysIn(const TChurchName& name, int year)
{
    std::vector<TNameDayDate> result;
    result.reserve(name.days.size());
    const YearBounds bounds(year);
    for (const TNameDayRule& rule : name.days)
        if (const TDateTime date = DateIn(rule, bounds); date != 0)
            result.push_back({date, &rule});
    // Stable, so rules falling on one date keep their order in days.
    std::stable_sort(result.begin(), result.end(),
                     [](const TNameDayDate& a, const TNameDayDate& b) { return a.date < b.date; });
    return result;
}

const TNameDayRule* AngelDay(const TChurchName& name, TDateTime birthday)
{
    // A stored date outside 1 January 1 … 31 December 9998 (a damaged record) has none.
    if (!std::isfinite(birthday) || birthday < -693593 || birthday > 2958100)
        return nullptr;
    // The time of day is dropped, so a name day on the birthday itself counts.
    const TDateTime day = std::floor(birthday);
    const int year = DecodeDate(day).year;
    // Takes the earliest rule date on or after the birthday within the birth year. If none is left
    // that year, it takes the earliest date of the next year.
    for (int y : {year, year + 1}) {
        const TNameDayRule* best = nullptr;
        TDateTime bestDate = 0;
        const YearBounds bounds(y);
        for (const TNameDayRule& rule : name.days) {
            const TDateTime date = DateIn(rule, bounds);
            if (date != 0 && date >= day && (!best || date < bestDate)) {
                best = &rule;
                bestDate = date;
            }
        }
        if (best)
            return best;
    }
    return nullptr;
}

TDateTime NextNameDay(const TNameDayRule& rule, TDateTime from)
{
    if (!std::isfinite(from) || from < -693593 || from > 2958100)
        return 0;
    const TDateTime day = std::floor(from);
    const int year = DecodeDate(day).year;
    // This year's date if it is not yet past, otherwise next year's; 0 when neither exists.
    for (int y : {year, year + 1})
        if (const TDateTime date = NameDayDate(rule, y); date != 0 && date >= day)
            return date;
    return 0;
}

namespace {

// NameKey into a string kept by the caller (no allocation once it is large enough).
void NameKeyInto(std::u16string_view name, std::u16string& key)
{
    size_t b = 0, e = name.size();
    // Only the ends are trimmed; blanks inside a name stay in the key.
    while (b < e && IsNameBlank(name[b]))
        ++b;
    while (e > b && IsNameBlank(name[e - 1]))
        --e;
    key.clear();
    for (size_t i = b; i < e; ++i)
        key += FoldLetter(name[i]);
}

} // namespace

std::u16string NameKey(std::u16string_view name)
{
    std::u16string key;
    NameKeyInto(name, key);
    return key;
}

// --- the shipped file ------------------------------------------------------------------

std::string TNameDayCalendar::Serialize(const std::vector<TChurchName>& names)
{
    auto clean = [](const std::string& text) {
        std::string out = text;
        // Tabs and line breaks are the file's separators, so inside text they become spaces.
        for (char& c : out)
            if (c == '\t' || c == '\n' || c == '\r')
                c = ' ';
        return out;
    };
    std::string out = std::string(kMagic) + "\n";
    for (const TChurchName& n : names) {
        // The tab after the sex is written even when there are no forms, so Parse always finds a
        // forms field.
        out += "N\t" + clean(n.name) + '\t' + (n.sex == kNameSexFemale ? "f" : "m") + '\t';
        for (size_t i = 0; i < n.forms.size(); ++i)
            out += (i ? "," : "") + clean(n.forms[i]);
        out += '\n';
        for (const TNameDayRule& d : n.days)
            out += "D\t" + d.Key() + '\t' + clean(d.saint) + '\n';
    }
    return out;
}

bool TNameDayCalendar::Parse(const std::string& data)
{
    names_.clear();
    const std::string magic = std::string(kMagic) + "\n";
    // A wrong or missing header leaves no names and an emptied index, and returns false.
    if (data.compare(0, magic.size(), magic) != 0) {
        Index();
        return false;
    }
    std::vector<TChurchName> names;
    bool inName = false; // the last N line was good: D lines belong to it
    ForEachLine(std::string_view(data).substr(magic.size()), [&](std::string_view line) {
        // Files with CRLF line ends parse the same.
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        const size_t t1 = line.find('\t');
        const size_t t2 = t1 == std::string_view::npos ? t1 : line.find('\t', t1 + 1);
        if (t2 == std::string_view::npos) {
            // A line without two tabs ends the current name unless the line is blank, so any D
            // lines after it are dropped.
            inName = inName && line.empty();
            return;
        }
        const std::string_view kind = line.substr(0, t1);
        const std::string_view first = line.substr(t1 + 1, t2 - t1 - 1);
        const std::string_view rest = line.substr(t2 + 1);
        if (kind == "N") {
            const size_t t3 = rest.find('\t');
            const std::string_view sex = rest.substr(0, t3);
            // A bad N line clears inName, so its D lines are not given to the name before it.
            inName = !first.empty() && (sex == "m" || sex == "f");
            if (!inName)
                return;
            TChurchName n;
            n.name = std::string(first);
            n.sex = sex == "f" ? kNameSexFemale : kNameSexMale;
            if (t3 != std::string_view::npos) {
                std::string_view forms = rest.substr(t3 + 1);
                while (!forms.empty()) {
                    const size_t comma = forms.find(',');
                    const std::string_view form = TrimView(forms.substr(0, comma));
                    if (!form.empty())
                        n.forms.emplace_back(form);
                    forms = comma == std::string_view::npos ? std::string_view() : forms.substr(comma + 1);
                }
            }
            names.push_back(std::move(n));
        } else if (kind == "D" && inName) {
            TNameDayRule rule;
            rule.saint = std::string(rest);
            // A D line with an empty saint or a bad key is skipped without a report.
            if (!rule.saint.empty() && ParseNameDayKey(first, rule))
                names.back().days.push_back(std::move(rule));
        }
    });
    // Names left with no day are dropped, since the source checks require at least one day for
    // each.
    names.erase(std::remove_if(names.begin(), names.end(), [](const TChurchName& n) { return n.days.empty(); }),
                names.end());
    names_ = std::move(names);
    Index();
    return true;
}

bool TNameDayCalendar::LoadFromFile(const std::string& fileName)
{
    std::string data;
    try {
        data = ReadWholeFile(fileName, kMaxFileBytes);
    } catch (...) {
        // An unreadable file leaves an empty calendar.
        Assign({});
        return false;
    }
    return Parse(data);
}

void TNameDayCalendar::Assign(std::vector<TChurchName> names)
{
    names_ = std::move(names);
    Index();
}

void TNameDayCalendar::Index()
{
    index_.clear();
    for (size_t i = 0; i < names_.size(); ++i) {
        const TChurchName& n = names_[i];
        const int slot = n.sex == kNameSexFemale ? 1 : 0;
        auto add = [&](const std::string& form) {
            // Each key maps to [man's index, woman's index], with -1 where that sex has none.
            auto [it, added] = index_.try_emplace(NameKey(Utf8DecodeWide(form)), std::array<int, 2>{-1, -1});
            // The first name a form leads to keeps it (the checks refuse a second).
            if (it->second[slot] < 0)
                it->second[slot] = static_cast<int>(i);
        };
        add(n.name);
        for (const std::string& form : n.forms)
            add(form);
    }
}

const TChurchName* TNameDayCalendar::Find(std::u16string_view name, int sex, TNameLookup* how) const
{
    TNameLookup found = TNameLookup::Unknown;
    const TChurchName* result = nullptr;
    // Reused on each thread, so lookups do not allocate once the key has grown large enough.
    thread_local std::u16string key;
    NameKeyInto(name, key);
    if (auto it = index_.find(key); it != index_.end()) {
        const auto [man, woman] = it->second;
        // A form used by both sexes needs the sex. With none given, the result is null and how is
        // set to NeedsSex.
        if (man >= 0 && woman >= 0) {
            if (sex == kNameSexMale || sex == kNameSexFemale)
                result = &names_[static_cast<size_t>(sex == kNameSexMale ? man : woman)];
            else
                found = TNameLookup::NeedsSex;
        } else {
            // A form of one sex only is returned whatever sex was asked for.
            result = &names_[static_cast<size_t>(man >= 0 ? man : woman)];
        }
    }
    if (result)
        found = TNameLookup::Found;
    if (how)
        *how = found;
    return result;
}

const TChurchName* TNameDayCalendar::Find(std::string_view utf8Name, int sex, TNameLookup* how) const
{
    // Decoded to UTF-16 first, then looked up like any other name.
    return Find(Utf8DecodeWide(std::string(utf8Name)), sex, how);
}

const TChurchName* TNameDayCalendar::FindInDisplayName(std::u16string_view displayName, int sex) const
{
    size_t pos = 0;
    // Words are tried left to right, and the first one Find resolves wins. A word leading to both
    // sexes, with no sex given, is passed over.
    while (pos < displayName.size()) {
        while (pos < displayName.size() && IsNameBlank(displayName[pos]))
            ++pos;
        size_t end = pos;
        while (end < displayName.size() && !IsNameBlank(displayName[end]))
            ++end;
        if (end > pos)
            if (const TChurchName* n = Find(displayName.substr(pos, end - pos), sex))
                return n;
        pos = end;
    }
    return nullptr;
}

} // namespace orlinda
