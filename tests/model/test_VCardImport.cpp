// Bringing people in from vCard files: the mapping of the exporters' shapes, duplicates by
// name key, skipped cards, spouses, and the one-step add with one write of users.dat.
#include "model/BirthYear.h"
#include "model/VCardImport.h"

#include "ProjectFixture.h"
#include "core/Unicode.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

using namespace orlinda;
using namespace orlinda::test;

namespace {

std::vector<TVCardSource> Corpus()
{
    std::vector<TVCardSource> sources;
    for (const char* name : {"android_21_utf8_qp.vcf", "phone_21_cp1251.vcf", "google_30.vcf", "thunderbird_40.vcf"}) {
        TVCardSource s = ReadVCardSource(FixturePath(std::string("vcard/") + name));
        s.file = name;
        sources.push_back(std::move(s));
    }
    return sources;
}

const TIdentity* Named(const TVCardImportPlan& plan, const std::u16string& name)
{
    for (const auto& p : plan.people)
        if (p && p->FDisplayName == name)
            return p.get();
    return nullptr;
}

TVCardSource Text(const std::string& bytes)
{
    TVCardSource s;
    s.file = "inline.vcf";
    s.bytes = bytes;
    return s;
}

} // namespace

TEST(VCardImport, TheExportersCorpusMapsToPeople)
{
    TIdentityList existing;
    TVCardImportPlan plan = PlanVCardImport(Corpus(), existing);
    ASSERT_TRUE(plan.failedFiles.empty());
    ASSERT_EQ(plan.people.size(), 8u);
    ASSERT_EQ(plan.added.size(), 8u);

    struct Expect {
        std::u16string name;
        TDateTime birthday;
        bool yearUnknown;
        std::string sex, email, vk;
    } expected[] = {
        // No sex on the card: the given name tells it.
        {u"Мария Иванова", EncodeDate(1985, 3, 14), false, "Female", "maria@example.ru", ""},
        {u"Константин Константинович Константинопольский", EncodeDate(1904, 5, 21), true, "", "", ""},
        {u"Сергей Петров", EncodeDate(1970, 1, 1), false, "", "", ""},
        {u"Анна Сидорова", EncodeDate(1904, 2, 29), true, "Female", "", ""},
        {u"Ольга Смирнова-Кузнецова, к.т.н.", EncodeDate(1990, 7, 1), false, "Female", "olga.work@example.com",
         "https://vk.com/olga_smirnova"},
        {u"Дмитрий Смирнов", EncodeDate(1988, 11, 30), false, "", "", ""},
        {u"Алексей Кузнецов", EncodeDate(1975, 4, 12), false, "", "kuznetsov@example.org", "https://m.vk.com/id12345"},
        {u"Елена Кузнецова", EncodeDate(1904, 11, 5), true, "Female", "elena@example.org", ""},
    };
    for (const Expect& e : expected) {
        const TIdentity* p = Named(plan, e.name);
        ASSERT_NE(p, nullptr) << Utf16ToUtf8(e.name);
        EXPECT_EQ(p->FBirthday, e.birthday) << Utf16ToUtf8(e.name);
        EXPECT_EQ(IsBirthYearUnknown(*p), e.yearUnknown) << Utf16ToUtf8(e.name);
        EXPECT_EQ(p->FSex, e.sex) << Utf16ToUtf8(e.name);
        EXPECT_EQ(p->FEmail, e.email) << Utf16ToUtf8(e.name);
        EXPECT_EQ(p->URLVkontakte(), e.vk) << Utf16ToUtf8(e.name);
        EXPECT_EQ(p->CongratType(), e.vk.empty() ? 0 : 1) << Utf16ToUtf8(e.name);
        EXPECT_FALSE(p->FName.empty());
    }

    // Spouses: by name (X-SPOUSE) and by the other card's UID (RELATED;TYPE=spouse).
    const TIdentity* olga = Named(plan, u"Ольга Смирнова-Кузнецова, к.т.н.");
    const TIdentity* dmitry = Named(plan, u"Дмитрий Смирнов");
    EXPECT_EQ(dmitry->FSpouse, olga->FName);
    EXPECT_EQ(olga->FSpouse, dmitry->FName);
    EXPECT_EQ(dmitry->FMarriageDate, EncodeDate(2012, 8, 18));
    EXPECT_EQ(dmitry->FMarriageCongrat, 1);
    const TIdentity* alexey = Named(plan, u"Алексей Кузнецов");
    const TIdentity* elena = Named(plan, u"Елена Кузнецова");
    EXPECT_EQ(alexey->FSpouse, elena->FName);
    EXPECT_EQ(elena->FSpouse, alexey->FName);

    // The same name with a trailing blank came earlier: present; the card without a name: skipped.
    ASSERT_EQ(plan.present.size(), 1u);
    EXPECT_EQ(plan.present[0].name, u"Мария Иванова");
    EXPECT_EQ(plan.present[0].reason, VCardImportReason::EarlierInImport);
    EXPECT_EQ(plan.present[0].file, "phone_21_cp1251.vcf");
    EXPECT_EQ(plan.present[0].card, 3);
    ASSERT_EQ(plan.skipped.size(), 1u);
    EXPECT_EQ(plan.skipped[0].reason, VCardImportReason::NoName);
    EXPECT_EQ(plan.skipped[0].card, 3);

    std::set<std::string> keys;
    for (const auto& p : plan.people)
        keys.insert(p->FName);
    EXPECT_EQ(keys.size(), plan.people.size()) << "every person gets a key of its own";
}

TEST(VCardImport, NameKeysOfPeopleAlreadyThere)
{
    TIdentityList existing;
    existing.Add(Person("K1", u"  Анна Сидорова"));
    existing.Add(Person("K2", u"Сергей Петров"));
    auto text = Text("BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Анна Сидорова\r\nBDAY:1999-01-01\r\nEND:VCARD\r\n"
                     "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:сергей петров\r\nEND:VCARD\r\n"
                     "BEGIN:VCARD\r\nVERSION:3.0\r\nFN: \r\nN:;;;;\r\nEND:VCARD\r\n"
                     "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Петрова;Вера;Ивановна;;\r\nEND:VCARD\r\n");
    TVCardImportPlan plan = PlanVCardImport({text}, existing);
    ASSERT_EQ(plan.present.size(), 1u);
    EXPECT_EQ(plan.present[0].reason, VCardImportReason::InList);
    ASSERT_EQ(plan.people.size(), 2u) << "a name differing only in letter case is another person";
    EXPECT_EQ(plan.people[0]->FDisplayName, u"сергей петров");
    EXPECT_EQ(plan.people[1]->FDisplayName, u"Вера Ивановна Петрова") << "N read when there is no FN";
    EXPECT_EQ(plan.skipped.size(), 1u);
    EXPECT_EQ(existing.FindByName("K1")->FBirthday, 0) << "a person already there is not changed";
}

TEST(VCardImport, FilesWithoutCardsAndUnreadableFiles)
{
    TempDir dir;
    WriteFile(dir.File("empty.vcf"), "not a vcard\r\n");
    TIdentityList existing;
    TVCardImportPlan plan = PlanVCardImport(
        {ReadVCardSource(dir.File("empty.vcf")), ReadVCardSource(dir.File("missing.vcf")), ReadVCardSource(dir.Path())},
        existing);
    ASSERT_EQ(plan.failedFiles.size(), 3u);
    EXPECT_EQ(plan.failedFiles[0].error, VCardImportReason::NoCards);
    EXPECT_EQ(plan.failedFiles[1].error, "no such file");
    EXPECT_EQ(plan.failedFiles[2].error, "not a file");
    EXPECT_TRUE(plan.people.empty());
}

TEST(VCardImport, DatesOfTheExporters)
{
    struct Case {
        const char* text;
        bool ok;
        int year, month, day;
        bool yearKnown;
    } cases[] = {
        {"1985-03-14", true, 1985, 3, 14, true},
        {"19850314", true, 1985, 3, 14, true},
        {"1985-03-14T00:00:00Z", true, 1985, 3, 14, true},
        {"--0314", true, 1904, 3, 14, false},
        {"--03-14", true, 1904, 3, 14, false},
        {"--0229", true, 1904, 2, 29, false},
        {"1604-03-14", true, 1904, 3, 14, false},
        {"0000-03-14", true, 1904, 3, 14, false},
        {"14.03.1985", true, 1985, 3, 14, true},
        {"1985-02-29", false, 0, 0, 0, true},
        {"--1332", false, 0, 0, 0, true},
        {"1985-03", false, 0, 0, 0, true},
        {"circa 1985", false, 0, 0, 0, true},
        {"", false, 0, 0, 0, true},
    };
    for (const Case& c : cases) {
        TVCardDate d;
        ASSERT_EQ(ParseVCardDate(c.text, d), c.ok) << c.text;
        if (!c.ok)
            continue;
        EXPECT_EQ(d.yearKnown, c.yearKnown) << c.text;
        EXPECT_EQ(d.yearKnown ? d.year : BirthYear::StoredYear, c.year) << c.text;
        EXPECT_EQ(d.month, c.month) << c.text;
        EXPECT_EQ(d.day, c.day) << c.text;
    }
}

TEST(VCardImport, WhatCannotBeTakenOverIsNoted)
{
    TIdentityList existing;
    auto text = Text("BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Ирина\r\nBDAY:весной\r\nX-SPOUSE:Никто\r\n"
                     "EMAIL:ирина@пример.рф\r\nEND:VCARD\r\n"
                     "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Олег\r\nBDAY;X-APPLE-OMIT-YEAR=1604:1604-12-01\r\n"
                     "item3.X-ABDATE:2001-09-09\r\nitem3.X-ABLabel:_$!<Anniversary>!$_\r\nEND:VCARD\r\n");
    TVCardImportPlan plan = PlanVCardImport({text}, existing);
    ASSERT_EQ(plan.people.size(), 2u);
    EXPECT_EQ(plan.people[0]->FBirthday, 0);
    EXPECT_EQ(plan.people[0]->FEmail, Utf8ToCp1251("ирина@пример.рф")) << "Cyrillic addresses fit Windows-1251";
    ASSERT_EQ(plan.added[0].notes.size(), 2u);
    EXPECT_EQ(plan.added[0].notes[0], "birthday is not a date: весной");
    EXPECT_EQ(plan.added[0].notes[1], "spouse not found: Никто");
    EXPECT_TRUE(IsBirthYearUnknown(*plan.people[1]));
    EXPECT_EQ(plan.people[1]->FMarriageDate, EncodeDate(2001, 9, 9));
    EXPECT_EQ(plan.people[1]->FMarriageCongrat, 1);
}

TEST(VCardImport, QuotedPrintableInEverySpellingAndCharsetsOfIconv)
{
    struct Case {
        const char* what;
        std::string card;
        std::u16string name;
    } cases[] = {
        {"a soft break the exporter also folded",
         "BEGIN:VCARD\r\nVERSION:2.1\r\nFN;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:=D0=98=D0=B2=D0=B0=D0=BD=20=\r\n"
         " =D0=9F=D0=B5=D1=82=D1=80=D0=BE=D0=B2\r\nEND:VCARD\r\n",
         u"Иван Петров"},
        {"ENCODING=QP with a soft break",
         "BEGIN:VCARD\r\nVERSION:2.1\r\nFN;CHARSET=UTF-8;ENCODING=QP:=D0=90=D0=BD=\r\n=D0=BD=D0=B0\r\nEND:VCARD\r\n",
         u"Анна"},
        {"a bare quoted-printable in lower case",
         "BEGIN:VCARD\r\nVERSION:2.1\r\nFN;quoted-printable;CHARSET=UTF-8:=D0=9E=D0=BB=D1=8F\r\nEND:VCARD\r\n", u"Оля"},
        {"KOI8-R", "BEGIN:VCARD\r\nVERSION:2.1\r\nFN;CHARSET=KOI8-R:\xe5\xd2\xcd\xcf\xcc\xcf\xd7\r\nEND:VCARD\r\n",
         u"Ермолов"},
    };
    for (const Case& c : cases) {
        TIdentityList existing;
        TVCardImportPlan plan = PlanVCardImport({Text(c.card)}, existing);
        ASSERT_EQ(plan.people.size(), 1u) << c.what;
        EXPECT_EQ(plan.people[0]->FDisplayName, c.name) << c.what;
    }
    // A charset nobody knows: the card comes in and says so.
    TIdentityList existing;
    TVCardImportPlan plan = PlanVCardImport(
        {Text("BEGIN:VCARD\r\nVERSION:2.1\r\nFN;CHARSET=X-UNHEARD-OF:\xe5\xd2\r\nEND:VCARD\r\n")}, existing);
    ASSERT_EQ(plan.added.size(), 1u);
    ASSERT_FALSE(plan.added[0].notes.empty());
    EXPECT_NE(plan.added[0].notes[0].find("X-UNHEARD-OF could not be read"), std::string::npos);
}

TEST(VCardImport, BrokenCardsAndBadValuesAreReportedNotSwallowed)
{
    // A card without END:VCARD does not take the five after it with it.
    std::string text = "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Без конца\r\n";
    for (int i = 1; i <= 5; ++i)
        text += "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Человек " + std::to_string(i) + "\r\nEND:VCARD\r\n";
    // A NUL in a name, a line break in an address, a birthday still to come.
    text += "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Ну" + std::string(1, '\0') + "ль\r\nEND:VCARD\r\n";
    text += "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Почта\r\nEMAIL:a@b.ru\\nRCPT TO:<c@d.ru>\r\n"
            "BDAY:9999-12-31\r\nEND:VCARD\r\n";
    TIdentityList existing;
    TVCardImportPlan plan = PlanVCardImport({Text(text)}, existing);
    ASSERT_EQ(plan.added.size(), 7u);
    EXPECT_EQ(plan.added[0].name, u"Без конца");
    EXPECT_NE(plan.added[0].notes.at(0).find("no END:VCARD"), std::string::npos);
    EXPECT_EQ(plan.added[5].name, u"Человек 5");
    ASSERT_EQ(plan.skipped.size(), 1u);
    EXPECT_EQ(plan.skipped[0].reason, VCardImportReason::NulInName);
    const TIdentity& mail = *plan.people[6];
    EXPECT_EQ(mail.FEmail, "");
    EXPECT_EQ(mail.FBirthday, 0);
    EXPECT_EQ(plan.added[6].notes.size(), 2u);
}

TEST(VCardImport, TwoNamesWithOneChecksumAreTwoPeople)
{
    // These two names share their CRC-32.
    const std::u16string first = u"Иван Тестов 29685295", second = u"Иван Тестов 32060020";
    ASSERT_EQ(IdentityCRC(first), IdentityCRC(second));
    TIdentityList existing;
    auto p = std::make_unique<TIdentity>();
    p->FName = "K1";
    p->FDisplayName = first;
    existing.Add(std::move(p));
    TVCardImportPlan plan = PlanVCardImport(
        {Text("BEGIN:VCARD\r\nVERSION:3.0\r\nFN:" + Utf16ToUtf8(second) + "\r\nEND:VCARD\r\n")}, existing);
    ASSERT_EQ(plan.added.size(), 1u);
    EXPECT_TRUE(plan.present.empty());
}

class VCardImportApply : public ProjectTest {};

TEST_F(VCardImportApply, PeopleAreAddedInOneStepAndUsersDatIsWrittenOnce)
{
    P().Identities().Add(Person("K1", u"Ольга Смирнова-Кузнецова, к.т.н.", At(1990, 7, 1)));
    P().Identities().Add(Person("K2", u"Пётр", At(1960, 1, 1)));
    const std::string usersFile = P().Files().UsersFile;
    const std::string before = ReadFile(usersFile);
    ASSERT_FALSE(before.empty());

    // While the people are added, users.dat stays as it was.
    int added = 0;
    bool fileChangedMidway = false;
    P().Identities().Subscribe(&added, [&](void*, TNamedObject*, TNamedObjectEvent e) {
        if (e == TNamedObjectEvent::Added) {
            ++added;
            fileChangedMidway |= ReadFile(usersFile) != before;
        }
        return TSubscriberResult::Continue;
    });

    TVCardImportPlan plan = PlanVCardImport(Corpus(), P().Identities());
    EXPECT_EQ(plan.present.size(), 2u);  // Ольга is there already, Мария twice
    ASSERT_EQ(plan.people.size(), 7u);
    ASSERT_TRUE(ApplyVCardImport(plan, P()));
    EXPECT_EQ(added, 7);
    EXPECT_FALSE(fileChangedMidway);
    EXPECT_EQ(P().Identities().Count(), 9);

    // Дмитрий's spouse is Ольга, who was there already without one: both are linked.
    TIdentity* olga = P().Identities().FindByName("K1");
    const TIdentity* dmitry = nullptr;
    for (int i = 0; i < P().Identities().Count(); ++i)
        if (P().Identities().Get(i)->FDisplayName == u"Дмитрий Смирнов")
            dmitry = P().Identities().Get(i);
    ASSERT_NE(dmitry, nullptr);
    EXPECT_EQ(dmitry->FSpouse, "K1");
    EXPECT_EQ(olga->FSpouse, dmitry->FName);
    EXPECT_NE(dmitry->FID, 0);

    // The file holds every person, as read back.
    TIdentityList reread;
    reread.LoadFromFile(usersFile);
    EXPECT_EQ(reread.Count(), 9);
    EXPECT_EQ(reread.FindByName("K1")->FSpouse, dmitry->FName);

    // Importing again finds everybody there.
    TVCardImportPlan again = PlanVCardImport(Corpus(), P().Identities());
    EXPECT_TRUE(again.people.empty());
    EXPECT_EQ(again.present.size(), 9u);
}

TEST(BirthYear, AgeAndListTextWithAndWithoutTheYear)
{
    TIdentity known, unknown, none;
    known.FBirthday = EncodeDate(1985, 3, 14);
    unknown.FBirthday = EncodeDate(BirthYear::StoredYear, 2, 29);
    SetBirthYearUnknown(unknown, true);
    none.SetOption(BirthYear::UnknownKey, "TRUE");

    EXPECT_EQ(AgeOn(known, EncodeDate(2026, 3, 14)), 41);
    EXPECT_EQ(AgeOn(known, EncodeDate(2026, 3, 12)), 40);
    EXPECT_EQ(AgeOn(unknown, EncodeDate(2026, 2, 28)), 0);
    EXPECT_EQ(AgeOn(none, EncodeDate(2026, 2, 28)), 0);
    EXPECT_EQ(BirthdayText(known), "14.03.1985");
    EXPECT_EQ(BirthdayText(unknown), "29.02");
    EXPECT_EQ(BirthdayText(none), "");
    EXPECT_FALSE(IsBirthYearUnknown(none)) << "no birthday, no year to be unknown";

    SetBirthYearUnknown(unknown, false);
    EXPECT_EQ(unknown.FOptions.view().find("BirthYearUnknown"), std::string::npos);
    EXPECT_EQ(BirthdayText(unknown), "29.02.1904");
}

// A large import tells how far it has come and stops when told to, adding nobody.
TEST(VCardImport, ProgressIsToldAndAStopLeavesNothingToAdd)
{
    std::vector<TVCardSource> sources(2);
    for (size_t f = 0; f < sources.size(); ++f) {
        sources[f].file = "book" + std::to_string(f) + ".vcf";
        for (int i = 0; i < 2000; ++i)
            sources[f].bytes += "BEGIN:VCARD\r\nFN:Человек " + std::to_string(f) + "-" + std::to_string(i) +
                                "\r\nEND:VCARD\r\n";
    }
    TIdentityList existing;
    std::vector<double> seen;
    TVCardImportPlan whole = PlanVCardImport(sources, existing, [&seen](double done) {
        seen.push_back(done);
        return true;
    });
    EXPECT_FALSE(whole.cancelled);
    EXPECT_EQ(whole.people.size(), 4000u);
    ASSERT_GE(seen.size(), 4u);
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    EXPECT_DOUBLE_EQ(seen.back(), 1.0);

    int calls = 0;
    TVCardImportPlan stopped = PlanVCardImport(sources, existing, [&calls](double done) {
        ++calls;
        return done < 0.5;  // the user presses "Отмена" halfway
    });
    EXPECT_TRUE(stopped.cancelled);
    EXPECT_TRUE(stopped.people.empty());
    EXPECT_TRUE(stopped.added.empty());
    EXPECT_GE(calls, 2);
}

TEST(VCardImport, ThePhonesCardsGetTheSexTheCardOrTheNameTells)
{
    // A phone's export (vCard 2.1, quoted-printable UTF-8) with no sex but on two cards.
    TIdentityList existing;
    TVCardSource source = ReadVCardSource(FixturePath("vcard/phone_21_utf8_qp_sexes.vcf"));
    TVCardImportPlan plan = PlanVCardImport({source}, existing);
    ASSERT_TRUE(plan.failedFiles.empty());
    struct Expect {
        std::u16string name;
        char sex;
        TSexClue clue;
    };
    const Expect expected[] = {
        {u"Анна Петрова", 'f', TSexClue::GivenName},
        {u"Иван Сергеевич Кузнецов", 'm', TSexClue::GivenName},
        {u"Саша Иванова", 'f', TSexClue::Surname},
        {u"Саша Иванов", 'm', TSexClue::Surname},
        {u"Женя Викторовна Морозова", 'f', TSexClue::Patronymic},
        {u"Саша Олександрович Шевченко", 'm', TSexClue::Patronymic},
        {u"Олена Коваленко", 'f', TSexClue::GivenName},
        {u"Валя Бондаренко", 0, TSexClue::None},
        {u"Саша Ким", 'f', TSexClue::Card},
        {u"Женя Ли", 'm', TSexClue::Card},
        {u"Мама", 'f', TSexClue::GivenName},
        {u"Папа", 'm', TSexClue::GivenName},
        {u"Иван и Мария Соколовы", 0, TSexClue::None},
        {u"Сантехник Василий", 'm', TSexClue::GivenName},
        {u"Петрова Ольга Сергеевна", 'f', TSexClue::GivenName},
        {u"Валентина Терешкова", 'f', TSexClue::GivenName},
        {u"Kate Smith", 0, TSexClue::None},
        {u"Татьяна Толстая", 'f', TSexClue::GivenName},
        {u"Максим Горький", 'm', TSexClue::GivenName},
        {u"Доктор Островская", 'f', TSexClue::Surname},
        {u"Алекс", 0, TSexClue::Card},  // GENDER:O: the card says neither
    };
    ASSERT_EQ(plan.added.size(), std::size(expected));
    for (size_t i = 0; i < plan.added.size(); ++i) {
        const Expect& e = expected[i];
        SCOPED_TRACE(Utf16ToUtf8(e.name));
        EXPECT_EQ(plan.added[i].name, e.name);
        EXPECT_EQ(plan.added[i].sex, e.sex);
        EXPECT_EQ(plan.added[i].sexClue, e.clue);
        const TIdentity& p = *plan.people[i];
        EXPECT_EQ(p.IsFemale(), e.sex == 'f');
        EXPECT_EQ(p.IsSexUnknown(), e.sex == 0);
    }

    // The user's word in the summary changes the person and says so.
    ASSERT_TRUE(ChangePlannedSex(plan, 7, 'f'));
    EXPECT_TRUE(plan.people[7]->IsFemale());
    EXPECT_FALSE(plan.people[7]->IsSexUnknown());
    EXPECT_EQ(plan.added[7].sexClue, TSexClue::Chosen);
    ASSERT_TRUE(ChangePlannedSex(plan, 0, 0));
    EXPECT_FALSE(plan.people[0]->IsFemale());
    EXPECT_TRUE(plan.people[0]->IsSexUnknown());
    ASSERT_TRUE(ChangePlannedSex(plan, 0, 'm'));
    EXPECT_FALSE(plan.people[0]->IsSexUnknown());
    EXPECT_EQ(plan.people[0]->FOptions.str(), "");
    EXPECT_FALSE(ChangePlannedSex(plan, plan.added.size(), 'f'));
}
