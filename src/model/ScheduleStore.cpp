#include "model/ScheduleStore.h"

#include "core/AtomicFile.h"
#include "core/Log.h"
#include "core/SplitText.h"
#include "core/ValueEscaping.h"
#include "platform/Folders.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

namespace orlinda {

namespace {

constexpr const char* kStateNames[] = {"planned", "sending", "sent", "failed", "unconfirmed", "skipped", "late"};

bool ParseNumber(const std::string& text, int32_t& value)
{
    if (text.empty() || text.size() > 11)
        return false;
    size_t i = text[0] == '-' ? 1 : 0;
    if (i == text.size())
        return false;
    int64_t n = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9')
            return false;
        n = n * 10 + (text[i] - '0');
    }
    n = text[0] == '-' ? -n : n;
    if (n < INT32_MIN || n > INT32_MAX)
        return false;
    value = static_cast<int32_t>(n);
    return true;
}

bool ParseEntry(const std::string& line, TScheduleEntry& e)
{
    const std::vector<std::string> f = SplitText(line, '\t');
    if (f.size() != 7)
        return false;
    e.person = UnescapeValue(f[0]);
    e.text = UnescapeValue(f[5]);
    e.reason = UnescapeValue(f[6]);
    return !e.person.empty() && ParseNumber(f[1], e.occasion) && e.occasion > 0 && ParseNumber(f[2], e.year) &&
           e.year > 0 && e.year < 10000 && ParseScheduleState(f[3], e.state) && ParseNumber(f[4], e.wish);
}

} // namespace

const char* ScheduleStateName(TScheduleState state)
{
    return kStateNames[static_cast<int>(state)];
}

bool ParseScheduleState(const std::string& name, TScheduleState& state)
{
    for (size_t i = 0; i < std::size(kStateNames); ++i)
        if (name == kStateNames[i]) {
            state = static_cast<TScheduleState>(i);
            return true;
        }
    return false;
}

std::string TScheduleStore::Serialize(const std::vector<TScheduleEntry>& entries)
{
    std::string out = std::string(kMagic) + "\n";
    for (const TScheduleEntry& e : entries) {
        out += EscapeValue(e.person) + "\t" + std::to_string(e.occasion) + "\t" + std::to_string(e.year) + "\t" +
               ScheduleStateName(e.state) + "\t" + std::to_string(e.wish) + "\t" + EscapeValue(e.text) + "\t" +
               EscapeValue(e.reason) + "\n";
    }
    return out;
}

bool TScheduleStore::Load()
{
    entries_.clear();
    index_.clear();
    foundSending_.clear();
    std::error_code ec;
    if (!std::filesystem::exists(fileName_, ec))
        return true;
    const auto size = std::filesystem::file_size(fileName_, ec);
    std::string bytes;
    if (ec || size > static_cast<uintmax_t>(kMaxFileSize) || !ReadFileContent(fileName_, bytes)) {
        Log("Schedule: " + fileName_ + " cannot be read");
        damaged_.NoteUnreadable(fileName_);
        return false;
    }
    return LoadText(std::move(bytes));
}

bool TScheduleStore::LoadText(std::string bytes)
{
    entries_.clear();
    index_.clear();
    foundSending_.clear();
    bool whole = true;
    size_t start = 0;
    bool first = true;
    while (start < bytes.size()) {
        size_t end = bytes.find('\n', start);
        const bool lastOpen = end == std::string::npos;
        if (lastOpen)
            end = bytes.size();
        std::string line = bytes.substr(start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (first) {
            first = false;
            if (line != kMagic) {
                whole = false;
                break;
            }
            continue;
        }
        TScheduleEntry e;
        if (lastOpen || !ParseEntry(line, e)) {
            // A cut last line or a damaged one: the rest is kept in the copy.
            whole = false;
            continue;
        }
        auto same = std::find_if(entries_.begin(), entries_.end(), [&](const TScheduleEntry& o) { return o.SameOccasion(e); });
        if (same != entries_.end())
            *same = e;
        else
            entries_.push_back(std::move(e));
    }
    if (first && !bytes.empty())
        whole = false;
    IndexEntries();
    for (const TScheduleEntry& e : entries_)
        if (e.state == TScheduleState::Sending)
            foundSending_.push_back(e);
    if (!whole) {
        Log("Schedule: " + fileName_ + " is damaged; the entries read are kept");
        damaged_.NoteDamaged(fileName_, std::move(bytes));
    }
    return whole;
}

bool TScheduleStore::ResolveInterrupted(const std::string& reason, std::string& why)
{
    std::vector<TScheduleEntry> changed = entries_;
    bool any = false;
    for (TScheduleEntry& e : changed)
        if (e.state == TScheduleState::Sending) {
            e.state = TScheduleState::Unconfirmed;
            e.reason = reason;
            any = true;
        }
    return !any || Write(std::move(changed), why);
}

namespace {
std::string EntryKey(const std::string& person, int32_t occasion, int32_t year)
{
    return person + "\t" + std::to_string(occasion) + "\t" + std::to_string(year);
}
} // namespace

void TScheduleStore::IndexEntries()
{
    index_.clear();
    for (size_t i = 0; i < entries_.size(); ++i)
        index_[EntryKey(entries_[i].person, entries_[i].occasion, entries_[i].year)] = i;
}

const TScheduleEntry* TScheduleStore::Find(const std::string& person, int32_t occasion, int32_t year) const
{
    if (entries_.empty())
        return nullptr;
    const auto found = index_.find(EntryKey(person, occasion, year));
    return found == index_.end() ? nullptr : &entries_[found->second];
}

bool TScheduleStore::Put(const TScheduleEntry& entry, std::string& why)
{
    return PutAll({entry}, why);
}

bool TScheduleStore::PutAll(const std::vector<TScheduleEntry>& entries, std::string& why)
{
    std::vector<TScheduleEntry> changed = entries_;
    for (const TScheduleEntry& entry : entries) {
        auto same = std::find_if(changed.begin(), changed.end(), [&](const TScheduleEntry& o) { return o.SameOccasion(entry); });
        if (same != changed.end())
            *same = entry;
        else
            changed.push_back(entry);
    }
    return Write(std::move(changed), why);
}

bool TScheduleStore::RemovePerson(const std::string& person, std::string& why)
{
    std::vector<TScheduleEntry> changed = entries_;
    const auto end = std::remove_if(changed.begin(), changed.end(), [&](const TScheduleEntry& e) { return e.person == person; });
    if (end == changed.end())
        return true;
    changed.erase(end, changed.end());
    return Write(std::move(changed), why);
}

bool TScheduleStore::Write(std::vector<TScheduleEntry> entries, std::string& why)
{
    try {
        if (!damaged_.BeforeSave(fileName_)) {
            why = "cannot keep a copy of the damaged " + fileName_;
            return false;
        }
        WriteFileAtomic(fileName_, Serialize(entries));
    } catch (const std::exception& e) {
        why = e.what();
        Log("Schedule: " + why);
        return false;
    }
    entries_ = std::move(entries);
    IndexEntries();
    return true;
}

} // namespace orlinda
