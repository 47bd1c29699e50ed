// The vCard reader: line folding, quoted-printable, charsets, parameters and escapes as
// exporters write them.
#include "model/VCardReader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace orlinda;

namespace {

std::string ValueOf(const std::string& text, const std::string& name)
{
    auto cards = ReadVCards(text);
    if (cards.empty() || !cards[0].Find(name))
        return "<none>";
    return VCardText(*cards[0].Find(name), cards[0].version);
}

std::string Card(const std::string& version, const std::string& body, const char* eol = "\r\n")
{
    return std::string("BEGIN:VCARD") + eol + "VERSION:" + version + eol + body + eol + "END:VCARD" + eol;
}

} // namespace

TEST(VCardReader, ValuesComeOutAsUtf8WithTheirEncodingsUndone)
{
    struct Case {
        const char* what;
        std::string text;
        std::string name;
        std::string expected;
    } cases[] = {
        {"3.0 folding drops one blank", Card("3.0", "FN:Ольга Смир\r\n нова"), "FN", "Ольга Смирнова"},
        {"2.1 folding keeps the blank", Card("2.1", "FN:Ольга\r\n Смирнова"), "FN", "Ольга Смирнова"},
        {"a tab folds too", Card("4.0", "FN:Оль\r\n\tга"), "FN", "Ольга"},
        {"QP in UTF-8 with a soft line break",
         Card("2.1", "FN;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:=D0=90=D0=BD=\r\n=D0=BD=D0=B0"), "FN", "Анна"},
        {"QP in Windows-1251", Card("2.1", "FN;CHARSET=WINDOWS-1251;ENCODING=QUOTED-PRINTABLE:=C0=ED=ED=E0"), "FN", "Анна"},
        {"bare 2.1 QUOTED-PRINTABLE parameter", Card("2.1", "FN;CHARSET=UTF-8;QUOTED-PRINTABLE:=D0=AF"), "FN", "Я"},
        {"raw Windows-1251 without a charset", Card("2.1", "FN:\xC0\xED\xED\xE0"), "FN", "Анна"},
        {"raw Windows-1251 named in lower case", Card("2.1", "FN;CHARSET=windows-1251:\xDF"), "FN", "Я"},
        {"3.0 escapes", Card("3.0", "NOTE:a\\, b\\; c\\\\ d\\nе"), "NOTE", "a, b; c\\ d\nе"},
        {"2.1 keeps backslashes but \\;", Card("2.1", "NOTE:C:\\dir\\; x"), "NOTE", "C:\\dir; x"},
        {"Google's escaped colon in a URL", Card("3.0", "item1.URL:https\\://vk.com/id1"), "URL", "https://vk.com/id1"},
        {"quoted parameter value with a colon",
         Card("4.0", "EMAIL;LABEL=\"a:b;c\":x@example.org"), "EMAIL", "x@example.org"},
        {"LF line ends", Card("4.0", "FN:Анна", "\n"), "FN", "Анна"},
        {"CR line ends", Card("4.0", "FN:Анна", "\r"), "FN", "Анна"},
        {"byte order mark", "\xEF\xBB\xBF" + Card("3.0", "FN:Анна"), "FN", "Анна"},
        {"lower-case names", "begin:vcard\r\nversion:3.0\r\nfn:Анна\r\nend:vcard\r\n", "FN", "Анна"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ValueOf(c.text, c.name), c.expected) << c.what;
}

TEST(VCardReader, ParametersGroupsAndStructuredValues)
{
    auto cards = ReadVCards(Card("2.1", "item2.EMAIL;PREF;INTERNET;TYPE=work,HOME:a@b.c\r\n"
                                        "N:Иванова;Мария;;;\r\n"
                                        "N2:a\\;b;c"));
    ASSERT_EQ(cards.size(), 1u);
    const TVCard& card = cards[0];
    EXPECT_EQ(card.version, "2.1");
    const TVCardProperty* email = card.Find("EMAIL");
    ASSERT_NE(email, nullptr);
    EXPECT_EQ(email->group, "item2");
    EXPECT_TRUE(email->HasType("pref"));
    EXPECT_TRUE(email->HasType("INTERNET"));
    EXPECT_TRUE(email->HasType("home"));
    EXPECT_EQ(email->Param("TYPE").size(), 4u);
    auto n = VCardComponents(*card.Find("N"), card.version);
    ASSERT_EQ(n.size(), 5u);
    EXPECT_EQ(n[0], "Иванова");
    EXPECT_EQ(n[1], "Мария");
    auto escaped = VCardComponents(*card.Find("N2"), card.version);
    ASSERT_EQ(escaped.size(), 2u);
    EXPECT_EQ(escaped[0], "a;b");
}

TEST(VCardReader, CardsNestingAndDamage)
{
    const std::string text = "junk before\r\n" + Card("3.0", "FN:Первый\r\nAGENT:BEGIN:VCARD") +
                             "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Второй\r\n"
                             "AGENT;VALUE=vcard:x\r\nBEGIN:VCARD\r\nFN:Вложенный\r\nEND:VCARD\r\n"
                             "line without colon\r\n:empty name\r\nEND:VCARD\r\n" +
                             "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:Обрезанный";
    auto cards = ReadVCards(text);
    ASSERT_EQ(cards.size(), 3u);
    EXPECT_EQ(VCardText(*cards[0].Find("FN"), cards[0].version), "Первый");
    EXPECT_EQ(VCardText(*cards[1].Find("FN"), cards[1].version), "Второй");
    EXPECT_EQ(cards[1].FindAll("FN").size(), 1u) << "the nested card's name stays out";
    EXPECT_EQ(VCardText(*cards[2].Find("FN"), cards[2].version), "Обрезанный");
    EXPECT_TRUE(ReadVCards("").empty());
    EXPECT_TRUE(ReadVCards("FN:no card\r\n").empty());
}
