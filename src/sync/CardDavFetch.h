#pragma once
// What changed in an address book since the last sync: a sync-collection report from the
// kept token (every card the first time, and again when the server no longer knows the
// token), or, where the server has no such report, a listing of every card's ETag. The
// cards new or changed since are then fetched with addressbook-multiget.
#include "net/DavClient.h"
#include "sync/CardDavDiscovery.h"
#include "sync/CardDavState.h"

#include <string>
#include <vector>

namespace orlinda {

struct TFetchedCard {
    std::string hrefKey;
    std::string href;
    std::string etag;
    std::string data;  // the vCard
};

struct TBookChanges {
    std::string bookUrl;
    std::vector<TFetchedCard> changed;  // new or changed cards
    std::vector<std::string> removedUids;  // UIDs of the known cards the server no longer has
    int unchanged = 0;                  // cards kept that were not fetched again
    bool fullSync = false;              // every card was listed (first time, or token lost)
    TCardDavBook state;                 // the book's state after this run (UIDs of changed cards to fill)
};

// Reads the book's changes; nothing is kept anywhere. TDavFailure with the server's answer
// when any request fails.
TBookChanges FetchBookChanges(TDavClient& dav, const TAddressBookInfo& book, const TCardDavBook& old);

} // namespace orlinda
