#include "greetings/OwnGreetings.h"

#include "core/AtomicFile.h"

#include <algorithm>

namespace orlinda {

void TOwnGreetings::SetFile(const std::string& fileName)
{
    std::lock_guard guard(lock_);
    file_ = fileName;
    TGreetingLibrary stored;
    if (!file_.empty())
        stored.LoadFromFile(file_, true);  // a damaged file still gives what it holds
    texts_ = stored.Texts();
    // Only the user's own numbers count: anything else in the file is not ours.
    std::erase_if(texts_, [](const TLibraryGreeting& g) { return !IsOwnWish(g.WishID); });
}

int32_t TOwnGreetings::Add(int32_t holidayUID, const std::string& text)
{
    std::lock_guard guard(lock_);
    for (const TLibraryGreeting& g : texts_)
        if (g.HolidayUID == holidayUID && g.Text == text)
            return g.WishID;
    int32_t lowest = -kOwnGreetingBase + 1;
    for (const TLibraryGreeting& g : texts_)
        lowest = std::min(lowest, g.WishID);
    TLibraryGreeting g;
    g.WishID = lowest - 1;
    g.HolidayUID = holidayUID;
    g.Text = text;
    texts_.push_back(g);
    Save();
    return g.WishID;
}

bool TOwnGreetings::Update(int32_t wish, const std::string& text)
{
    std::lock_guard guard(lock_);
    for (TLibraryGreeting& g : texts_)
        if (g.WishID == wish) {
            g.Text = text;
            Save();
            return true;
        }
    return false;
}

std::vector<TLibraryGreeting> TOwnGreetings::Texts() const
{
    std::lock_guard guard(lock_);
    return texts_;
}

void TOwnGreetings::Save() const
{
    if (file_.empty())
        return;
    // A failure propagates: the caller tells the user the text was not kept.
    WriteFileAtomic(file_, TGreetingLibrary::Serialize(texts_));
}

} // namespace orlinda
