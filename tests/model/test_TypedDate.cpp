#include "model/TypedDate.h"

#include <gtest/gtest.h>

namespace orlinda {
namespace {

struct Case {
    const char16_t* text;
    bool yearOptional;
    int day, month, year;  // expected when `problem` is empty
    const char16_t* problem;  // a piece of the expected reason, or nullptr
};

std::string Narrow(const std::u16string& s)
{
    std::string out;
    for (char16_t c : s)
        out += c < 128 ? static_cast<char>(c) : '?';
    return out;
}

TEST(TypedDate, ReadsWhatPeopleType)
{
    const Case cases[] = {
        {u"15.03.1990", false, 15, 3, 1990, nullptr},
        {u"15031990", false, 15, 3, 1990, nullptr},
        {u"15.3.90", false, 15, 3, 1990, nullptr},
        {u"15 марта 1990", false, 15, 3, 1990, nullptr},
        {u"15 Марта 1990 г.", false, 15, 3, 1990, nullptr},
        {u"1 мая 2005", false, 1, 5, 2005, nullptr},
        {u"3 май 2005", false, 3, 5, 2005, nullptr},
        {u"7 сент. 1961", false, 7, 9, 1961, nullptr},
        {u"1990-03-15", false, 15, 3, 1990, nullptr},
        {u"15/03/1990", false, 15, 3, 1990, nullptr},
        {u" 05.01.26 ", false, 5, 1, 2026, nullptr},
        {u"05.01.27", false, 5, 1, 1927, nullptr},  // not after this year: a birthday
        {u"150390", false, 15, 3, 1990, nullptr},
        {u"29.02.2024", false, 29, 2, 2024, nullptr},
        // Without a year where the box allows it; 29 February may stand alone.
        {u"15.03", true, 15, 3, 0, nullptr},
        {u"29 февраля", true, 29, 2, 0, nullptr},
        {u"1503", true, 15, 3, 0, nullptr},
        {u"15.03.1990", true, 15, 3, 1990, nullptr},
        // What is not a date says why.
        {u"15.03", false, 0, 0, 0, u"Неполная дата"},
        {u"1503", false, 0, 0, 0, u"Неполная дата"},
        {u"15", true, 0, 0, 0, u"Неполная дата"},
        {u"15.13.1990", false, 0, 0, 0, u"Месяц должен быть от 1 до 12"},
        {u"31.04.1990", false, 0, 0, 0, u"нет 31-го числа"},
        {u"29.02.2023", false, 0, 0, 0, u"В 2023 году нет 29 февраля"},
        {u"15 мартобря 1990", false, 0, 0, 0, u"Не понятен месяц"},
        {u"15.03.1850", false, 0, 0, 0, u"Год должен быть от 1900"},
        {u"15.03.199", false, 0, 0, 0, u"двумя или четырьмя цифрами"},
        {u"марта", true, 0, 0, 0, u"Неполная дата"},
        // Digits of other scripts are the digits they are; the marks between them may be
        // full-width too, and blanks around a mark say nothing.
        {u"١٥.٠٣.١٩٩٠", false, 15, 3, 1990, nullptr},
        {u"۱۵/۰۳/۱۹۹۰", false, 15, 3, 1990, nullptr},
        {u"１５．０３．１９９０", false, 15, 3, 1990, nullptr},
        {u"१५.०३.१९९०", false, 15, 3, 1990, nullptr},
        {u"𝟏𝟓.𝟎𝟑.𝟏𝟗𝟗𝟎", false, 15, 3, 1990, nullptr},
        {u"15. 03. 1990", false, 15, 3, 1990, nullptr},
        {u"15 – 03 – 1990", false, 15, 3, 1990, nullptr},
        {u"15.03.1990.", false, 15, 3, 1990, nullptr},
        {u"15 MAR 1990", false, 0, 0, 0, u"Не понятен месяц «mar»"},
        // Signs, doubled marks and stray characters are refused, never read past.
        {u"-1.01.2000", false, 0, 0, 0, u"без знаков «+» и «-»"},
        {u"+1.01.2000", false, 0, 0, 0, u"без знаков «+» и «-»"},
        {u"15.03.-90", false, 0, 0, 0, u"без знаков «+» и «-»"},
        {u"15.03.+90", false, 0, 0, 0, u"без знаков «+» и «-»"},
        {u"15..03.1990", false, 0, 0, 0, u"Два знака подряд («..»)"},
        {u"15./03.1990", false, 0, 0, 0, u"Два знака подряд («./»)"},
        {u"15.03.1990..", false, 0, 0, 0, u"Два знака подряд («..»)"},
        {u".15.03.1990", false, 0, 0, 0, u"Лишний знак «.» в начале даты"},
        {u"15.03.1990-", false, 0, 0, 0, u"Лишний знак «-» в конце даты"},
        {u".", false, 0, 0, 0, u"Неполная дата"},
        {u"..", true, 0, 0, 0, u"Неполная дата"},
        {u"¹5.03.1990", false, 0, 0, 0, u"В дате не может быть знака «¹»"},
        {u"15.03.1990 ½", false, 0, 0, 0, u"В дате не может быть знака «½»"},
        {u"15:03:1990", false, 0, 0, 0, u"В дате не может быть знака «:»"},
        {u"15.03.1990 🎂", false, 0, 0, 0, u"В дате не может быть знака «🎂»"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Narrow(c.text));
        const TTypedDate d = ParseTypedDate(c.text, 2026, c.yearOptional);
        EXPECT_FALSE(d.empty);
        if (c.problem) {
            EXPECT_NE(d.problem.find(c.problem), std::u16string::npos) << Narrow(d.problem);
            continue;
        }
        EXPECT_TRUE(d.Ok()) << Narrow(d.problem);
        EXPECT_EQ(d.day, c.day);
        EXPECT_EQ(d.month, c.month);
        EXPECT_EQ(d.year, c.year);
    }
}

TEST(TypedDate, BlanksAreNoDateAndADateIsWrittenBackInFull)
{
    EXPECT_TRUE(ParseTypedDate(u"  ", 2026, false).empty);
    EXPECT_TRUE(ParseTypedDate(u"", 2026, false).Ok());
    // A reminder may lie ahead: with ten years ahead allowed, "30" is 2030.
    EXPECT_EQ(ParseTypedDate(u"01.01.30", 2026, false, 10).year, 2030);
    EXPECT_EQ(TypedDateText(5, 3, 1990), u"05.03.1990");
    EXPECT_EQ(TypedDateText(29, 2, 0), u"29.02");
}

} // namespace
} // namespace orlinda
