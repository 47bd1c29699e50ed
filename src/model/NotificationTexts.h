#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace orlinda {

// The Russian texts of reminder and holiday notifications, in one place.
namespace notify {

inline constexpr char16_t kReminderTitle[] = u"Напоминание";
inline constexpr char16_t kHolidayTitle[] = u"Напоминание о празднике";
inline constexpr char16_t kHolidaysTitle[] = u"Напоминание о праздниках";

// Button specs: action code, image index and hint joined by "|".
inline constexpr char16_t kReminderOk[] = u"2|15|ОК";
inline constexpr char16_t kReminderDisable[] = u"4|24|Отключить";
inline constexpr char16_t kReminderEdit[] = u"3|14|Редактировать...";
inline constexpr char16_t kReminderDelete[] = u"5|16|Удалить...";
inline constexpr char16_t kReminderHelp[] = u"6|26|Помощь...";
inline constexpr char16_t kReminderSnooze[] = u"1|17|Напомнить позже...";
inline constexpr char16_t kHolidayOk[] = u"7|15|ОК";
inline constexpr char16_t kHolidayCongratulate[] = u"8|27|Поздравить...";
inline constexpr char16_t kHolidayHelp[] = u"9|26|Помощь...";

inline constexpr int kHolidayCongratulateCode = 8;
inline constexpr int kReminderCloseCode = 2;
inline constexpr int kHolidayCloseCode = 7;

inline constexpr char kReminderHelpPage[] = "dlg_notify.htm";
inline constexpr char kHolidayHelpPage[] = "dlg_notifyh.htm";
inline constexpr char16_t kConfirmDeleteReminder[] = u"Вы уверены, что хотите удалить это напоминание?";

} // namespace notify

// The distance of a day from today: "Сегодня", "Завтра", "Через 5 дней", "3 дня назад был".
std::u16string RelativeDayText(int days);
// Russian counting: 1, 21, 31 … take the first form, 2–4, 22–24 … the second, the rest
// and the teens 11–14 the third.
const char16_t* CountForm(long long n, const char16_t* one, const char16_t* few, const char16_t* many);
// "1 человек", "3 человека", "12 человек"; empty for n <= 0.
std::u16string PeopleCountText(int n);
// What the last notice on screen says of those that wait for room: "ещё 5 напоминаний";
// empty for n <= 0.
std::u16string MoreNoticesText(int n);
// A plain text made safe inside HTML: markup characters become entities, line breaks <br>.
std::u16string HtmlText(const std::u16string& text);
// Body of a reminder notification.
std::u16string ReminderHtml(const std::u16string& text);
// The line below it for a reminder that came up late: missed is how many of its moments
// passed unseen (the program was off), firstMoment the first of them as "dd.mm.yyyy hh:nn".
// Empty when only one moment has come and it is today's.
std::u16string MissedReminderHtml(int missed, const std::u16string& firstMoment, bool firstIsToday);
// Body of a holiday notification: how far the day is, the title and the people to greet.
std::u16string HolidayHtml(int daysAhead, const std::u16string& title, const std::u16string& names);

// One holiday of a notice that lists several.
struct THolidayLine {
    int32_t id = 0;
    int daysAhead = 0;
    std::u16string title, names;
    bool congratulate = false;  // the day has come: a "Поздравить..." link
};
// Body of a notice that lists several holidays, each with its day, title and people, and
// a "Поздравить..." link (linkPrefix + id) on those whose day has come.
std::u16string HolidaysHtml(const std::vector<THolidayLine>& lines, const std::string& linkPrefix);

// "35 лет", "21 год", "3 года".
std::u16string YearsText(int years);
// "10 лет свадьбы — оловянная" (the anniversary's name where it has one).
std::u16string WeddingYearsText(int years);

} // namespace orlinda
