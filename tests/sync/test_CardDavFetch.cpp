// Reading an address book's changes from Radicale: through sync-collection and, as for a
// server without it, through a listing of ETags; the books found from each form of address.
#include "sync/CardDavFetch.h"

#include "support/Radicale.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace orlinda;
using namespace orlinda::test;

namespace {

std::string Card(const std::string& uid, const std::string& name)
{
    return "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:" + uid + "\r\nFN:" + name + "\r\nEND:VCARD\r\n";
}

std::vector<std::string> Keys(const TBookChanges& changes)
{
    std::vector<std::string> keys;
    for (const TFetchedCard& card : changes.changed)
        keys.push_back(card.hrefKey);
    std::sort(keys.begin(), keys.end());
    return keys;
}

// What the merge would do: each card's UID kept in the state.
void NoteUids(TBookChanges& changes)
{
    for (const TFetchedCard& card : changes.changed)
        changes.state.cards[card.hrefKey].uid = card.data.substr(card.data.find("UID:") + 4, 2);
}

} // namespace

TEST(CardDavFetch, ChangesComeThroughSyncCollectionAndThroughAnEtagListing)
{
    if (!HaveRadicale())
        GTEST_SKIP() << "Radicale (python3-radicale) is not installed";
    Radicale server;
    server.MakeBook("book");
    server.PutCard("book", "a.vcf", Card("u1", "Анна"));
    server.PutCard("book", "b.vcf", Card("u2", "Борис"));
    TDavClient dav("alice", "secret", TDavSecurity::None, "");

    const std::vector<TAddressBookInfo> books = DiscoverAddressBooks(dav, server.Url("/"));
    ASSERT_EQ(books.size(), 1u);
    EXPECT_EQ(books[0].url, server.Url("/alice/book/"));
    EXPECT_EQ(books[0].displayName, "book");
    EXPECT_TRUE(books[0].syncCollection);

    for (bool syncCollection : {true, false}) {
        SCOPED_TRACE(syncCollection ? "sync-collection" : "PROPFIND listing");
        server.PutCard("book", "a.vcf", Card("u1", "Анна"));
        server.PutCard("book", "b.vcf", Card("u2", "Борис"));
        TAddressBookInfo book = books[0];
        book.syncCollection = syncCollection;

        TBookChanges first = FetchBookChanges(dav, book, TCardDavBook{});
        EXPECT_TRUE(first.fullSync);
        EXPECT_EQ(Keys(first), (std::vector<std::string>{"/alice/book/a.vcf", "/alice/book/b.vcf"}));
        EXPECT_EQ(syncCollection, !first.state.syncToken.empty());
        NoteUids(first);

        TBookChanges again = FetchBookChanges(dav, book, first.state);
        EXPECT_TRUE(again.changed.empty());
        EXPECT_TRUE(again.removedUids.empty());
        EXPECT_EQ(again.unchanged, 2);

        server.PutCard("book", "a.vcf", Card("u1", "Анна Сергеевна"));
        server.DeleteCard("book", "b.vcf");
        TBookChanges changed = FetchBookChanges(dav, book, again.state);
        EXPECT_EQ(Keys(changed), std::vector<std::string>{"/alice/book/a.vcf"});
        ASSERT_EQ(changed.changed.size(), 1u);
        EXPECT_NE(changed.changed[0].data.find("FN:Анна Сергеевна"), std::string::npos);
        EXPECT_EQ(changed.removedUids, std::vector<std::string>{"u2"});
        EXPECT_EQ(changed.state.cards.size(), 1u);
        EXPECT_EQ(changed.unchanged, 0);
    }
}
