/*
 * Builds the Russian texts and the small HTML pieces used by the notices and the holiday list.
 * CountForm picks the noun form that agrees with a number, and most of the functions pair a number
 * with that form. Titles, names and reminder text are escaped by HtmlText before they go into the
 * markup.
 */
#include "model/NotificationTexts.h"

#include "core/TextUtils.h"

namespace orlinda {

// Numbers ending in 11–14 take the many form; otherwise the last digit decides: 1 gives one, 2–4
// give few, and the rest give many. So 21 gives "год", 12 gives "лет" and 23 gives "года".
const char16_t* CountForm(long long n, const char16_t* one, const char16_t* few, const char16_t* many)
{
    long long lastTwo = n % 100;
    if (lastTwo >= 11 && lastTwo <= 14)
        return many;
    switch (n % 10) {
    case 1: return one;
    case 2:
    case 3:
    case 4: return few;
    default: return many;
    }
}

std::u16string MoreNoticesText(int n)
{
    if (n <= 0)
        return {};
    return u"ещё " + NumberWide(n) + u" " + CountForm(n, u"напоминание", u"напоминания", u"напоминаний");
}

std::u16string HtmlText(const std::u16string& text)
{
    std::u16string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        char16_t c = text[i];
        switch (c) {
        case u'&': out += u"&amp;"; break;
        case u'<': out += u"&lt;"; break;
        case u'>': out += u"&gt;"; break;
        case u'"': out += u"&quot;"; break;
        // A CR LF pair gives one <br>, while a lone CR or LF gives one each, so "a\r\n\nb" becomes
        // "a<br><br>b".
        case u'\r':
            if (i + 1 < text.size() && text[i + 1] == u'\n')
                ++i;
            out += u"<br>";
            break;
        case u'\n': out += u"<br>"; break;
        default: out += c;
        }
    }
    return out;
}

std::u16string RelativeDayText(int days)
{
    switch (days) {
    case 0: return u"Сегодня";
    case 1: return u"Завтра";
    case 2: return u"Послезавтра";
    case -1: return u"Вчера был";
    case -2: return u"Позавчера был";
    default: break;
    }
    // The negation is done in long long so the most negative int cannot overflow. For example, -5
    // gives "5 дней назад был" and 5 gives "Через 5 дней".
    long long distance = days < 0 ? -static_cast<long long>(days) : days;
    std::u16string count = NumberWide(distance);
    std::u16string word = CountForm(distance, u"день", u"дня", u"дней");
    if (days > 0)
        return u"Через " + count + u" " + word;
    return count + u" " + word + u" назад был";
}

std::u16string PeopleCountText(int n)
{
    if (n <= 0)
        return {};
    return NumberWide(n) + u" " + CountForm(n, u"человек", u"человека", u"человек");
}

std::u16string ReminderHtml(const std::u16string& text)
{
    return u"<font size=+1>" + HtmlText(text) + u"</font>";
}

std::u16string MissedReminderHtml(int missed, const std::u16string& firstMoment, bool firstIsToday)
{
    // A single missed moment that was today needs no note. A single earlier moment says when it
    // was due, and several say the count and the first moment.
    if (missed <= 0 || (missed == 1 && firstIsToday))
        return {};
    if (missed == 1)
        return u"<br><font size=2>Было назначено на " + firstMoment + u"</font>";
    return u"<br><font size=2>Пропущено " + NumberWide(missed) + u" " + CountForm(missed, u"раз", u"раза", u"раз") +
           u", впервые " + firstMoment + u"</font>";
}

std::u16string HolidayHtml(int daysAhead, const std::u16string& title, const std::u16string& names)
{
    return u"<font size=2><center>" + RelativeDayText(daysAhead) + u":</center></font><font size=3><center><b>" + HtmlText(title)
        + u"</b></center></font><br><font size=2><center>Не забудьте поздравить:</center></font><font size=2><center><b>"
        + HtmlText(names) + u"</b></center></font>";
}

std::u16string HolidaysHtml(const std::vector<THolidayLine>& lines, const std::string& linkPrefix)
{
    std::u16string html = u"<font size=2>";
    for (const THolidayLine& line : lines) {
        html += u"<p><b>" + RelativeDayText(line.daysAhead) + u":</b> " + HtmlText(line.title) + u"<br>" +
                HtmlText(line.names);
        if (line.congratulate)
            html += u" <a href=\"" + std::u16string(linkPrefix.begin(), linkPrefix.end()) + NumberWide(line.id) +
                    u"\">Поздравить...</a>";
        html += u"</p>";
    }
    return html + u"</font>";
}

std::u16string YearsText(int years)
{
    return NumberWide(years) + u" " + CountForm(years, u"год", u"года", u"лет");
}

std::u16string WeddingYearsText(int years)
{
    struct Named {
        int years;
        const char16_t* name;
    };
    static constexpr Named kNamed[] = {
        {1, u"ситцевая"},      {2, u"бумажная"},   {3, u"кожаная"},     {5, u"деревянная"},  {7, u"медная"},
        {10, u"оловянная"},    {15, u"хрустальная"}, {20, u"фарфоровая"}, {25, u"серебряная"}, {30, u"жемчужная"},
        {35, u"коралловая"},   {40, u"рубиновая"},  {45, u"сапфировая"},  {50, u"золотая"},     {60, u"бриллиантовая"},
    };
    std::u16string text = YearsText(years) + u" свадьбы";
    // Anniversaries in the table get their name added, so 25 gives "25 лет свадьбы — серебряная";
    // other years get only the count.
    for (const Named& n : kNamed)
        if (n.years == years)
            text += std::u16string(u" — ") + n.name;
    return text;
}

} // namespace orlinda
