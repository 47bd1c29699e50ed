#pragma once
// "Мои поздравления": texts the user wrote and kept, offered again for others on the same
// occasion beside the library's. Stored in mygreetings.dat of the user's data folder in
// the library's own file format, saved atomically at every change.
//
// A file that was not read whole (a later version's, lines this version cannot read, or
// not such a file at all) is kept beside it as "mygreetings.dat.bad-…" before it is first
// written anew, as the other data files are.
#include "greetings/GreetingLibrary.h"
#include "model/DamagedFiles.h"

#include <mutex>
#include <string>
#include <vector>

namespace orlinda {

class TOwnGreetings {
public:
    void SetFile(const std::string& fileName);

    // Keeps a text for the occasion; returns its number (-1,000,000,000 and below). A text
    // kept already for that occasion is not kept twice: its number is returned. Raises
    // orlinda::Error when the file could not be written; nothing is kept then.
    int32_t Add(int32_t holidayUID, const std::string& text);
    // Replaces the words of a kept text; false when there is no such text. Raises as Add
    // does, the kept text left as it was.
    bool Update(int32_t wish, const std::string& text);
    std::vector<TLibraryGreeting> Texts() const;

private:
    // A number no kept text has: below the lowest one, or the first free one from the top
    // when the lowest is the lowest there is.
    int32_t NewNumber() const;
    // Writes the texts to the file (the damaged original kept beside it first).
    void Save(const std::vector<TLibraryGreeting>& texts);

    mutable std::mutex lock_;
    std::string file_;
    std::vector<TLibraryGreeting> texts_;
    TDamagedFiles damaged_;
};

} // namespace orlinda
