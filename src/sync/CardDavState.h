#pragma once
// What the last address book sync left to know, per address book: the sync token and, per
// card, its href, ETag and UID. Kept in carddav.json of the user's folder, written only
// after the people were saved, so that a failed run leaves it as it was.
#include <map>
#include <string>

namespace orlinda {

struct TCardDavCard {
    std::string href;  // as the server wrote it
    std::string etag;
    std::string uid;   // the UID the person is linked by
};

struct TCardDavBook {
    std::string syncToken;
    std::map<std::string, TCardDavCard> cards;  // by HrefKey
};

struct TCardDavState {
    std::map<std::string, TCardDavBook> books;  // by the address book's URL (and user)
};

// The key of a book in the state: the user and the book's address.
std::string CardDavBookKey(const std::string& user, const std::string& bookUrl);

// The state in the file; an empty one when the file is missing or damaged (the next sync
// then reads every card, which changes nothing that is already in place).
TCardDavState LoadCardDavState(const std::string& fileName);
// Throws orlinda::Error when the file cannot be written (it keeps its old contents).
void SaveCardDavState(const std::string& fileName, const TCardDavState& state);

} // namespace orlinda
