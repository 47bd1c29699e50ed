#include "model/UsageHistory.h"

#include "core/AtomicFile.h"
#include "core/Clock.h"
#include "core/FileStream.h"
#include "core/Log.h"
#include "core/TextUtils.h"
#include "model/DamagedFiles.h"
#include "platform/Folders.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>

namespace orlinda {

namespace {

std::string PendingLine(int32_t identity, int32_t holiday, int32_t wish, int32_t year)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%d;%d;%d;%d", identity, holiday, wish, year);
    return buf;
}

std::string PendingField(int32_t value)
{
    return std::to_string(value);
}

// A decimal integer within 32 bits: an optional sign and digits, blanks around allowed.
bool ParseDecimal(const std::string& text, int32_t& value)
{
    size_t b = 0, e = text.size();
    while (b < e && static_cast<unsigned char>(text[b]) <= ' ')
        ++b;
    while (e > b && static_cast<unsigned char>(text[e - 1]) <= ' ')
        --e;
    if (b == e)
        return false;
    bool negative = false;
    if (text[b] == '+' || text[b] == '-') {
        negative = text[b] == '-';
        if (++b == e)
            return false;
    }
    int64_t v = 0;
    for (size_t i = b; i < e; ++i) {
        if (text[i] < '0' || text[i] > '9')
            return false;
        v = v * 10 + (text[i] - '0');
        if (v > 2147483648LL)
            return false;
    }
    if (negative)
        v = -v;
    if (v > INT32_MAX || v < INT32_MIN)
        return false;
    value = static_cast<int32_t>(v);
    return true;
}

// A line exactly as the program writes it: four decimal integers joined by ";", each an
// optional "-" and digits without leading zeros, within 32 bits.
bool IsPendingLine(const std::string& line, int32_t (&fields)[4])
{
    if (FieldCount(line, ';') != 4)
        return false;
    for (int i = 0; i < 4; ++i) {
        const std::string field = GetField(line, i, ';');
        const size_t digits = field.compare(0, 1, "-") == 0 ? 1 : 0;
        if (field.size() == digits || field.size() - digits > 10)
            return false;
        for (size_t k = digits; k < field.size(); ++k)
            if (field[k] < '0' || field[k] > '9')
                return false;
        if (!ParseDecimal(field, fields[i]) || PendingField(fields[i]) != field)
            return false;
    }
    return true;
}

// The four fields of a pending line; false when it is not one.
bool ParsePending(const std::string& line, int32_t (&fields)[4])
{
    if (FieldCount(line, ';') != 4)
        return false;
    for (int i = 0; i < 4; ++i)
        if (!ParseDecimal(GetField(line, i, ';'), fields[i]))
            return false;
    return true;
}

int32_t LittleEndian32(const char* p)
{
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | static_cast<unsigned char>(p[i]);
    return static_cast<int32_t>(v);
}

void PutLittleEndian32(char* p, int32_t value)
{
    auto v = static_cast<uint32_t>(value);
    for (int i = 0; i < 4; ++i, v >>= 8)
        p[i] = static_cast<char>(v & 0xFF);
}

} // namespace

TUsageHistory::TUsageHistory() : damaged_(std::make_unique<TDamagedFiles>()) {}

TUsageHistory::~TUsageHistory() = default;

std::string TUsageHistory::ConfirmedFile() const
{
    std::lock_guard guard(lock_);
    if (folder_.empty())
        return {};
    return WithTrailingSlash(folder_) + kHistoryKey + ".his";
}

std::string TUsageHistory::PendingFile() const
{
    std::lock_guard guard(lock_);
    return pendingFile_;
}

void TUsageHistory::SetHistoryFolder(const std::string& folder)
{
    std::lock_guard guard(lock_);
    folder_ = folder;
    LoadConfirmed();
}

void TUsageHistory::LoadConfirmed()
{
    confirmed_.Clear();
    indexed_ = -1;  // made again from the first record at the next question
    const std::string file = ConfirmedFile();
    if (file.empty() || !IsExistingFile(file))
        return;
    try {
        confirmed_.LoadFromFile(file);
    } catch (...) {
        confirmed_.Clear();
        return;
    }
    const int64_t whole = confirmed_.Size() / kRecordSize * kRecordSize;
    if (whole != confirmed_.Size()) {
        // A broken tail: the whole records stay, the original bytes are kept beside the
        // file, and the file is cut back to the whole records.
        Log("UsageHistory: " + file + " ends in a broken record (" + std::to_string(confirmed_.Size() - whole)
            + " bytes after " + std::to_string(whole / kRecordSize) + " whole records); the broken tail is dropped");
        damaged_->NoteDamaged(file, confirmed_.DataString());
        confirmed_.SetSize(whole);
        SaveConfirmed();
    }
    confirmed_.Seek(0, SeekOrigin::End);
}

void TUsageHistory::SetPendingFile(const std::string& fileName)
{
    std::lock_guard guard(lock_);
    pendingFile_ = fileName;
    LoadPending();
    localFile_ = fileName.empty() ? std::string() : FolderOfPath(fileName) + "localhistory.dat";
    LoadLocal();
}

void TUsageHistory::AddLocal(const LocalRecord& r)
{
    local_.push_back(r);
    localGreeted_.emplace(r.identity, r.holiday, r.year);
    localSent_.emplace(r.identity, r.wish);
    double& last = localLastSent_[r.wish];
    last = std::max(last, r.day);
}

void TUsageHistory::LoadLocal()
{
    local_.clear();
    localGreeted_.clear();
    localSent_.clear();
    localLastSent_.clear();
    std::string bytes;
    if (localFile_.empty() || !IsExistingFile(localFile_) || !ReadFileContent(localFile_, bytes))
        return;
    ForEachLine(bytes, [this](std::string_view view) {
        const std::string line(view);
        int32_t f[5];
        bool ok = FieldCount(line, ';') == 5;
        for (int i = 0; ok && i < 5; ++i)
            ok = ParseDecimal(GetField(line, i, ';'), f[i]);
        if (ok)  // a damaged line says nothing; the others stand
            AddLocal({f[0], f[1], f[2], f[3], static_cast<double>(f[4])});
    });
}

void TUsageHistory::SaveLocal() const
{
    if (localFile_.empty())
        return;
    std::string text;
    for (const LocalRecord& r : local_)
        text += PendingLine(r.identity, r.holiday, r.wish, r.year) + ";" + std::to_string(static_cast<int64_t>(r.day)) +
                "\n";
    try {
        WriteFileAtomic(localFile_, text);
    } catch (...) {
        // kept in memory, written at the next save
    }
}

bool TUsageHistory::LocalWishSentTo(int32_t identity, int32_t wish) const
{
    std::lock_guard guard(lock_);
    return localSent_.count({identity, wish}) > 0;
}

std::map<int32_t, double> TUsageHistory::LocalLastSent() const
{
    std::lock_guard guard(lock_);
    return localLastSent_;
}

double TUsageHistory::LocalWishLastSent(int32_t wish) const
{
    std::lock_guard guard(lock_);
    auto it = localLastSent_.find(wish);
    return it == localLastSent_.end() ? 0 : it->second;
}

void TUsageHistory::LoadPending()
{
    pending_.clear();
    dueTick_.reset();
    std::string bytes;
    if (pendingFile_.empty() || !IsExistingFile(pendingFile_) || !ReadFileContent(pendingFile_, bytes))
        return;
    std::string line;
    int dropped = 0;
    auto flush = [&] {
        // A blank line is no record: reporting it would never be confirmed. Any other line
        // that is not four decimal integers is dropped too, so that only well-formed
        // values are ever sent to the service.
        if (!line.empty()) {
            int32_t f[4];
            if (IsPendingLine(line, f))
                pending_.push_back(line);
            else
                ++dropped;
        }
        line.clear();
    };
    for (size_t i = 0; i < bytes.size(); ++i) {
        char c = bytes[i];
        if (c == '\r' || c == '\n') {
            flush();
            if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')
                ++i;
        } else {
            line += c;
        }
    }
    flush();
    if (dropped)
        Log("UsageHistory: " + std::to_string(dropped) + " malformed lines of " + pendingFile_ + " dropped");
    if (!pending_.empty())
        dueTick_ = TickCount();
}

bool TUsageHistory::SavePending() const
{
    if (pendingFile_.empty())
        return false;
    std::string text;
    for (const auto& l : pending_)
        text += l + "\r\n";
    try {
        WriteFileAtomic(pendingFile_, text);
        return true;
    } catch (...) {
        return false; // kept in memory, written at the next save
    }
}

bool TUsageHistory::SaveConfirmed() const
{
    const std::string file = ConfirmedFile();
    if (file.empty())
        return false;
    try {
        CreateFolderWithParents(folder_);
        // The original of a file with a broken tail is kept before it is written anew.
        if (!damaged_->BeforeSave(file))
            return false;
        confirmed_.SaveToFile(file);
        return true;
    } catch (...) {
        return false;
    }
}

void TUsageHistory::RecordUsage(int32_t identity, int32_t holiday, int32_t wish, int32_t year)
{
    std::lock_guard guard(lock_);
    if (wish < 0) {
        // A text of this machine: remembered here, never reported.
        AddLocal({identity, holiday, wish, year, std::floor(Now())});
        SaveLocal();
        return;
    }
    pending_.push_back(PendingLine(identity, holiday, wish, year));
    if (!dueTick_)
        dueTick_ = TickCount();
    SavePending();
}

bool TUsageHistory::HasPending() const
{
    std::lock_guard guard(lock_);
    return !pending_.empty();
}

bool TUsageHistory::HasDuePending() const
{
    std::lock_guard guard(lock_);
    if (pending_.empty() || !dueTick_)
        return false;
    return static_cast<uint32_t>(TickCount() - *dueTick_) >= kReportDelayMs;
}

void TUsageHistory::MarkAttempt()
{
    std::lock_guard guard(lock_);
    dueTick_ = TickCount();
}

std::string TUsageHistory::PendingText() const
{
    std::lock_guard guard(lock_);
    std::string text;
    for (size_t i = 0; i < pending_.size() && i < static_cast<size_t>(kMaxReportLines); ++i) {
        if (i)
            text += '|';
        text += pending_[i];
    }
    return text;
}

int64_t TUsageHistory::RecordCount() const
{
    return confirmed_.Size() / kRecordSize;
}

TUsageHistory::Record TUsageHistory::RecordAt(int64_t index) const
{
    const char* p = confirmed_.Data() + index * kRecordSize;
    return Record{LittleEndian32(p), LittleEndian32(p + 4), LittleEndian32(p + 8), LittleEndian32(p + 12),
                  LittleEndian32(p + 16)};
}

int32_t TUsageHistory::HighestNumber()
{
    std::lock_guard guard(lock_);
    if (confirmed_.Size() % kRecordSize != 0) {
        // Not after a load, which keeps whole records only; should it happen, the whole
        // records stay and the broken tail goes.
        damaged_->NoteDamaged(ConfirmedFile(), confirmed_.DataString());
        confirmed_.SetSize(confirmed_.Size() / kRecordSize * kRecordSize);
        confirmed_.Seek(0, SeekOrigin::End);
        SaveConfirmed();
    }
    const int64_t n = RecordCount();
    if (n == 0)
        return 0;
    int32_t highest = RecordAt(0).number;
    for (int64_t i = 1; i < n; ++i)
        highest = std::max(highest, RecordAt(i).number);
    return highest;
}

void TUsageHistory::MergeConfirmed(const std::vector<std::string>& lines)
{
    std::lock_guard guard(lock_);
    bool appended = false;
    for (const auto& line : lines) {
        int32_t v[5];
        bool ok = true;
        for (int i = 0; i < 5 && ok; ++i)
            ok = ParseDecimal(GetField(line, i, '|'), v[i]);
        if (!ok)
            continue;
        const std::string pendingLine = PendingLine(v[1], v[2], v[3], v[4]);
        for (auto it = pending_.begin(); it != pending_.end(); ++it) {
            if (*it == pendingLine) {
                pending_.erase(it);
                SavePending();
                if (pending_.empty())
                    dueTick_.reset();
                break;
            }
        }
        char record[kRecordSize];
        for (int i = 0; i < 5; ++i)
            PutLittleEndian32(record + 4 * i, v[i]);
        const int64_t before = confirmed_.Size();
        confirmed_.Seek(0, SeekOrigin::End);
        if (confirmed_.Write(record, kRecordSize) != kRecordSize)
            confirmed_.SetSize(before);
        else
            appended = true;
    }
    if (appended)
        SaveConfirmed();
}

bool TUsageHistory::WasGreeted(int32_t identity, int32_t holiday, int32_t year) const
{
    std::lock_guard guard(lock_);
    if (localGreeted_.count({identity, holiday, year}))
        return true;
    for (const auto& line : pending_) {
        int32_t f[4];
        if (ParsePending(line, f) && f[0] == identity && f[1] == holiday && f[3] == year)
            return true;
    }
    IndexConfirmed();
    return confirmedGreeted_.count({identity, holiday, year}) > 0;
}

void TUsageHistory::IndexConfirmed() const
{
    const int64_t n = RecordCount();
    if (indexed_ < 0 || n < indexed_) {
        indexed_ = 0;
        confirmedGreeted_.clear();
        confirmedWishes_.clear();
    }
    for (; indexed_ < n; ++indexed_) {
        const Record r = RecordAt(indexed_);
        confirmedGreeted_.emplace(r.identity, r.holiday, r.year);
        confirmedWishes_.insert(r.wish);
    }
}

bool TUsageHistory::WishUsed(int32_t wish) const
{
    std::lock_guard guard(lock_);
    for (const auto& line : pending_) {
        int32_t f[4];
        if (ParsePending(line, f) && f[2] == wish)
            return true;
    }
    IndexConfirmed();
    return confirmedWishes_.count(wish) > 0;
}

std::vector<std::string> TUsageHistory::PendingLines() const
{
    std::lock_guard guard(lock_);
    return pending_;
}

std::vector<TUsageHistory::Record> TUsageHistory::ConfirmedRecords() const
{
    std::lock_guard guard(lock_);
    std::vector<Record> records;
    const int64_t n = RecordCount();
    for (int64_t i = 0; i < n; ++i)
        records.push_back(RecordAt(i));
    return records;
}

} // namespace orlinda
