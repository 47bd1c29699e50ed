/*
 * Keeps an ordered list of text lines of the form name=value and reads and writes values by name,
 * comparing names case-insensitively through a fold table. A lazily built open-addressing hash
 * index maps each folded name to the line holding it. Add extends the index in place, while edits
 * that shift or rewrite lines mark it invalid so that the next lookup rebuilds it. Values pass
 * through EscapeValue and UnescapeValue, the typed getters and setters sit on GetValue and
 * SetValue, and changes call OnChange.
 */
#include "core/OptionsList.h"

#include "core/AtomicFile.h"
#include "core/Error.h"
#include "core/FileStream.h"
#include "core/Random.h"
#include "core/TypedStream.h"
#include "core/ValueEscaping.h"

#include <array>
#include <atomic>
#include <charconv>
#include <mutex>

namespace orlinda {

namespace {

// Upper-case table of Windows-1251: ASCII and Cyrillic letters.
constexpr std::array<unsigned char, 256> MakeUpperTable()
{
    // Starts as the identity, so every byte not set below folds to itself.
    std::array<unsigned char, 256> t{};
    for (int i = 0; i < 256; ++i)
        t[i] = static_cast<unsigned char>(i);
    for (int c = 'a'; c <= 'z'; ++c)
        t[c] = static_cast<unsigned char>(c - 32);
    for (int c = 0xE0; c <= 0xFF; ++c) // а..я
        t[c] = static_cast<unsigned char>(c - 32);
    t[0xB8] = 0xA8; // ё
    t[0x90] = 0x80; // ђ
    t[0x83] = 0x81; // ѓ
    t[0x9A] = 0x8A; // љ
    t[0x9C] = 0x8C; // њ
    t[0x9D] = 0x8D; // ќ
    t[0x9E] = 0x8E; // ћ
    t[0x9F] = 0x8F; // џ
    t[0xA2] = 0xA1; // ў
    t[0xBC] = 0xA3; // ј
    t[0xB4] = 0xA5; // ґ
    t[0xBA] = 0xAA; // є
    t[0xBF] = 0xAF; // ї
    t[0xB3] = 0xB2; // і
    t[0xBE] = 0xBD; // ѕ
    return t;
}
constexpr std::array<unsigned char, 256> upperTable = MakeUpperTable();

std::string_view NameOf(const std::string& line, bool& hasName)
{
    // The name is everything before the first '='; a line without '=' has no name, and "=x" has an
    // empty one. The view points into line, which must outlive it.
    auto eq = line.find('=');
    hasName = eq != std::string::npos;
    return hasName ? std::string_view(line).substr(0, eq) : std::string_view();
}

std::atomic<uint64_t> sectionCounter{0};

} // namespace

unsigned char FoldNameChar(unsigned char c)
{
    return upperTable[c];
}

bool SameName(std::string_view a, std::string_view b)
{
    // Names of different length never match; otherwise each byte is compared after folding, so
    // "Key" and "KEY" are the same name.
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (upperTable[static_cast<unsigned char>(a[i])] != upperTable[static_cast<unsigned char>(b[i])])
            return false;
    return true;
}

std::string NewSectionName()
{
    // Seeded from the clock once: reseeding for every list would cost more than the
    // whole list and make lists made within one clock tick share their number.
    static std::once_flag seeded;
    std::call_once(seeded, [] { Randomize(); });
    // The counter runs 1, 2, ..., 99, 0, 1, ... from process start.
    const auto counter = static_cast<int>((sectionCounter.fetch_add(1) + 1) % 100);
    return std::to_string(RandomInt(999999)) + "6-" + std::to_string(counter) + "2";
}

namespace {
uint32_t HashName(std::string_view name)
{
    // FNV-1a over the folded bytes.
    uint32_t h = 2166136261u;
    for (char c : name) {
        // Folding before hashing gives names that SameName treats as equal the same hash, which
        // FindSlot relies on.
        h ^= upperTable[static_cast<unsigned char>(c)];
        h *= 16777619u;
    }
    return h;
}
} // namespace

TOptionsList::TOptionsList() : FSectionName(NewSectionName()) {}

// Copies only the name, index and lines; OnChange and the hash index are not taken from other, and
// no new section name is generated.
TOptionsList::TOptionsList(const TOptionsList& other)
    : TPersistObj(), FSectionName(other.FSectionName), FSectionIndex(other.FSectionIndex), lines_(other.lines_)
{
}

TOptionsList& TOptionsList::operator=(const TOptionsList& other)
{
    // Goes through Assign, so assignment also fires the change callback while the target keeps its
    // own callback.
    Assign(other);
    return *this;
}

void TOptionsList::Changed()
{
    if (OnChange)
        OnChange();
}

// Linear probing from hash & mask. The table size is a power of two and at most half full, so an
// empty slot (negative line) always ends the search. Returns the slot holding the name, or the
// empty slot where it would go.
size_t TOptionsList::FindSlot(std::string_view name, uint32_t hash) const
{
    const size_t mask = slots_.size() - 1;
    for (size_t i = hash & mask;; i = (i + 1) & mask) {
        const Slot& slot = slots_[i];
        if (slot.line < 0)
            return i;
        if (slot.hash == hash && slot.nameLength == name.size() &&
            SameName(std::string_view(lines_[static_cast<size_t>(slot.line)]).substr(0, slot.nameLength), name))
            return i;
    }
}

void TOptionsList::GrowIndex() const
{
    // The first table has 32 slots and each later one doubles, keeping the size a power of two for
    // the mask.
    std::vector<Slot> old(slots_.size() < 16 ? 32 : slots_.size() * 2);
    old.swap(slots_);
    const size_t mask = slots_.size() - 1;
    for (const Slot& slot : old) {
        if (slot.line < 0)
            continue;
        size_t i = slot.hash & mask;
        // Reinsertion needs no name comparison because the old slots already hold distinct names.
        while (slots_[i].line >= 0)
            i = (i + 1) & mask;
        slots_[i] = slot;
    }
}

void TOptionsList::IndexLine(int index) const
{
    bool hasName;
    auto name = NameOf(lines_[static_cast<size_t>(index)], hasName);
    if (!hasName)
        return;
    // Grows before an insert would push occupancy above half. With 32 slots the 17th name triggers
    // growth to 64, since (16 + 1) * 2 = 34 > 32. An empty table grows to 32 on its first name.
    if ((used_ + 1) * 2 > slots_.size())
        GrowIndex();
    const uint32_t hash = HashName(name);
    Slot& slot = slots_[FindSlot(name, hash)];
    // A repeated name reuses its slot without being counted again.
    if (slot.line < 0)
        ++used_;
    slot = Slot{hash, index, static_cast<uint32_t>(name.size())}; // the last of several lines wins
}

void TOptionsList::EnsureIndex() const
{
    if (indexValid_)
        return;
    // Rebuilds from scratch in line order, so for duplicate names the last line wins, just as with
    // incremental Add.
    slots_.clear();
    used_ = 0;
    for (int i = 0; i < Count(); ++i)
        IndexLine(i);
    indexValid_ = true;
}

void TOptionsList::Add(const std::string& line)
{
    lines_.push_back(line);
    // An invalid index is left alone; it is rebuilt from all lines on the next lookup.
    if (indexValid_)
        IndexLine(Count() - 1);
    Changed();
}

const std::string& TOptionsList::Line(int index) const
{
    // An out-of-range index reads as a shared empty string.
    static const std::string empty;
    if (index < 0 || index >= Count())
        return empty;
    return lines_[static_cast<size_t>(index)];
}

void TOptionsList::SetLine(int index, const std::string& line)
{
    if (index < 0 || index >= Count())
        return;
    lines_[static_cast<size_t>(index)] = line;
    // The new text may change or remove the name, so the index is rebuilt on next use.
    indexValid_ = false;
    Changed();
}

std::string TOptionsList::Name(int index) const
{
    bool hasName;
    return std::string(NameOf(Line(index), hasName));
}

std::string TOptionsList::Value(int index) const
{
    const std::string& line = Line(index);
    auto eq = line.find('=');
    return eq == std::string::npos ? std::string() : line.substr(eq + 1);
}

void TOptionsList::Delete(int index)
{
    if (index < 0 || index >= Count())
        return;
    lines_.erase(lines_.begin() + index);
    // Erasing shifts the position of every later line, and the slots store positions.
    indexValid_ = false;
    Changed();
}

void TOptionsList::Clear()
{
    // Clearing an empty list reports no change.
    if (lines_.empty())
        return;
    lines_.clear();
    indexValid_ = false;
    Changed();
}

int TOptionsList::IndexOfName(std::string_view name) const
{
    EnsureIndex();
    // No named line was indexed, so there is nothing to probe.
    if (slots_.empty())
        return -1;
    // An empty slot holds a negative line, which doubles as the not-found result.
    return slots_[FindSlot(name, HashName(name))].line;
}

std::string TOptionsList::Text() const
{
    // Reserves line lengths plus two bytes each for CRLF: lines "a=1" and "b" give 8 bytes,
    // "a=1\r\nb\r\n".
    size_t total = 0;
    for (const auto& line : lines_)
        total += line.size() + 2;
    std::string text;
    text.reserve(total);
    for (const auto& line : lines_) {
        text += line;
        text += "\r\n";
    }
    return text;
}

void TOptionsList::SetText(std::string_view text)
{
    lines_.clear();
    size_t start = 0;
    const size_t n = text.size();
    while (start < n) {
        // Any of CR, LF or CRLF ends a line. A final terminator adds no empty line, but blank
        // lines in between are kept, so "a\r\n\r\nb" yields "a", "", "b".
        size_t end = text.find_first_of("\r\n", start);
        if (end == std::string_view::npos) {
            lines_.emplace_back(text.substr(start));
            break;
        }
        lines_.emplace_back(text.substr(start, end - start));
        start = end + 1;
        if (text[end] == '\r' && start < n && text[start] == '\n')
            ++start;
    }
    indexValid_ = false;
    Changed();
}

void TOptionsList::LoadFromStream(TStream& stream)
{
    std::string text;
    int64_t size = stream.Size();
    int64_t position = stream.Position();
    // Reads the known remainder in one call and trims the text to what Read returned; the loop
    // after it picks up anything further, including from streams whose Size is not past Position.
    if (size > position && position >= 0) {
        text.resize(static_cast<size_t>(size - position));
        text.resize(static_cast<size_t>(stream.Read(text.data(), size - position)));
    }
    char more[4096];
    for (int64_t got; (got = stream.Read(more, sizeof more)) > 0;)
        text.append(more, static_cast<size_t>(got));
    SetText(text);
}

void TOptionsList::SaveToStream(TStream& stream) const
{
    const std::string text = Text();
    WriteExactly(stream, text.data(), static_cast<int64_t>(text.size()));
}

void TOptionsList::LoadFromFile(const std::string& fileName)
{
    SetText(ReadWholeFile(fileName));
}

void TOptionsList::SaveToFile(const std::string& fileName) const
{
    WriteFileAtomic(fileName, Text());
}

std::string TOptionsList::GetValue(std::string_view name) const
{
    int i = IndexOfName(name);
    if (i < 0)
        return std::string();
    std::string_view line = lines_[static_cast<size_t>(i)];
    // Each indexed line contains '=', so find does not return npos here.
    return UnescapeValue(line.substr(line.find('=') + 1));
}

void TOptionsList::SetValue(std::string_view name, const std::string& value)
{
    const std::string escaped = EscapeValue(value);
    const int i = IndexOfName(name);
    // A value that escapes to nothing removes the line; Delete ignores i == -1 when the name was
    // absent.
    if (escaped.empty()) {
        Delete(i);
        return;
    }
    std::string line;
    line.reserve(name.size() + 1 + escaped.size());
    // The line uses the name exactly as passed, so a later write can change the stored name's
    // case.
    line.append(name).append("=").append(escaped);
    if (i < 0) {
        Add(line);
        return;
    }
    // Same name (up to case): the index stays valid.
    lines_[static_cast<size_t>(i)] = std::move(line);
    Changed();
}

bool TOptionsList::GetBool(std::string_view name) const
{
    // Only the exact text TRUE is true; "true" or "1" read as false.
    return GetValue(name) == "TRUE";
}

void TOptionsList::SetBool(std::string_view name, bool flag)
{
    SetValue(name, flag ? "TRUE" : "FALSE");
}

int32_t TOptionsList::GetInt(std::string_view name, int32_t defaultValue) const
{
    const std::string text = GetValue(name);
    const char* first = text.data();
    const char* last = first + text.size();
    // from_chars rejects a leading '+', so it is skipped here; "+-5" is still refused by the digit
    // check.
    const bool plus = first != last && *first == '+';
    if (plus)
        ++first;
    if (first == last || (plus && (*first < '0' || *first > '9')))
        return defaultValue;
    int32_t value = 0;
    auto [end, ec] = std::from_chars(first, last, value, 10);
    // Trailing text or a value outside int32_t gives defaultValue: "12x" and "3000000000" both
    // fall back, while "+12" gives 12 and "-7" gives -7.
    if (ec != std::errc() || end != last)
        return defaultValue;
    return value;
}

void TOptionsList::SetInt(std::string_view name, int32_t value)
{
    SetValue(name, std::to_string(value));
}

void TOptionsList::Assign(const TOptionsList& source)
{
    if (&source != this) {
        lines_ = source.lines_;
        FSectionName = source.FSectionName;
        FSectionIndex = source.FSectionIndex;
        // The lines were replaced wholesale, so the index is rebuilt on the next lookup.
        indexValid_ = false;
    }
    // Fires even for self-assignment.
    Changed();
}

} // namespace orlinda
