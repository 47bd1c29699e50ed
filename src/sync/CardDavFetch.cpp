/*
 * Works out what changed in an address book since the stored TCardDavBook and downloads the cards
 * that are new or differ. FetchBookChanges lists the book with SyncCollection, or with ListEtags
 * when the book has no sync-collection report. With SyncCollection it follows 507-truncated parts
 * through each part's token and restarts without a token when the old one is refused. Both
 * listings key cards by HrefKey. Cards whose ETag matches the stored one are skipped and the rest
 * go through Multiget in batches. The result carries the new token, the fetched cards and the UIDs
 * of stored cards that are gone.
 */
#include "sync/CardDavFetch.h"

#include "core/Error.h"
#include "core/TextUtils.h"
#include "sync/DavMultistatus.h"
#include "sync/XmlTree.h"

#include <algorithm>
#include <map>

namespace orlinda {

namespace {

// Hrefs per addressbook-multiget request: 250 wanted cards make requests of 100, 100 and 50.
constexpr size_t kMultigetBatch = 100;
// Bounds the follow-up sync-collection requests, so a server that always reports truncation cannot
// loop forever.
constexpr int kMaxParts = 10000;

// href is kept as the server wrote it, for the multiget body; etag is empty when the server gave
// none.
struct TListed {
    std::string href;
    std::string etag;
};

// Keys are HrefKeys of resolved hrefs, so they compare directly with the keys in TCardDavBook.
struct TListing {
    std::map<std::string, TListed> cards;  // by HrefKey
    std::vector<std::string> gone;         // HrefKeys reported removed
    std::string token;
    // Set only when a non-empty token was rejected with DAV:valid-sync-token; the listing is then
    // otherwise empty.
    bool tokenRefused = false;
    bool truncated = false;  // the server gave part of the changes: ask again from the token
};

TXmlElement ParseAnswer(const std::string& method, const TDavResponse& response)
{
    try {
        return ParseXml(response.body);
    } catch (const Error& e) {
        throw TDavFailure(method + " " + response.url + ": " + e.what());
    }
}

// root is filled for the caller, which reads the top-level sync-token from it. Any status but 207
// and any parse error throw TDavFailure.
std::vector<TDavEntry> EntriesOf(const std::string& method, const TDavResponse& response, TXmlElement& root)
{
    if (response.status != 207)
        throw TDavFailure(ServerAnswer(method, response));
    root = ParseAnswer(method, response);
    try {
        return ReadMultistatus(root);
    } catch (const Error& e) {
        throw TDavFailure(method + " " + response.url + ": " + e.what());
    }
}

// An empty token asks for every card. The Depth header is 0 and sync-level is 1, so only direct
// members are reported.
TListing SyncCollection(TDavClient& dav, const TAddressBookInfo& book, const std::string& token)
{
    const std::string body = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                             "<d:sync-collection xmlns:d=\"DAV:\"><d:sync-token>" + XmlEscape(token) +
                             "</d:sync-token><d:sync-level>1</d:sync-level><d:prop><d:getetag/></d:prop></d:sync-collection>";
    const TDavResponse response = dav.Report(book.url, "0", body);
    TListing listing;
    // 400, 403 and 409 are checked for the valid-sync-token error only when a token was sent.
    // Without that element the status throws below, and other statuses fail in EntriesOf.
    if (!token.empty() && (response.status == 403 || response.status == 409 || response.status == 400)) {
        // The server no longer knows the token: it says so with DAV:valid-sync-token.
        try {
            const TXmlElement error = ParseXml(response.body);
            if (error.Is(DavNamespace, "error") && error.Child(DavNamespace, "valid-sync-token")) {
                listing.tokenRefused = true;
                return listing;
            }
        } catch (const Error&) {
        }
        throw TDavFailure(ServerAnswer("REPORT", response));
    }
    TXmlElement root;
    const std::vector<TDavEntry> entries = EntriesOf("REPORT", response, root);
    // The new token comes from the multistatus root, not from an entry; it is empty when the
    // server sent none.
    listing.token = Trim(root.ChildText(DavNamespace, "sync-token"));
    const std::string bookKey = HrefKey(book.url);
    for (const TDavEntry& entry : entries) {
        const std::string key = HrefKey(ResolveHref(response.url, entry.href));
        // The book's own entry holds no card. A 507 on it marks the result as truncated.
        if (SameCollectionPath(bookKey, key)) {
            listing.truncated = entry.status == 507;
            continue;
        }
        // 404 entries are cards deleted since the token.
        if (entry.status == 404) {
            listing.gone.push_back(key);
            continue;
        }
        // Any entry status outside 2xx, other than 0 and 404, aborts the whole listing.
        if (entry.status != 0 && (entry.status < 200 || entry.status > 299))
            throw TDavFailure("REPORT " + response.url + ": the card " + entry.href + " came with status " +
                              std::to_string(entry.status));
        const std::string etag = entry.prop ? Trim(entry.prop->ChildText(DavNamespace, "getetag")) : std::string();
        // A later entry for the same key replaces an earlier one.
        listing.cards[key] = TListed{entry.href, etag};
    }
    return listing;
}

// Lists every member at depth 1 and skips the book itself and sub-collections. The token stays
// empty, so the caller treats this as a full sync and keeps no token.
TListing ListEtags(TDavClient& dav, const TAddressBookInfo& book)
{
    const std::string body = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                             "<d:propfind xmlns:d=\"DAV:\"><d:prop><d:getetag/><d:resourcetype/></d:prop></d:propfind>";
    const TDavResponse response = dav.Propfind(book.url, "1", body);
    TXmlElement root;
    const std::vector<TDavEntry> entries = EntriesOf("PROPFIND", response, root);
    TListing listing;
    const std::string bookKey = HrefKey(book.url);
    for (const TDavEntry& entry : entries) {
        const std::string key = HrefKey(ResolveHref(response.url, entry.href));
        if (SameCollectionPath(bookKey, key) || !entry.prop)
            continue;
        const TXmlElement* type = entry.prop->Child(DavNamespace, "resourcetype");
        if (type && type->Child(DavNamespace, "collection"))
            continue;
        listing.cards[key] = TListed{entry.href, Trim(entry.prop->ChildText(DavNamespace, "getetag"))};
    }
    return listing;
}

// The cards of the hrefs; a card gone in between is left out (the caller sees it missing).
std::map<std::string, TFetchedCard> Multiget(TDavClient& dav, const TAddressBookInfo& book,
                                             const std::vector<const TListed*>& wanted)
{
    // Keyed by HrefKey so the caller can match its wanted keys; an empty wanted list sends no
    // request.
    std::map<std::string, TFetchedCard> cards;
    for (size_t from = 0; from < wanted.size(); from += kMultigetBatch) {
        std::string body = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                           "<card:addressbook-multiget xmlns:d=\"DAV:\" xmlns:card=\"urn:ietf:params:xml:ns:carddav\">"
                           "<d:prop><d:getetag/><card:address-data/></d:prop>";
        // std::min limits the last batch to the remaining hrefs.
        for (size_t i = from; i < std::min(wanted.size(), from + kMultigetBatch); ++i)
            body += "<d:href>" + XmlEscape(wanted[i]->href) + "</d:href>";
        body += "</card:addressbook-multiget>";
        const TDavResponse response = dav.Report(book.url, "1", body);
        TXmlElement root;
        for (const TDavEntry& entry : EntriesOf("REPORT", response, root)) {
            // Cards deleted after the listing answer 404; they are left out here and counted as
            // removed by the caller.
            if (entry.status == 404)
                continue;
            // A card entry without address-data aborts the fetch; the message adds the entry's
            // status when it is non-zero.
            if (!entry.prop || !entry.prop->Child(CardDavNamespace, "address-data"))
                throw TDavFailure("REPORT " + response.url + ": the card " + entry.href + " came without its data" +
                                  (entry.status ? " (status " + std::to_string(entry.status) + ")" : std::string()));
            TFetchedCard card;
            card.href = entry.href;
            card.hrefKey = HrefKey(ResolveHref(response.url, entry.href));
            card.etag = Trim(entry.prop->ChildText(DavNamespace, "getetag"));
            card.data = entry.prop->ChildText(CardDavNamespace, "address-data");
            cards[card.hrefKey] = std::move(card);
        }
    }
    return cards;
}

} // namespace

TBookChanges FetchBookChanges(TDavClient& dav, const TAddressBookInfo& book, const TCardDavBook& old)
{
    TBookChanges changes;
    changes.bookUrl = book.url;
    TListing listing;
    // full means the listing names every card, so stored cards missing from it are removed. It
    // stays true for ListEtags, for a sync without a stored token, and after a refused token.
    bool full = true;
    if (book.syncCollection) {
        listing = SyncCollection(dav, book, old.syncToken);
        full = old.syncToken.empty();
        if (listing.tokenRefused) {
            listing = SyncCollection(dav, book, std::string());
            full = true;
        }
        // A server that hands out the changes in parts says so (507 for the book itself):
        // the rest comes from the token of each part.
        for (int part = 0; listing.truncated && !listing.token.empty(); ++part) {
            // Each part merges in: a card gone later is dropped from cards, a card listed again
            // replaces the earlier one, and the loop ends when a part is complete or brings no
            // token.
            if (part >= kMaxParts)
                throw TDavFailure("REPORT " + book.url + ": the server keeps giving more parts of the changes");
            TListing more = SyncCollection(dav, book, listing.token);
            if (more.tokenRefused)
                throw TDavFailure("REPORT " + book.url + ": the server refused the token it had just given");
            for (const std::string& key : more.gone)
                listing.cards.erase(key);
            for (auto& [key, card] : more.cards)
                listing.cards[key] = std::move(card);
            listing.gone.insert(listing.gone.end(), more.gone.begin(), more.gone.end());
            listing.token = more.token;
            listing.truncated = more.truncated;
        }
    } else {
        listing = ListEtags(dav, book);
    }

    changes.fullSync = full;
    // The new state starts from the old one, so untouched cards keep their href, ETag and UID.
    changes.state = old;
    changes.state.syncToken = listing.token;
    std::vector<std::string> removed = listing.gone;
    // Example: stored cards A, B, C and a full listing of B, C, D puts A among the removed.
    if (full)
        for (const auto& [key, card] : old.cards)
            if (!listing.cards.count(key))
                removed.push_back(key);

    std::vector<const TListed*> wanted;
    std::vector<std::string> wantedKeys;
    for (const auto& [key, listed] : listing.cards) {
        auto known = old.cards.find(key);
        // An empty listed ETag never matches, so such a card is always fetched. Stored "x1"
        // against listed "x1" is skipped; against "x2" or "" it is fetched.
        if (known != old.cards.end() && !listed.etag.empty() && known->second.etag == listed.etag)
            continue;
        // These pointers into listing.cards stay valid because the map is not changed after this
        // loop.
        wanted.push_back(&listed);
        wantedKeys.push_back(key);
    }
    std::map<std::string, TFetchedCard> fetched = Multiget(dav, book, wanted);
    for (const std::string& key : wantedKeys) {
        auto card = fetched.find(key);
        if (card == fetched.end()) {
            // Gone between the listing and the fetch.
            removed.push_back(key);
            continue;
        }
        // The UID is left empty; PlanContactsMerge fills it in after reading the vCard.
        changes.state.cards[key] = TCardDavCard{card->second.href, card->second.etag, std::string()};
        changes.changed.push_back(std::move(card->second));
    }
    // Sorting and unique drop keys reported twice, for example gone in two parts, or gone and also
    // missing from a full listing.
    std::sort(removed.begin(), removed.end());
    removed.erase(std::unique(removed.begin(), removed.end()), removed.end());
    for (const std::string& key : removed)
        if (auto known = changes.state.cards.find(key); known != changes.state.cards.end()) {
            changes.removedUids.push_back(known->second.uid);
            changes.state.cards.erase(known);
        }
    // Every card kept that was not fetched again is as it was.
    changes.unchanged = static_cast<int>(changes.state.cards.size() - changes.changed.size());
    return changes;
}

} // namespace orlinda
