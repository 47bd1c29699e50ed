#pragma once
// The states of automatic greetings, one entry a person, occasion and year, in
// schedule.dat of the user's data folder. An automatic greeting goes
//   planned -> sending -> sent | failed | unconfirmed,   or planned -> skipped | late,
// and every step is written (atomically, the whole file) before the program acts on it:
// "sending" before the greeting is handed to its channel, so a greeting whose outcome was
// lost with the program (killed, the connection gone after the message) is found as
// "sending" at the next start and becomes "unconfirmed", never sent again by itself.
//
// The file: the line "Orlinda schedule 1", then one line an entry, its fields joined by
// tabs: person (the person's record key), occasion, year, state, text number, text, reason,
// each escaped as option values are. A damaged file keeps the entries read; its original
// is kept beside it as "<file>.bad-YYYY-MM-DD" before the next save.
#include "model/DamagedFiles.h"

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace orlinda {

enum class TScheduleState {
    Planned,
    Sending,
    Sent,
    Failed,
    Unconfirmed,
    Skipped,
    Late,
};

// "planned", "sending", "sent", "failed", "unconfirmed", "skipped", "late".
const char* ScheduleStateName(TScheduleState state);
bool ParseScheduleState(const std::string& name, TScheduleState& state);

struct TScheduleEntry {
    std::string person;      // the person's record key (FName)
    int32_t occasion = 0;    // 1 birthday, 2 wedding anniversary, else the holiday's number
    int32_t year = 0;        // the year of the occasion's day
    TScheduleState state = TScheduleState::Planned;
    int32_t wish = 0;        // the text's number (library, own, service); 0 written by the user
    std::string text;        // UTF-8; empty: the library picks it at sending
    std::string reason;      // UTF-8: why it failed, or what is not known
    bool SameOccasion(const TScheduleEntry& other) const
    {
        return person == other.person && occasion == other.occasion && year == other.year;
    }
};

class TScheduleStore {
public:
    static constexpr const char* kMagic = "Orlinda schedule 1";
    static constexpr int64_t kMaxFileSize = 32 << 20;

    explicit TScheduleStore(std::string fileName) : fileName_(std::move(fileName)) {}

    // Reads the file. True when it is missing (no entries) or read whole; false when it is
    // damaged (the entries read are kept) or cannot be read.
    bool Load();
    // The same from the file's bytes (fileName only names it in the log and for the copy).
    bool LoadText(std::string bytes);
    // The entries found "sending" by Load: their outcome is not known.
    const std::vector<TScheduleEntry>& FoundSending() const { return foundSending_; }
    // Turns every "sending" entry into "unconfirmed" with the reason and writes the file;
    // false when it could not be written (the entries stay "sending").
    bool ResolveInterrupted(const std::string& reason, std::string& why);

    const std::vector<TScheduleEntry>& Entries() const { return entries_; }
    const TScheduleEntry* Find(const std::string& person, int32_t occasion, int32_t year) const;

    // Writes the store with the entry put in (replacing the one of its person, occasion and
    // year). The store in memory changes only when the file was written; otherwise false
    // with the reason.
    bool Put(const TScheduleEntry& entry, std::string& why);
    // The same for several entries in one write.
    bool PutAll(const std::vector<TScheduleEntry>& entries, std::string& why);
    // Writes the store without the entries of the person; false with the reason when the
    // file could not be written (the entries stay).
    bool RemovePerson(const std::string& person, std::string& why);

    const std::string& FileName() const { return fileName_; }
    // The file's text for these entries.
    static std::string Serialize(const std::vector<TScheduleEntry>& entries);

private:
    bool Write(std::vector<TScheduleEntry> entries, std::string& why);

    std::string fileName_;
    void IndexEntries();

    std::vector<TScheduleEntry> entries_;
    // entries_ by person, occasion and year ("person\toccasion\tyear").
    std::unordered_map<std::string, size_t> index_;
    std::vector<TScheduleEntry> foundSending_;
    TDamagedFiles damaged_;
};

} // namespace orlinda
