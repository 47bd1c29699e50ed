// The sex a Russian or Ukrainian name tells: a listed given name first, then the
// patronymic, then the surname; parts that disagree tell nothing.
#include "model/SexGuess.h"

#include "core/Unicode.h"

#include <gtest/gtest.h>

#include <string>

using namespace orlinda;

TEST(SexGuess, NamesTellTheSexOnlyWhenTheirPartsAgree)
{
    struct Case {
        const char16_t* surname;
        const char16_t* given;
        const char16_t* patronymic;
        const char16_t* full;
        char sex;
    };
    const Case cases[] = {
        {u"", u"", u"", u"Анна Петрова", 'f'},
        {u"", u"", u"", u"АННА ПЕТРОВА", 'f'},
        {u"", u"", u"", u"Алёна", 'f'},
        {u"", u"", u"", u"Ганна Іванівна Ковальська", 'f'},
        {u"", u"", u"", u"Іван Петрович", 'm'},
        {u"", u"", u"", u"Кузнецов Саша Ильич", 'm'},
        {u"", u"", u"", u"Саша Мицкевич", 0},       // -вич is a surname here: both wear it
        {u"", u"", u"", u"Саша Ткаченко", 0},
        {u"", u"", u"", u"Саша Петрова-Водкина", 'f'},
        {u"", u"", u"", u"Анна Иванов", 'f'},       // the given name goes first
        {u"", u"", u"", u"Саша Иванова Петров", 0},  // surnames that disagree
        {u"", u"", u"", u"", 0},
        {u"Шостакович", u"Анна", u"", u"", 'f'},
        {u"Шостакович", u"Саша", u"Дмитриевна", u"", 'f'},
        {u"Горький", u"Саша", u"", u"", 'm'},
        {u"Ковальська", u"Саша", u"", u"Саша Ковальська", 'f'},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Utf16ToUtf8(std::u16string(c.full) + u"|" + c.surname + u"|" + c.given));
        EXPECT_EQ(GuessSexFromName(c.surname, c.given, c.patronymic, c.full).sex, c.sex);
    }
}

TEST(SexGuess, WhatTellsIsSaid)
{
    EXPECT_EQ(GuessSexFromName(u"", u"", u"", u"Анна Петрова").clue, TSexClue::GivenName);
    EXPECT_EQ(GuessSexFromName(u"Петрова", u"Саша", u"", u"").clue, TSexClue::Surname);
    EXPECT_EQ(GuessSexFromName(u"", u"Саша", u"Іванівна", u"").clue, TSexClue::Patronymic);
    EXPECT_EQ(GuessSexFromName(u"", u"", u"", u"Kate").clue, TSexClue::None);
    EXPECT_EQ(NameWordKey(u"ЁЛКИНА Їжак Ґанок Єва"), u"елкина їжак ґанок єва");
}
