/*
 * Keeps the user's own texts in memory and in one file, all under one mutex. SetFile loads them.
 * Add and Update build the changed list as a copy, Save writes that copy, and only then does it
 * replace texts_. A write that throws therefore leaves memory matching the file. A file that was
 * unreadable or not read whole is noted in damaged_, so Save keeps the original before first
 * writing over it, and refuses by throwing when it cannot.
 */
#include "greetings/OwnGreetings.h"

#include "core/AtomicFile.h"
#include "core/Error.h"
#include "core/Log.h"
#include "platform/Folders.h"

#include <algorithm>
#include <climits>
#include <set>

namespace orlinda {

void TOwnGreetings::SetFile(const std::string& fileName)
{
    std::lock_guard guard(lock_);
    file_ = fileName;
    texts_.clear();
    damaged_ = TDamagedFiles();
    // An empty name stores nothing: the list starts empty and Save returns without writing.
    if (file_.empty())
        return;
    std::string bytes;
    if (!ReadFileContent(file_, bytes)) {
        // A missing file is a plain first start and is not noted. Only an existing file that
        // cannot be read is.
        if (IsExistingFile(file_)) {
            Log("Own greetings: cannot read " + file_ + "; it is moved aside before it is written anew");
            damaged_.NoteUnreadable(file_);
        }
        return;
    }
    if (bytes.empty())
        return;
    TGreetingLibrary stored;
    const bool known = stored.Parse(bytes, true);  // a file cut short still gives what it holds
    texts_ = stored.Texts();
    // Only the user's own numbers count: anything else in the file is not ours.
    std::erase_if(texts_, [](const TLibraryGreeting& g) { return !IsOwnWish(g.WishID); });
    // The file counts as damaged when parsing met something unknown, when the library did not read
    // all the bytes, or when entries outside the own number range were dropped.
    if (!known || !stored.ReadWhole() || texts_.size() != stored.Texts().size()) {
        Log("Own greetings: " + file_ + " was not read whole (" + std::to_string(texts_.size()) +
            " texts taken); the original is kept beside it before it is written anew");
        damaged_.NoteDamaged(file_, std::move(bytes));
    }
}

int32_t TOwnGreetings::NewNumber() const
{
    // With no texts the first number is -kOwnGreetingBase. With -kOwnGreetingBase and one below it
    // taken, the next is two below it.
    int32_t lowest = -kOwnGreetingBase + 1;
    for (const TLibraryGreeting& g : texts_)
        lowest = std::min(lowest, g.WishID);
    // Subtracting from INT32_MIN would overflow, so in that case only the gap search below is
    // used.
    if (lowest > INT32_MIN)
        return lowest - 1;
    std::set<int32_t> taken;
    for (const TLibraryGreeting& g : texts_)
        taken.insert(g.WishID);
    // Searches downward from -kOwnGreetingBase for the first number no kept text holds.
    for (int32_t wish = -kOwnGreetingBase; wish > INT32_MIN; --wish)
        if (!taken.count(wish))
            return wish;
    throw Error("no number is left for another own greeting");
}

int32_t TOwnGreetings::Add(int32_t holidayUID, const std::string& text)
{
    std::lock_guard guard(lock_);
    // The same occasion with exactly the same text returns the kept number and writes nothing.
    for (const TLibraryGreeting& g : texts_)
        if (g.HolidayUID == holidayUID && g.Text == text)
            return g.WishID;
    TLibraryGreeting g;
    g.WishID = NewNumber();
    g.HolidayUID = holidayUID;
    g.Text = text;
    std::vector<TLibraryGreeting> next = texts_;
    next.push_back(g);
    Save(next);
    texts_ = std::move(next);
    return g.WishID;
}

bool TOwnGreetings::Update(int32_t wish, const std::string& text)
{
    std::lock_guard guard(lock_);
    const auto it = std::find_if(texts_.begin(), texts_.end(), [wish](const TLibraryGreeting& g) {
        return g.WishID == wish;
    });
    if (it == texts_.end())
        return false;
    std::vector<TLibraryGreeting> next = texts_;
    // The index is taken from texts_ and applied to the copy, which holds the same order.
    next[static_cast<size_t>(it - texts_.begin())].Text = text;
    Save(next);
    texts_ = std::move(next);
    return true;
}

std::vector<TLibraryGreeting> TOwnGreetings::Texts() const
{
    std::lock_guard guard(lock_);
    return texts_;
}

void TOwnGreetings::Save(const std::vector<TLibraryGreeting>& texts)
{
    if (file_.empty())
        return;
    if (!damaged_.BeforeSave(file_))
        throw Error("cannot keep a copy of \"" + file_ + "\", which was not read whole; it is not written over");
    // A failure propagates: the caller tells the user the text was not kept.
    WriteFileAtomic(file_, TGreetingLibrary::Serialize(texts));
}

} // namespace orlinda
