#pragma once
// Orlinda's own greeting library: ready-made texts for every occasion, shipped with the
// program in greetings.dat and built from the readable sources in data/greetings/.
//
// A text carries the attributes the chooser filters on: the occasion (FHolidayUID: 1 a
// birthday, 2 a wedding anniversary, NameDayHolidayID a name day, else the calendar
// holiday's number), sex, form of
// address, relation and age bounds (for an anniversary: years of marriage), 0 meaning any.
//
// Library texts have negative greeting numbers, so they never meet the service's positive
// ones: -1 .. -999,999,999 for the library, -1,000,000,000 and below for the user's own
// texts ("Мои поздравления"). A library text's number is derived from its occasion and its
// words, so it stays the same from one release to the next while the text does.
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace orlinda {

struct TLibraryGreeting {
    int32_t WishID = 0;
    int32_t HolidayUID = 0;
    int32_t Sex = 0;    // 0 any, 1 a man, 2 a woman
    int32_t Style = 0;  // 0 any, 1 "Ты", 2 "Вы"
    int32_t Target = 0; // 0 any, else the relation 1..13
    int32_t MinAge = 0; // 0: no bound
    int32_t MaxAge = 0;
    bool Verse = false;
    // A belated text ("с прошедшим"): kept under BelatedUID of its occasion, so it is offered
    // only to a greeting that comes late, never as an ordinary text of the occasion.
    bool Belated = false;
    std::string Text;   // UTF-8, lines joined by "\n"
    // Where the text was read from, for the checks' messages; not stored.
    std::string Source;
    int Line = 0;
};

inline constexpr int32_t kOwnGreetingBase = 1000000000; // own texts: -(base + n)
// The word of "holiday=" for name days.
inline constexpr const char* kNameDayKeyword = "nameday";

// The occasion number belated texts of an occasion are kept under (the number made negative;
// a copy of the program that does not know them never offers them).
inline int32_t BelatedUID(int32_t holidayUID) { return -holidayUID; }
inline bool IsBelatedUID(int32_t holidayUID) { return holidayUID < 0; }

// The number of a library text of that occasion.
int32_t LibraryWishID(int32_t holidayUID, const std::string& text);
inline bool IsLibraryWish(int32_t wish) { return wish < 0 && wish > -kOwnGreetingBase; }
inline bool IsOwnWish(int32_t wish) { return wish <= -kOwnGreetingBase; }
// Library and own texts: numbers that never leave this machine.
inline bool IsLocalWish(int32_t wish) { return wish < 0; }

// Reads one source file of data/greetings/. Format: "#" starts a comment line; a line
// "@key=value ..." sets defaults for the records after it; a record is a header line in
// square brackets with its attributes, then the text's lines up to a blank line.
// Attributes (separated by blanks): holiday=N[,N...], sex=m|f, style=ty|vy, target=N,
// age=N | N-M | N- | -M, verse, belated (a belated text; of a birthday when no holiday is named). A record naming several holidays gives one text each.
// "holiday=nameday" is the name day (именины), kept as NameDayHolidayID; an older copy of
// the program reads such a text of greetings.dat as one for a holiday it does not have and
// never offers it.
// Problems are appended to errors as "file:line: what"; good records are still returned.
std::vector<TLibraryGreeting> ParseGreetingSource(const std::string& text, const std::string& fileName,
                                                  std::vector<std::string>& errors);

class TGreetingLibrary {
public:
    static constexpr const char* kMagic = "Orlinda greetings 1";
    static constexpr const char* kCountKey = "count";

    // The shipped file's text: the magic line, a line "count<TAB>N", then one line a text,
    // its fields joined by tabs (number, holiday, sex, style, target, min, max, verse flag,
    // text with "\\", "\n" and "\t" escaped).
    static std::string Serialize(const std::vector<TLibraryGreeting>& texts);
    // Replaces the texts with those of the shipped file's text; false (and the texts left
    // empty) when it is not such a file or not the whole of one: its count differs from the
    // lines there, or its last line is cut (files without the count line are read when
    // their last line is whole). With `salvage` a file cut short still gives the texts it
    // holds (for the user's own texts, which must not be lost). Lines may end in CR LF;
    // damaged lines are skipped, a line without a tab continues the text before it, and a
    // later version's file is read as far as its lines have this version's layout.
    bool Parse(const std::string& data, bool salvage = false);
    // Whether the last Parse took every line of a file of this version as it stands: a
    // file that was not read whole must not be written over without a copy of it.
    bool ReadWhole() const { return whole_; }
    // Reads the file; a missing or unreadable file leaves the library empty.
    bool LoadFromFile(const std::string& fileName, bool salvage = false);

    void Assign(std::vector<TLibraryGreeting> texts);
    const std::vector<TLibraryGreeting>& Texts() const { return texts_; }
    // The texts of the occasion and those for any occasion, in library order; for a
    // BelatedUID the belated texts of that occasion alone.
    std::vector<const TLibraryGreeting*> ForHoliday(int32_t holidayUID) const;
    const TLibraryGreeting* Find(int32_t wish) const;
    bool Empty() const { return texts_.empty(); }

private:
    void Index();

    std::vector<TLibraryGreeting> texts_;
    bool whole_ = false;
    std::unordered_map<int32_t, std::vector<size_t>> byHoliday_;
    std::unordered_map<int32_t, size_t> byWish_;
};

// Whether a text suits a recipient: each attribute is 0 or equal; a text with age bounds
// suits only a recipient whose age (greater than 0) is within them.
bool LibraryTextSuits(const TLibraryGreeting& text, int32_t holidayUID, int32_t sex, int32_t style,
                      int32_t target, int32_t age);

} // namespace orlinda
