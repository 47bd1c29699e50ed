// Merging fetched cards into the people: linking by UID, what a card changes and what it
// leaves, removed cards, cards moved between books.
#include "sync/ContactsMerge.h"

#include "core/DateTime.h"
#include "model/BirthYear.h"

#include <gtest/gtest.h>

using namespace orlinda;

namespace {

std::string Card(const std::string& uid, const std::string& lines)
{
    return "BEGIN:VCARD\r\nVERSION:4.0\r\n" + (uid.empty() ? std::string() : "UID:" + uid + "\r\n") + lines + "END:VCARD\r\n";
}

TBookChanges Book(const std::string& url, std::vector<std::pair<std::string, std::string>> cards,
                  std::vector<std::string> removedUids = {})
{
    TBookChanges book;
    book.bookUrl = url;
    for (auto& [href, data] : cards) {
        book.changed.push_back(TFetchedCard{href, href, "\"1\"", data});
        book.state.cards[href] = TCardDavCard{href, "\"1\"", ""};
    }
    book.removedUids = std::move(removedUids);
    return book;
}

TIdentity& Person(TIdentityList& people, const std::string& key, const std::u16string& name, const std::string& uid)
{
    auto p = std::make_unique<TIdentity>();
    p->FName = key;
    p->FDisplayName = name;
    if (!uid.empty())
        p->SetOption(IdentityOptions::CardUid, uid);
    TIdentity* raw = p.get();
    people.Add(std::move(p));
    return *raw;
}

} // namespace

TEST(ContactsMerge, ACardUpdatesWhatItCarriesAndKeepsTheRest)
{
    TIdentityList people;
    TIdentity& anna = Person(people, "K1", u"Анна", "u1");
    anna.FBirthday = EncodeDate(1990, 5, 6);
    anna.FEmail = "anna@old.example";
    anna.FSex = SexFemale;
    anna.FHolidays = "7=+\r\n";
    anna.SetIntOption(IdentityOptions::Style, 1);
    anna.SetOption(IdentityOptions::CardRemoved, "1");

    // Name and e-mail change; no birthday and no sex on the card: both stay.
    std::vector<TBookChanges> books{Book("http://h/b/", {{"/b/a.vcf", Card("u1", "FN:Анна Петровна\r\nEMAIL:anna@new.example\r\n")}})};
    TContactsPlan plan = PlanContactsMerge(books, people);
    EXPECT_EQ(plan.counts.updated, 1);
    EXPECT_EQ(plan.counts.added, 0);
    ASSERT_EQ(plan.updates.size(), 1u);
    EXPECT_EQ(plan.updates[0].first, &anna);
    EXPECT_EQ(anna.FEmail, "anna@old.example");  // nothing changed before the plan is applied
    const TIdentity& after = *plan.updates[0].second;
    EXPECT_EQ(after.FDisplayName, u"Анна Петровна");
    EXPECT_EQ(after.FEmail, "anna@new.example");
    EXPECT_EQ(after.FBirthday, EncodeDate(1990, 5, 6));
    EXPECT_EQ(after.FSex, SexFemale);
    EXPECT_EQ(after.FHolidays, "7=+\r\n");
    EXPECT_EQ(after.IntOption(IdentityOptions::Style), 1);
    EXPECT_EQ(after.Option(IdentityOptions::CardRemoved), "");  // the card is back
    EXPECT_EQ(books[0].state.cards["/b/a.vcf"].uid, "u1");

    // A card that names a sex changes it; the same card again changes nothing.
    anna.Assign(&after);
    books = {Book("http://h/b/", {{"/b/a.vcf", Card("u1", "FN:Анна Петровна\r\nEMAIL:anna@new.example\r\nGENDER:M\r\n")}})};
    plan = PlanContactsMerge(books, people);
    ASSERT_EQ(plan.updates.size(), 1u);
    EXPECT_EQ(plan.updates[0].second->FSex, "");
    books = {Book("http://h/b/", {{"/b/a.vcf", Card("u1", "FN:Анна Петровна\r\nEMAIL:anna@new.example\r\n")}})};
    plan = PlanContactsMerge(books, people);
    EXPECT_TRUE(plan.updates.empty());
    EXPECT_EQ(plan.counts.unchanged, 1);
}

TEST(ContactsMerge, NewCardsRemovedCardsAndCardsThatMoved)
{
    TIdentityList people;
    Person(people, "K1", u"Борис", "gone");
    Person(people, "K2", u"Вера", "moved");
    Person(people, "K3", u"Глеб", "");

    std::vector<TBookChanges> books{
        Book("http://h/one/", {{"/one/new.vcf", Card("fresh", "FN:Дарья\r\nBDAY:--0229\r\n")},
                               {"/one/noname.vcf", Card("x", "EMAIL:x@example.org\r\n")},
                               {"/one/nouid.vcf", Card("", "FN:Глеб\r\n")}},
             {"gone", "moved"}),
        Book("http://h/two/", {{"/two/vera.vcf", Card("moved", "FN:Вера\r\n")}}),
    };
    TContactsPlan plan = PlanContactsMerge(books, people);
    // Дарья is new; Глеб (no UID on the card) is linked by name; Борис is marked; Вера
    // lives on in the other book; the card without a name is left out with a note.
    EXPECT_EQ(plan.counts.added, 1);
    ASSERT_EQ(plan.added.size(), 1u);
    EXPECT_EQ(plan.added[0]->FDisplayName, u"Дарья");
    EXPECT_TRUE(IsBirthYearUnknown(*plan.added[0]));
    EXPECT_EQ(plan.added[0]->Option(IdentityOptions::CardUid), "fresh");
    EXPECT_EQ(plan.counts.removed, 1);
    EXPECT_EQ(plan.counts.updated, 1);
    for (const auto& [person, updated] : plan.updates) {
        if (person->FName == "K1")
            EXPECT_EQ(updated->Option(IdentityOptions::CardRemoved), "1");
        else {
            EXPECT_EQ(person->FName, "K3");
            EXPECT_EQ(updated->Option(IdentityOptions::CardUid).rfind("href:", 0), 0u);
        }
    }
    ASSERT_EQ(plan.notes.size(), 1u);
    EXPECT_NE(plan.notes[0].find("/one/noname.vcf"), std::string::npos);
    EXPECT_NE(plan.added[0]->FName, "K1");
}
