#include "model/TypedDate.h"

#include "core/DateTime.h"
#include "core/TextUtils.h"

#include <array>
#include <vector>

namespace orlinda {
namespace {

constexpr int kFirstYear = 1900;
constexpr int kLastYear = 2100;

// Month names as they are written after a day and as they stand alone; a word is the month
// it begins (at least three letters: "сент", "дек").
struct MonthName {
    std::u16string_view genitive, nominative;
};
constexpr std::array<MonthName, 12> kMonths{{
    {u"января", u"январь"}, {u"февраля", u"февраль"}, {u"марта", u"март"}, {u"апреля", u"апрель"},
    {u"мая", u"май"}, {u"июня", u"июнь"}, {u"июля", u"июль"}, {u"августа", u"август"},
    {u"сентября", u"сентябрь"}, {u"октября", u"октябрь"}, {u"ноября", u"ноябрь"}, {u"декабря", u"декабрь"},
}};

// The first code point of every run of ten decimal digits (zero to nine) in Unicode 14:
// Arabic-Indic, Devanagari, full-width and the rest are read as the digits they are.
constexpr char32_t kDigitZeros[] = {
    0x30,    0x660,   0x6F0,   0x7C0,   0x966,   0x9E6,   0xA66,   0xAE6,   0xB66,   0xBE6,
    0xC66,   0xCE6,   0xD66,   0xDE6,   0xE50,   0xED0,   0xF20,   0x1040,  0x1090,  0x17E0,
    0x1810,  0x1946,  0x19D0,  0x1A80,  0x1A90,  0x1B50,  0x1BB0,  0x1C40,  0x1C50,  0xA620,
    0xA8D0,  0xA900,  0xA9D0,  0xA9F0,  0xAA50,  0xABF0,  0xFF10,  0x104A0, 0x10D30, 0x11066,
    0x110F0, 0x11136, 0x111D0, 0x112F0, 0x11450, 0x114D0, 0x11650, 0x116C0, 0x11730, 0x118E0,
    0x11950, 0x11C50, 0x11D50, 0x11DA0, 0x16A60, 0x16AC0, 0x16B50, 0x1D7CE, 0x1D7D8, 0x1D7E2,
    0x1D7EC, 0x1D7F6, 0x1E140, 0x1E2F0, 0x1E950, 0x1FBF0,
};

// The digit a code point stands for, -1 for none.
int DigitValue(char32_t c)
{
    for (char32_t zero : kDigitZeros)
        if (c >= zero && c < zero + 10)
            return static_cast<int>(c - zero);
    return -1;
}

char32_t Lower(char32_t c)
{
    if ((c >= U'А' && c <= U'Я') || (c >= U'A' && c <= U'Z'))
        return c + 0x20;
    if (c == U'Ё')
        return U'ё';
    return c;
}

bool IsLetter(char32_t c) { return (c >= U'а' && c <= U'я') || c == U'ё' || (c >= U'a' && c <= U'z'); }

bool IsBlank(char32_t c)
{
    return c == U' ' || c == U'\t' || c == 0xA0 || c == 0x2009 || c == 0x202F || c == 0x3000;
}

// The marks that stand between a date's numbers, as '.', ',', '/' or '-' (the full-width
// ones and the en dash read as the plain ones); 0 for any other character.
char16_t MarkOf(char32_t c)
{
    switch (c) {
    case U'.': case 0xFF0E: return u'.';
    case U',': case 0xFF0C: return u',';
    case U'/': case 0xFF0F: return u'/';
    case U'-': case 0x2013: case 0xFF0D: return u'-';
    default: return 0;
    }
}

bool IsSign(char32_t c) { return c == U'+' || c == 0x2212 || c == 0xFF0B; }

// One code point of UTF-16 text from `at`, which moves past it; a lone surrogate is itself.
char32_t NextCodePoint(std::u16string_view text, size_t& at)
{
    const char32_t c = text[at++];
    if (c >= 0xD800 && c <= 0xDBFF && at < text.size() && text[at] >= 0xDC00 && text[at] <= 0xDFFF)
        return 0x10000 + ((c - 0xD800) << 10) + (text[at++] - 0xDC00);
    return c;
}

// The month a word names, 0 when it names none.
int MonthOfWord(const std::u16string& word)
{
    if (word.size() < 3)
        return 0;
    for (size_t i = 0; i < kMonths.size(); ++i)
        if (kMonths[i].genitive.rfind(word, 0) == 0 || kMonths[i].nominative.rfind(word, 0) == 0)
            return static_cast<int>(i) + 1;
    return 0;
}

// "г", "г.", "года" after the year say nothing more.
bool IsYearWord(const std::u16string& word)
{
    return word == u"г" || word == u"год" || word == u"года" || word == u"гг";
}

TTypedDate Problem(std::u16string text)
{
    TTypedDate r;
    r.problem = std::move(text);
    return r;
}

} // namespace

TTypedDate ParseTypedDate(std::u16string_view text, int currentYear, bool yearOptional, int yearsAhead)
{
    // Split into runs of digits and of letters, apart by blanks and at most one mark each.
    std::vector<std::u16string> numbers;
    std::u16string word;
    int wordAt = -1;  // how many numbers stood before the month's word
    std::u16string run;
    bool inDigits = false;
    bool anyRun = false;  // a run was read before the marks in `gap`
    std::u16string gap;   // the marks since the last run
    auto flush = [&] {
        if (run.empty())
            return;
        if (inDigits) {
            numbers.push_back(run);
        } else if (IsYearWord(run) && !numbers.empty()) {
            // a trailing "г." is dropped
        } else if (!word.empty()) {
            word = u"?";  // two words: neither is trusted
        } else {
            word = run;
            wordAt = static_cast<int>(numbers.size());
        }
        run.clear();
    };
    const std::u16string noSign = u"Дата пишется без знаков «+» и «-»: например, 15.03.1990";
    // The marks before a run that begins here, or at the end (`digitNext` false, `atEnd` true).
    auto gapProblem = [&](bool digitNext, bool atEnd) -> std::u16string {
        if (gap.empty())
            return {};
        if (digitNext && gap.back() == u'-' && (!anyRun || gap.size() > 1))
            return noSign;
        if (gap.size() > 1)
            return u"Два знака подряд («" + gap + u"»): оставьте один";
        if (!anyRun)
            return u"Лишний знак «" + gap + u"» в начале даты";
        if (atEnd && gap != u".")
            return u"Лишний знак «" + gap + u"» в конце даты";
        return {};
    };
    bool anyMark = false;
    for (size_t at = 0; at < text.size();) {
        const size_t from = at;
        const char32_t c = Lower(NextCodePoint(text, at));
        const int digit = DigitValue(c);
        const bool letter = IsLetter(c);
        if (digit >= 0 || letter) {
            const bool isDigit = digit >= 0;
            if (!run.empty() && isDigit != inDigits)
                flush();
            if (run.empty()) {
                if (std::u16string p = gapProblem(isDigit, false); !p.empty())
                    return Problem(std::move(p));
                gap.clear();
                anyRun = true;
            }
            inDigits = isDigit;
            run += isDigit ? static_cast<char16_t>(u'0' + digit) : static_cast<char16_t>(c);
            continue;
        }
        flush();
        if (IsBlank(c))
            continue;
        if (IsSign(c))
            return Problem(noSign);
        if (const char16_t mark = MarkOf(c)) {
            gap += mark;
            anyMark = true;
            continue;
        }
        return Problem(u"В дате не может быть знака «" + std::u16string(text.substr(from, at - from)) + u"»");
    }
    flush();
    const bool nothingRead = numbers.empty() && word.empty();
    if (!nothingRead)
        if (std::u16string p = gapProblem(false, true); !p.empty())
            return Problem(std::move(p));

    if (nothingRead && !anyMark && !anyRun) {
        TTypedDate r;
        r.empty = true;
        return r;
    }
    const std::u16string example = yearOptional ? u"например, 15.03.1990 или 15.03" : u"например, 15.03.1990";
    const std::u16string incomplete = u"Неполная дата: укажите день, месяц и год (" + example + u")";

    std::u16string dayText, monthText, yearText;
    int month = 0;
    if (!word.empty()) {
        // "15 марта 1990": a day before the month's name, a year after it.
        month = MonthOfWord(word);
        if (month == 0)
            return Problem(u"Не понятен месяц «" + word + u"»: напишите его числом или словом, например «марта»");
        if (wordAt != 1 || numbers.size() > 2)
            return Problem(incomplete);
        dayText = numbers[0];
        if (numbers.size() == 2)
            yearText = numbers[1];
    } else if (numbers.size() == 1) {
        // Digits alone: ddmmyyyy, ddmmyy, or ddmm where a year may be left out.
        const std::u16string& all = numbers[0];
        if (all.size() == 8 || all.size() == 6 || (all.size() == 4 && yearOptional)) {
            dayText = all.substr(0, 2);
            monthText = all.substr(2, 2);
            yearText = all.substr(4);
        } else {
            return Problem(incomplete);
        }
    } else if (numbers.size() == 3 && numbers[0].size() == 4) {
        // "1990-03-15"
        yearText = numbers[0];
        monthText = numbers[1];
        dayText = numbers[2];
    } else if (numbers.size() == 2 || numbers.size() == 3) {
        dayText = numbers[0];
        monthText = numbers[1];
        if (numbers.size() == 3)
            yearText = numbers[2];
    } else {
        return Problem(incomplete);
    }

    if (dayText.size() > 2 || monthText.size() > 2)
        return Problem(incomplete);
    const int day = std::stoi(std::string(dayText.begin(), dayText.end()));
    if (!monthText.empty())
        month = std::stoi(std::string(monthText.begin(), monthText.end()));
    if (month < 1 || month > 12)
        return Problem(u"Месяц должен быть от 1 до 12");

    int year = 0;
    if (yearText.empty()) {
        if (!yearOptional)
            return Problem(incomplete);
    } else if (yearText.size() == 2) {
        const int yy = std::stoi(std::string(yearText.begin(), yearText.end()));
        const int last = currentYear + yearsAhead;
        year = (last / 100) * 100 + yy;
        if (year > last)
            year -= 100;
    } else if (yearText.size() == 4) {
        year = std::stoi(std::string(yearText.begin(), yearText.end()));
    } else {
        return Problem(u"Год пишется двумя или четырьмя цифрами");
    }
    if (year != 0 && (year < kFirstYear || year > kLastYear))
        return Problem(u"Год должен быть от " + NumberWide(kFirstYear) + u" до " + NumberWide(kLastYear));
    // Without a year the day is checked against a leap year: 29 February may stand alone.
    const int checkYear = year != 0 ? year : 2000;
    if (day < 1 || day > DaysInMonth(checkYear, month)) {
        if (day >= 1 && day <= 31 && year != 0 && month == 2 && day == 29)
            return Problem(u"В " + NumberWide(year) + u" году нет 29 февраля");
        return Problem(u"В этом месяце нет " + NumberWide(day) + u"-го числа");
    }
    TTypedDate r;
    r.day = day;
    r.month = month;
    r.year = year;
    return r;
}

std::u16string DayMonthText(int day, int month)
{
    if (month < 1 || month > 12)
        return {};
    return NumberWide(day) + u" " + std::u16string(kMonths[static_cast<size_t>(month - 1)].genitive);
}

std::u16string TypedDateText(int day, int month, int year)
{
    auto two = [](int n) {
        std::u16string s = NumberWide(n);
        return s.size() < 2 ? u"0" + s : s;
    };
    std::u16string s = two(day) + u"." + two(month);
    if (year != 0) {
        std::u16string y = NumberWide(year);
        while (y.size() < 4)
            y = u"0" + y;
        s += u"." + y;
    }
    return s;
}

} // namespace orlinda
