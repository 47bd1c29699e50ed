#pragma once
#include "core/CriticalSection.h"
#include "core/MemoryStream.h"

#include <cstdint>
#include <memory>
#include <map>
#include <optional>
#include <set>
#include <tuple>
#include <string>
#include <unordered_set>
#include <vector>

namespace orlinda {

class TDamagedFiles;

// Which greeting was sent to whom for which occasion in which year.
//
// Pending half: greetings sent but not yet confirmed by the greeting service, one line
// "identity;holiday;wish;year" each, kept in history.dat in the user folder. They become
// due for reporting 30 s after the first of them was written (or after loading).
//
// Confirmed half: the records the service returned, 20 bytes each in the .his file of the
// history folder: number, identity, holiday, wish, year as signed little-endian 32-bit
// values, no header.
//
// Local half: greetings whose text came from this machine (the greeting library, the
// user's own texts: negative greeting numbers). They are never reported to a service; one
// line "identity;holiday;wish;year;day" each in localhistory.dat beside history.dat, day
// being the day number it was sent.
//
// Used from the greeting client's thread and from the user-interface thread: every
// operation holds the "UsageHistory" lock for its whole duration.
class TUsageHistory {
public:
    static constexpr const char* kHistoryKey = "e99e9de47e35e756a1774061bbe4134f";
    static constexpr int kRecordSize = 20;
    static constexpr uint32_t kReportDelayMs = 30000;
    static constexpr int kMaxReportLines = 11;

    struct Record {
        int32_t number = 0;
        int32_t identity = 0;
        int32_t holiday = 0;
        int32_t wish = 0;
        int32_t year = 0;
    };

    TUsageHistory();
    ~TUsageHistory();
    TUsageHistory(const TUsageHistory&) = delete;
    TUsageHistory& operator=(const TUsageHistory&) = delete;

    // Remembers the folder and reloads the confirmed records from it; a failure leaves
    // them empty. A file that ends in a broken record keeps its whole records: the
    // original bytes are kept beside it as "<file>.bad-YYYY-MM-DD" and the file is cut
    // back to the whole records.
    void SetHistoryFolder(const std::string& folder);
    // Remembers the file and reloads the pending lines; lines read are due at once (in 30 s).
    // Lines that are not four decimal integers joined by ";" are dropped (and logged).
    // The local records are read from localhistory.dat in the same folder.
    void SetPendingFile(const std::string& fileName);

    // A greeting has been sent: a pending line, saved at once (failures ignored); a text of
    // this machine (wish < 0) goes to the local records instead, dated today.
    void RecordUsage(int32_t identity, int32_t holiday, int32_t wish, int32_t year);
    // Whether the person already got that text of this machine.
    bool LocalWishSentTo(int32_t identity, int32_t wish) const;
    // The day a text of this machine was last sent to anyone; 0 when never.
    double LocalWishLastSent(int32_t wish) const;
    // Every text of this machine sent, with the day it was last sent.
    std::map<int32_t, double> LocalLastSent() const;
    bool HasPending() const;
    // Pending lines exist and 30 s have passed since they became due or since the last attempt.
    bool HasDuePending() const;
    // A report was attempted: the next one waits another 30 s.
    void MarkAttempt();
    // The first pending lines (at most 11) joined by "|"; empty when there are none.
    std::string PendingText() const;

    // The largest confirmed record number, 0 when there are none.
    int32_t HighestNumber();
    // Takes the service's confirmations "number|identity|holiday|wish|year": each removes
    // its pending line and is appended to the confirmed records; malformed lines are skipped.
    void MergeConfirmed(const std::vector<std::string>& lines);

    // Whether the person was greeted on that occasion in that year (pending or confirmed).
    bool WasGreeted(int32_t identity, int32_t holiday, int32_t year) const;
    // Whether the service greeting was ever used, for anyone.
    bool WishUsed(int32_t wish) const;

    // For diagnostics and tests.
    std::vector<std::string> PendingLines() const;
    std::vector<Record> ConfirmedRecords() const;
    std::string ConfirmedFile() const;
    std::string PendingFile() const;

private:
    void LoadConfirmed();
    void LoadPending();
    bool SavePending() const;
    bool SaveConfirmed() const;
    Record RecordAt(int64_t index) const;
    int64_t RecordCount() const;

    mutable TCriticalSection lock_{"UsageHistory"};
    std::string folder_;
    std::string pendingFile_;
    std::vector<std::string> pending_;
    struct LocalRecord {
        int32_t identity, holiday, wish, year;
        double day;
    };
    void LoadLocal();
    // Keeps a record and its lookups.
    void AddLocal(const LocalRecord& record);
    void SaveLocal() const;
    std::string localFile_;
    std::vector<LocalRecord> local_;
    std::set<std::tuple<int32_t, int32_t, int32_t>> localGreeted_; // identity, holiday, year
    std::set<std::pair<int32_t, int32_t>> localSent_;               // identity, wish
    std::map<int32_t, double> localLastSent_;                       // wish -> day
    std::optional<uint32_t> dueTick_;
    mutable TMemoryStream confirmed_{65536, -1, 65536};
    // The confirmed records' lookups, made as far as indexed_ records and brought up to
    // date on each question (the file only grows; a reload sets indexed_ to -1, which
    // starts them again).
    void IndexConfirmed() const;
    mutable int64_t indexed_ = 0;
    mutable std::set<std::tuple<int32_t, int32_t, int32_t>> confirmedGreeted_; // identity, holiday, year
    mutable std::unordered_set<int32_t> confirmedWishes_;
    std::unique_ptr<TDamagedFiles> damaged_;
};

} // namespace orlinda
