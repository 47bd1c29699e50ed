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

char16_t Lower(char16_t c)
{
    if (c >= u'А' && c <= u'Я')
        return static_cast<char16_t>(c + 0x20);
    if (c == u'Ё')
        return u'ё';
    return c;
}

bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
bool IsLetter(char16_t c) { return (c >= u'а' && c <= u'я') || c == u'ё' || (c >= u'a' && c <= u'z'); }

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
    // Split into runs of digits and of letters; everything else separates.
    std::vector<std::u16string> numbers;
    std::u16string word;
    int wordAt = -1;  // how many numbers stood before the month's word
    std::u16string run;
    bool inDigits = false;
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
    for (char16_t raw : text) {
        const char16_t c = Lower(raw);
        const bool digit = IsDigit(c);
        const bool letter = IsLetter(c);
        if (!digit && !letter) {
            flush();
            continue;
        }
        if (!run.empty() && digit != inDigits)
            flush();
        inDigits = digit;
        run += c;
    }
    flush();

    if (numbers.empty() && word.empty()) {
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
