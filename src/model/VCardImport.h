#pragma once
// Bringing people in from vCard files: every card becomes a person (name, birthday,
// wedding date, sex — from the card, else guessed from the name, else left unknown —,
// preferred e-mail, VKontakte page, spouse), or is reported as already
// present (its name key is in the list, or came earlier in the same import), or is
// skipped with a reason. Planning writes nothing; applying adds all planned people in
// one step and writes users.dat once.
#include "core/DateTime.h"
#include "model/Identity.h"
#include "model/SexGuess.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace orlinda {

class TProject;

// A file's bytes, or the reason it has none.
struct TVCardSource {
    std::string file;    // the name reported back
    std::string bytes;
    std::string error;   // non-empty: the file could not be read
};
// Reads the file whole; files over 64 MiB, missing or unreadable ones get an error.
TVCardSource ReadVCardSource(const std::string& fileName);

struct TVCardImportEntry {
    std::string file;
    int card = 0;              // 1 for the first card of the file
    std::u16string name;       // the display name, empty for a skipped card without one
    std::string reason;        // present: "in the list" / "earlier in this import"; skipped: "no name"
    std::vector<std::string> notes;  // added: what of the card could not be taken over
    char sex = 0;                    // added: 'f', 'm', or 0 when nothing told it
    TSexClue sexClue = TSexClue::None;  // what told it
};

struct TVCardImportPlan {
    std::vector<std::unique_ptr<TIdentity>> people;  // to add, in card order
    std::vector<TVCardImportEntry> added;           // one per person, same order
    std::vector<TVCardImportEntry> present;
    std::vector<TVCardImportEntry> skipped;
    std::vector<TVCardSource> failedFiles;          // files that could not be read or held no card
    // People already in the list who get one of the new people as spouse: their key and
    // the new spouse's key.
    std::vector<std::pair<std::string, std::string>> spouseLinks;
    // The planning was stopped by its progress handler: nothing is to be added.
    bool cancelled = false;
};

// Told how far a plan has come (0..1, by the bytes of the files and the cards of the file
// being read) every few hundred cards; returning false stops the planning.
using TVCardProgress = std::function<bool(double done)>;

namespace VCardImportReason {
inline constexpr const char* InList = "in the list";
inline constexpr const char* EarlierInImport = "earlier in this import";
inline constexpr const char* NoName = "no name";
inline constexpr const char* NulInName = "a NUL character in the name";
inline constexpr const char* NoCards = "no vCard in the file";
} // namespace VCardImportReason

// Plans the import of the sources' cards against the people already in `existing`.
// A progress handler that says stop leaves the plan empty with `cancelled` set.
TVCardImportPlan PlanVCardImport(const std::vector<TVCardSource>& sources, const TIdentityList& existing,
                                 const TVCardProgress& progress = {});

// The user's word on the sex of the plan's added person number `added` ('f', 'm', anything
// else: not known). False when there is no such person.
bool ChangePlannedSex(TVCardImportPlan& plan, size_t added, char sex);

// Adds the plan's people to the project in one step and links the spouses; users.dat is
// written once. False when the file could not be written (the people stay in the list).
// The plan's people are moved out.
bool ApplyVCardImport(TVCardImportPlan& plan, TProject& project);

struct TVCard;

// What a card says of a person, written into it: sex (the card's, else the one its name
// tells, else none), birthday and wedding date with their year-unknown marks (a wedding date
// also turns its greeting on), the preferred e-mail address, a VKontakte page. The name is
// not set. Notes tell what of the card could not be taken over. Returns the sex and what
// told it (TSexClue::Card when the card names one).
TSexGuess ReadVCardFields(const TVCard& card, TIdentity& person, std::vector<std::string>& notes);
// The card's display name (FN, else N as "Given Additional Family"); empty when none.
std::u16string VCardName(const TVCard& card);
// The card's UID, trimmed and in lower case; empty when none.
std::string VCardUid(const TVCard& card);

// A vCard date: "1985-03-14", "19850314", "--0314", "--03-14", with or without a time;
// yearKnown false for the forms without a year (and for the years 0000 and 1604 that
// some exporters put instead of none). False when it is no date.
struct TVCardDate {
    int year = 0, month = 0, day = 0;
    bool yearKnown = true;
};
bool ParseVCardDate(const std::string& text, TVCardDate& date);

} // namespace orlinda
