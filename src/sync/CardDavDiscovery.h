#pragma once
// Finding a user's address books from the address they gave: the host alone goes through
// /.well-known/carddav; then the current-user-principal, its addressbook-home-set and the
// address books in it. An address that is itself an address book is taken as it is.
#include "net/DavClient.h"

#include <string>
#include <vector>

namespace orlinda {

struct TAddressBookInfo {
    std::string url;          // absolute, as the server names it
    std::string displayName;  // UTF-8; may be empty
    bool syncCollection = false;  // the server lists the sync-collection report for it
};

// TDavFailure with the server's answer when a step is refused (a wrong password among
// them) or the answer makes no sense.
std::vector<TAddressBookInfo> DiscoverAddressBooks(TDavClient& dav, const std::string& url);

} // namespace orlinda
