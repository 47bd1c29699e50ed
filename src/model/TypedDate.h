#pragma once
// A date as a person types it into a date box: "15.03.1990", "15031990", "15.3.90",
// "15 марта 1990", "1990-03-15"; without a year ("15.03", "15 марта") where the box allows
// it. Digits of any script are read as the digits they are ("١٥.٠٣.١٩٩٠", full-width ones);
// a sign, two marks in a row, a stray mark at either end or a character no date has are
// refused. The result is the day, month and year, or the reason the text is not a date, in
// words the box shows under itself.
#include <string>
#include <string_view>

namespace orlinda {

struct TTypedDate {
    bool empty = false;   // nothing but blanks: no date
    int day = 0;
    int month = 0;
    int year = 0;         // 0: typed without a year
    std::u16string problem;  // empty when the text is a date
    bool Ok() const { return problem.empty(); }
};

// Reads `text`. A two-digit year is the last such year not after `currentYear` + `yearsAhead`
// (for a birthday typed in 2026, "90" is 1990 and "05" is 2005). `yearOptional` lets a day and
// month stand alone. Years before 1900 or after 2100 are refused.
TTypedDate ParseTypedDate(std::u16string_view text, int currentYear, bool yearOptional, int yearsAhead = 0);

// "15.03.1990", or "15.03" for a date without a year.
std::u16string TypedDateText(int day, int month, int year);

// "25 января": the day with the month's name; empty for a month outside 1 … 12.
std::u16string DayMonthText(int day, int month);

} // namespace orlinda
