#pragma once
// "Мои поздравления": texts the user wrote and kept, offered again for others on the same
// occasion beside the library's. Stored in mygreetings.dat of the user's data folder in
// the library's own file format, saved atomically at every change.
#include "greetings/GreetingLibrary.h"

#include <mutex>
#include <string>
#include <vector>

namespace orlinda {

class TOwnGreetings {
public:
    void SetFile(const std::string& fileName);

    // Keeps a text for the occasion; returns its number (-1,000,000,000 and below). A text
    // kept already for that occasion is not kept twice: its number is returned.
    int32_t Add(int32_t holidayUID, const std::string& text);
    // Replaces the words of a kept text; false when there is no such text.
    bool Update(int32_t wish, const std::string& text);
    std::vector<TLibraryGreeting> Texts() const;

private:
    void Save() const;

    mutable std::mutex lock_;
    std::string file_;
    std::vector<TLibraryGreeting> texts_;
};

} // namespace orlinda
