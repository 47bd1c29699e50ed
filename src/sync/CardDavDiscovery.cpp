/*
 * Finds the address books behind a user's address through a chain of PROPFIND requests on
 * TDavClient. Propfind wraps each request in the propfind envelope, requires a 207 answer, and
 * parses it into a TAnswer that later steps read. PropHref and BookOf resolve hrefs against
 * response.url. For a bare host, DiscoverAddressBooks first tries /.well-known/carddav. It then
 * tries the address itself, the addressbook-home-set, and the principal's home set, and finally
 * lists the home at depth 1.
 */
#include "sync/CardDavDiscovery.h"

#include "core/Error.h"
#include "core/TextUtils.h"
#include "net/Url.h"
#include "sync/DavMultistatus.h"
#include "sync/XmlTree.h"

namespace orlinda {

namespace {

// kPropHead and kPropTail frame the property elements each caller passes; the fragments use the d:
// and card: prefixes declared here.
const std::string kPropHead = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                              "<d:propfind xmlns:d=\"DAV:\" xmlns:card=\"urn:ietf:params:xml:ns:carddav\"><d:prop>";
const std::string kPropTail = "</d:prop></d:propfind>";

// Keeps the response, its parsed tree and the multistatus entries read from it together, so later
// steps can resolve hrefs against response.url.
struct TAnswer {
    TDavResponse response;
    TXmlElement root;
    std::vector<TDavEntry> entries;
};

// Any status but 207 becomes a TDavFailure carrying the server's answer, including 401. XML or
// multistatus errors are thrown again as TDavFailure naming the URL.
TAnswer Propfind(TDavClient& dav, const std::string& url, const std::string& depth, const std::string& props)
{
    TAnswer answer;
    answer.response = dav.Propfind(url, depth, kPropHead + props + kPropTail);
    if (answer.response.status != 207)
        throw TDavFailure(ServerAnswer("PROPFIND", answer.response));
    try {
        answer.root = ParseXml(answer.response.body);
        answer.entries = ReadMultistatus(answer.root);
    } catch (const Error& e) {
        throw TDavFailure("PROPFIND " + answer.response.url + ": " + e.what());
    }
    return answer;
}

// The href inside the property of the first entry that has it.
std::string PropHref(const TAnswer& answer, const char* ns, const char* name)
{
    // Skips entries that have no prop, lack the property, or carry a blank href. An empty result
    // tells the caller to fall back to its next step.
    for (const TDavEntry& entry : answer.entries)
        if (entry.prop)
            if (const TXmlElement* p = entry.prop->Child(ns, name))
                if (std::string href = Trim(p->ChildText(DavNamespace, "href")); !href.empty())
                    return ResolveHref(answer.response.url, href);
    return {};
}

// True only when resourcetype holds a CardDAV addressbook element; an entry without prop is never
// a book.
bool IsAddressBook(const TDavEntry& entry)
{
    const TXmlElement* type = entry.prop ? entry.prop->Child(DavNamespace, "resourcetype") : nullptr;
    return type && type->Child(CardDavNamespace, "addressbook");
}

// Looks for DAV:sync-collection under any supported-report/report. The fetch uses this to choose
// between sync-collection and a full ETag listing.
bool HasSyncCollection(const TDavEntry& entry)
{
    const TXmlElement* set = entry.prop ? entry.prop->Child(DavNamespace, "supported-report-set") : nullptr;
    if (!set)
        return false;
    for (const TXmlElement* supported : set->Children(DavNamespace, "supported-report"))
        if (const TXmlElement* report = supported->Child(DavNamespace, "report"))
            if (report->Child(DavNamespace, "sync-collection"))
                return true;
    return false;
}

// Reads entry.prop without a check; callers reach this only after IsAddressBook returned true,
// which requires prop.
TAddressBookInfo BookOf(const TAnswer& answer, const TDavEntry& entry)
{
    TAddressBookInfo book;
    book.url = ResolveHref(answer.response.url, entry.href);
    book.displayName = Trim(entry.prop->ChildText(DavNamespace, "displayname"));
    book.syncCollection = HasSyncCollection(entry);
    return book;
}

// Asked for when listing the home: exactly what IsAddressBook and BookOf read.
const std::string kBookProps = "<d:resourcetype/><d:displayname/><d:supported-report-set/>";

} // namespace

std::vector<TAddressBookInfo> DiscoverAddressBooks(TDavClient& dav, const std::string& url)
{
    const std::string startProps = "<d:current-user-principal/><d:resourcetype/><d:displayname/>"
                                   "<d:supported-report-set/><card:addressbook-home-set/>";
    const TURL u = ParseURL(url);
    TAnswer start;
    bool found = false;
    // Only a path of "/" or no path counts as a bare host; any other path is asked directly.
    if (u.Path == "/" || u.Path.empty()) {
        // A host alone: the server says where its address books begin.
        const TDavResponse probe = dav.Propfind(ResolveHref(url, "/.well-known/carddav"), "0",
                                                kPropHead + startProps + kPropTail);
        // A refused login ends discovery here with the server's answer. Any other non-207 status
        // falls back to asking the given URL.
        if (probe.status == 401)
            throw TDavFailure(ServerAnswer("PROPFIND", probe));
        if (probe.status == 207) {
            // The start answer is read from probe.url, the URL the probe's response reports.
            start = Propfind(dav, probe.url, "0", startProps);
            found = true;
        }
    }
    if (!found)
        start = Propfind(dav, url, "0", startProps);

    // An address that is itself an address book is returned alone, without looking for a home set.
    for (const TDavEntry& entry : start.entries)
        if (IsAddressBook(entry))
            return {BookOf(start, entry)};

    // Fallback order: the home set on the start answer, then on the principal (or on the start URL
    // when no principal is named), and finally the principal itself as the home.
    std::string home = PropHref(start, CardDavNamespace, "addressbook-home-set");
    if (home.empty()) {
        std::string principal = PropHref(start, DavNamespace, "current-user-principal");
        if (principal.empty())
            principal = start.response.url;
        const TAnswer p = Propfind(dav, principal, "0", "<card:addressbook-home-set/>");
        home = PropHref(p, CardDavNamespace, "addressbook-home-set");
        if (home.empty())
            home = principal;
    }
    // Only entries typed as address books are kept; an empty vector means none was found, which is
    // not an error.
    const TAnswer listing = Propfind(dav, home, "1", kBookProps);
    std::vector<TAddressBookInfo> books;
    for (const TDavEntry& entry : listing.entries)
        if (IsAddressBook(entry))
            books.push_back(BookOf(listing, entry));
    return books;
}

} // namespace orlinda
