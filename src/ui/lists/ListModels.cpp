/*
 * Builds the data shown in the people, reminder and holiday lists: header and cell texts, per-row
 * icons with one-letter codes and their hints, sort comparisons, date filters and column widths,
 * each chosen by TListKind and by casting the record to its concrete type. TRecordListModel
 * mirrors a TNamedObjectList as a flat row vector, kept in step by a subscription callback that
 * inserts, removes, resets or repaints rows as the list reports events. While
 * BeginUpdate/EndUpdate are open, added records are queued and inserted as one block when the
 * outermost EndUpdate runs. For text columns the model caches case-folded sort keys in one shared
 * buffer that lasts a single sort pass. TRecordSortFilter sits on top, sorting through the model's
 * Compare and filtering through PassesFilter against the current time.
 */
#include "ui/lists/ListModels.h"
#include "ui/support/Text.h"

#include "core/Clock.h"
#include "core/TextUtils.h"
#include "model/BirthYear.h"
#include "model/Holiminder.h"
#include "model/Identity.h"
#include "model/Reminder.h"
#include "ui/lists/ImageIndex.h"
#include "ui/shell/Skins.h"

#include <QColor>
#include <QTimer>
#include <QVariantList>

#include <algorithm>
#include <cmath>

namespace orlinda {

namespace {

// Floors a TDateTime to its day number, so 45000.75 and 45000.1 both give 45000, and -0.5 gives
// -1.
int WholeDay(TDateTime moment)
{
    return static_cast<int>(std::floor(moment));
}

// The icon hints of the lists, one place for all of them.
namespace hint {
// Each of these strings is picked by a row icon's letter in IconHint; WeekDays has a %1 that
// IconHint fills with the reminder's day names.
const QString Female = QStringLiteral("Женщина");
const QString Male = QStringLiteral("Мужчина");
const QString SexUnknown = QStringLiteral("Пол не указан: поздравления подбираются такие, что подходят и мужчине, и женщине");
const QString Email = QStringLiteral("Отправлять поздравление по E-mail");
const QString VkMessage = QStringLiteral("Отправлять поздравительное сообщение Вконтакте");
const QString VkWall = QStringLiteral("Добавлять поздравления на стене Вконтакте");
const QString OkMessage = QStringLiteral("Отправлять поздравительное сообщение в Одноклассниках");
const QString OkForum = QStringLiteral("Добавлять поздравления в личном форуме в Одноклассниках");
const QString NoEmail = QStringLiteral("Не указан E-mail. Поздравления не будут отправляться");
const QString NoVk = QStringLiteral("Не указан адрес страницы Вконтакте. Поздравления не будут отправляться");
const QString NoOk = QStringLiteral("Не указано имя человека в Одноклассниках. Поздравления не будут отправляться");
const QString Disabled = QStringLiteral("Напоминание отключено");
const QString Once = QStringLiteral("Однократное напоминание");
const QString Daily = QStringLiteral("Ежедневное напоминание");
const QString WeekDays = QStringLiteral("Напоминать в следующие дни недели: %1");
const QString Monthly = QStringLiteral("Ежемесячное напоминание");
const QString Yearly = QStringLiteral("Ежегодное напоминание");
const QString Sound = QStringLiteral("Проиграть звук");
const QString SoundEndless = QStringLiteral("Проигрывать звук бесконечно");
const QString Russia = QStringLiteral("Отмечается в России");
const QString Ukraine = QStringLiteral("Отмечается на Украине");
const QString Private = QStringLiteral("Личный праздник");
const QString State = QStringLiteral("Государственный праздник");
const QString Professional = QStringLiteral("Профессиональный праздник");
} // namespace hint

// Ascending order with undated values last, e.g. (0, 45000) gives 1 and (45000, 0) gives -1.
int CompareDate(TDateTime a, TDateTime b)
{
    // No date (0) goes after all others.
    if (a == b)
        return 0;
    if (a == 0)
        return 1;
    if (b == 0)
        return -1;
    return a < b ? -1 : 1;
}

// Compares by calendar day only, so 45000.9 and 45000.1 are equal (0).
int CompareDays(TDateTime a, TDateTime b)
{
    const int da = WholeDay(a), db = WholeDay(b);
    return da == db ? 0 : (da < db ? -1 : 1);
}

// Turns each CRLF into a space so a multi-line reminder text fits on one row.
QString ReminderLine(const TReminder& r)
{
    QString text = Q(r.FText);
    text.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    return text;
}

// A zero date means "no date" and gives an empty string rather than a formatted one.
QString DateOrEmpty(TDateTime date)
{
    return date == 0 ? QString() : ShortDateText(date);
}

} // namespace

// --- columns -------------------------------------------------------------------------------

int ColumnCount(TListKind kind)
{
    // The last column of every kind is the icon column, so People and Reminders have two text
    // columns and Holidays four.
    return kind == TListKind::Holidays ? 5 : 3;
}

int IconColumn(TListKind kind)
{
    return ColumnCount(kind) - 1;
}

// Unknown columns, the icon column among them, get an empty header.
QString HeaderText(TListKind kind, int column)
{
    switch (kind) {
    case TListKind::People:
        if (column == col::PersonName)
            return QStringLiteral("Имя ");
        if (column == col::PersonBirthday)
            return QStringLiteral("Дата рождения");
        break;
    case TListKind::Reminders:
        if (column == col::ReminderText)
            return QStringLiteral("Текст напоминания ");
        if (column == col::ReminderNext)
            return QStringLiteral("Напомнить");
        break;
    case TListKind::Holidays:
        switch (column) {
        case col::HolidayTitle:
            return QStringLiteral("Название праздника");
        case col::HolidayNames:
            return QStringLiteral("Кого поздравляем");
        case col::HolidayDate:
            return QStringLiteral("Дата");
        case col::HolidayDays:
            return QStringLiteral("Дней");
        default:
            break;
        }
        break;
    }
    return {};
}

bool IsSortableColumn(TListKind kind, int column)
{
    // Every column except the trailing icon column can be sorted.
    return column >= 0 && column < IconColumn(kind);
}

int IconColumnWidth(TListKind kind)
{
    // People and reminders draw up to three icons, holidays up to five.
    return (kind == TListKind::Holidays ? 5 : 3) * kIconWidth + 4;
}

// --- icons and hints -----------------------------------------------------------------------

std::vector<TRowIcon> IdentityIcons(const TIdentity& person)
{
    // Icons in order: sex, then the greeting channel, then a warning when that channel's address
    // is empty, so at most three.
    std::vector<TRowIcon> icons;
    if (person.IsFemale())
        icons.push_back({img::Female, u'W'});
    else if (person.IsSexUnknown())
        icons.push_back({-1, u'U'});  // neither picture: an empty place with its hint
    else
        icons.push_back({img::Male, u'M'});
    // The way the greeting goes, and a warning when the address it needs is missing:
    // e-mail, VKontakte's message and wall, Odnoklassniki's message and forum.
    struct TChannelIcons {
        TRowIcon channel;
        char16_t missing;
    };
    static constexpr TChannelIcons channels[] = {{{img::Email, u'E'}, u'e'},
                                                 {{img::VkMessage, u'V'}, u'v'},
                                                 {{img::VkWall, u'w'}, u'v'},
                                                 {{img::OkMessage, u'O'}, u'o'},
                                                 {{img::OkForum, u'F'}, u'o'}};
    // CongratType indexes the channels table; a negative or too large value adds no channel icon
    // and no warning.
    const int type = person.CongratType();
    if (type >= 0 && type < static_cast<int>(std::size(channels))) {
        icons.push_back(channels[type].channel);
        // Type 0 needs the e-mail, types 1 and 2 the first social page, 3 and 4 the second; each
        // pair shares one missing-address letter.
        const bool noAddress = type == 0   ? person.FEmail.empty()
                               : type <= 2 ? person.URLVkontakte().empty()
                                           : person.URLOdnoklassniki().empty();
        if (noAddress)
            icons.push_back({img::Warning, channels[type].missing});
    }
    return icons;
}

std::vector<TRowIcon> ReminderIcons(const TReminder& reminder)
{
    // The warning icon with 'D' leads when the reminder is disabled.
    std::vector<TRowIcon> icons;
    if (!reminder.IsEnabled())
        icons.push_back({img::Warning, u'D'});
    if (!reminder.FSound.empty()) {
        static constexpr TRowIcon kinds[] = {{img::KindOnce, u'o'},
                                             {img::KindDaily, u'd'},
                                             {img::KindWeekdays, u'w'},
                                             {img::KindMonthly, u'm'},
                                             {img::KindYearly, u'y'}};
        // FKind picks the schedule icon only inside 0..4, matching the five kinds entries.
        if (reminder.FKind >= 0 && reminder.FKind < 5)
            icons.push_back(kinds[reminder.FKind]);
    }
    // A sound string starting with "1" adds a sound icon; its second '|' field being "0" selects
    // the endless-sound icon with 'R', any other value the plain one with 'S'.
    if (reminder.FSound.rfind("1", 0) == 0) {
        if (GetField(reminder.FSound, 1, '|') != "0")
            icons.push_back({img::Sound, u'S'});
        else
            icons.push_back({img::SoundEndless, u'R'});
    }
    return icons;
}

std::vector<TRowIcon> BindingIcons(const THoliminder& binding)
{
    std::vector<TRowIcon> icons;
    // Countries and categories are matched as substrings, so one binding can show several country
    // and category icons.
    if (binding.FCountries.find("Rus") != std::string::npos)
        icons.push_back({img::CountryRussia, u'R'});
    if (binding.FCountries.find("Ukr") != std::string::npos)
        icons.push_back({img::CountryUkraine, u'U'});
    // The private category matches only when the whole categories string equals PrivateCategory,
    // unlike the substring tests below.
    if (binding.FCategories == PrivateCategory)
        icons.push_back({img::CategoryPrivate, u'P'});
    if (binding.FCategories.find("State") != std::string::npos)
        icons.push_back({img::CategoryState, u's'});
    if (binding.FCategories.find("Prof") != std::string::npos)
        icons.push_back({img::CategoryProfessional, u'p'});
    return icons;
}

std::vector<TRowIcon> RecordIcons(TListKind kind, const TNamedObject& record)
{
    // A record whose dynamic type does not fit the list kind gets no icons.
    switch (kind) {
    case TListKind::People:
        if (auto* p = dynamic_cast<const TIdentity*>(&record))
            return IdentityIcons(*p);
        break;
    case TListKind::Reminders:
        if (auto* r = dynamic_cast<const TReminder*>(&record))
            return ReminderIcons(*r);
        break;
    case TListKind::Holidays:
        if (auto* b = dynamic_cast<const THoliminder*>(&record))
            return BindingIcons(*b);
        break;
    }
    return {};
}

QString IconLetters(const std::vector<TRowIcon>& icons)
{
    // Always five characters, padded with spaces; icons past the fifth are dropped. A woman
    // greeted by e-mail with no address gives "WEe  ".
    QString letters(5, QChar(u' '));
    for (size_t i = 0; i < icons.size() && i < 5; ++i)
        letters[static_cast<qsizetype>(i)] = QChar(icons[i].letter);
    return letters;
}

QString WeekDayNames(const std::string& weekDays)
{
    static const QString names[] = {QStringLiteral("Понедельник"), QStringLiteral("Вторник"), QStringLiteral("Среда"),
                                    QStringLiteral("Четверг"),     QStringLiteral("Пятница"), QStringLiteral("Суббота"),
                                    QStringLiteral("Воскресенье")};
    QStringList days;
    // The digits '1' to '7' anywhere in the string select Monday to Sunday, always in that order;
    // "531" gives Monday, Wednesday, Friday.
    for (int d = 1; d <= 7; ++d) {
        if (weekDays.find(static_cast<char>('0' + d)) != std::string::npos)
            days << names[d - 1];
    }
    return days.join(QStringLiteral(", "));
}

QString IconHint(TListKind kind, QChar letter, const TNamedObject* record)
{
    struct TLetterHint {
        char16_t letter;
        const QString& hint;
    };
    static const TLetterHint people[] = {
        {u'W', hint::Female}, {u'M', hint::Male},      {u'U', hint::SexUnknown}, {u'E', hint::Email},   {u'V', hint::VkMessage},
        {u'w', hint::VkWall}, {u'O', hint::OkMessage}, {u'F', hint::OkForum}, {u'e', hint::NoEmail},
        {u'v', hint::NoVk},   {u'o', hint::NoOk}};
    // 'w' (the days of the week) is worded from the record below.
    static const TLetterHint reminders[] = {
        {u'D', hint::Disabled}, {u'o', hint::Once},  {u'd', hint::Daily},        {u'm', hint::Monthly},
        {u'y', hint::Yearly},   {u'S', hint::Sound}, {u'R', hint::SoundEndless}};
    static const TLetterHint holidays[] = {
        {u'R', hint::Russia}, {u'U', hint::Ukraine}, {u'P', hint::Private}, {u's', hint::State},
        {u'p', hint::Professional}};
    // Looks up the letter in one kind's table and returns an empty string when it has no entry.
    const auto find = [c = letter.unicode()](const auto& table) -> QString {
        for (const TLetterHint& entry : table)
            if (entry.letter == c)
                return entry.hint;
        return {};
    };
    switch (kind) {
    case TListKind::People:
        return find(people);
    case TListKind::Reminders:
        // For reminders 'w' is worded from the record itself; a record that is not a TReminder
        // gives the sentence with no day names.
        if (letter == u'w') {
            // The days of the week the reminder comes on.
            auto* r = dynamic_cast<const TReminder*>(record);
            return hint::WeekDays.arg(r ? WeekDayNames(r->FWeekDays) : QString());
        }
        return find(reminders);
    case TListKind::Holidays:
        return find(holidays);
    }
    return {};
}

// --- texts ---------------------------------------------------------------------------------

QString CellText(TListKind kind, int column, const TNamedObject& record, TDateTime now)
{
    switch (kind) {
    case TListKind::People:
        // Text for one cell; columns that do not belong to the kind, and records of another type,
        // give an empty string.
        if (auto* p = dynamic_cast<const TIdentity*>(&record)) {
            if (column == col::PersonName)
                return Q(p->FDisplayName);
            if (column == col::PersonBirthday)
                return QString::fromStdString(BirthdayText(*p));  // "dd.mm" when the year is not known
        }
        break;
    case TListKind::Reminders:
        if (auto* r = dynamic_cast<const TReminder*>(&record)) {
            if (column == col::ReminderText)
                return ReminderLine(*r);
            if (column == col::ReminderNext) {
                if (r->FNext == 0)
                    return {};
                // A due moment on today's date shows only the time; any other day shows the date
                // before the time.
                if (WholeDay(r->FNext) == WholeDay(now))
                    return LongTimeText(r->FNext);
                return ShortDateText(r->FNext) + u' ' + LongTimeText(r->FNext);
            }
        }
        break;
    case TListKind::Holidays:
        if (auto* b = dynamic_cast<const THoliminder*>(&record)) {
            switch (column) {
            case col::HolidayTitle:
                return Q(b->FTitle);
            case col::HolidayNames:
                return Q(b->FNames);
            case col::HolidayDate:
                return ShortDateText(b->FDate);
            case col::HolidayDays:
                // Days left until the holiday: a date day of 45003 with today 45000 shows "3", and
                // a past holiday shows a negative number.
                return QString::number(WholeDay(b->FDate) - WholeDay(now));
            default:
                break;
            }
        }
        break;
    }
    return {};
}

std::vector<QString> SearchFields(TListKind kind, const TNamedObject& record)
{
    // Text fields are lowercased and dates formatted, with unset dates as empty strings, so a
    // search can compare them as plain text.
    std::vector<QString> fields;
    switch (kind) {
    case TListKind::People:
        if (auto* p = dynamic_cast<const TIdentity*>(&record)) {
            fields.push_back(Q(p->FDisplayName).toLower());
            fields.push_back(QString::fromStdString(BirthdayText(*p)));
            fields.push_back(DateOrEmpty(p->FMarriageDate));
        }
        break;
    case TListKind::Reminders:
        if (auto* r = dynamic_cast<const TReminder*>(&record)) {
            fields.push_back(Q(r->FText).toLower());
            fields.push_back(DateOrEmpty(r->FStart));
        }
        break;
    case TListKind::Holidays:
        if (auto* b = dynamic_cast<const THoliminder*>(&record)) {
            fields.push_back(Q(b->FTitle).toLower());
            fields.push_back(Q(b->FNames).toLower());
        }
        break;
    }
    return fields;
}

void AppendCaseFolded(std::u16string_view text, std::u16string& out)
{
    // Folds case with fast paths for ASCII and Russian letters and falls back to Qt's case folding
    // for everything else.
    out.reserve(out.size() + text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        // ASCII capitals move up by 0x20, e.g. 'A' (0x41) becomes 'a' (0x61); other ASCII
        // characters pass through unchanged.
        if (c < 0x80) {
            out.push_back(c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 0x20) : c);
        } else if (c >= 0x410 && c <= 0x42F) {  // А..Я
            // Cyrillic capitals 0x410..0x42F map to their lowercase letters 0x20 higher, e.g.
            // 0x414 becomes 0x434.
            out.push_back(static_cast<char16_t>(c + 0x20));
        } else if (c >= 0x430 && c <= 0x45F) {  // а..я, ѐ..џ
            out.push_back(c);
        } else if (QChar::isHighSurrogate(c) && i + 1 < text.size() && QChar::isLowSurrogate(text[i + 1])) {
            // A valid surrogate pair is folded as one code point and written back as a pair, and
            // the low half is skipped.
            const char32_t folded = QChar::toCaseFolded(QChar::surrogateToUcs4(c, text[i + 1]));
            out.push_back(QChar::highSurrogate(folded));
            out.push_back(QChar::lowSurrogate(folded));
            ++i;
        } else {
            // A lone surrogate or any other BMP character is folded on its own.
            out.push_back(static_cast<char16_t>(QChar::toCaseFolded(static_cast<char32_t>(c))));
        }
    }
}

// Only text columns append anything; for other columns the output is left as it was.
void AppendSortText(TListKind kind, int column, const TNamedObject& record, std::u16string& out)
{
    switch (kind) {
    case TListKind::People:
        if (column == col::PersonName)
            if (auto* p = dynamic_cast<const TIdentity*>(&record))
                AppendCaseFolded(p->FDisplayName, out);
        break;
    case TListKind::Reminders:
        if (column == col::ReminderText)
            if (auto* r = dynamic_cast<const TReminder*>(&record))
                AppendCaseFolded(ReminderLine(*r).toStdU16String(), out);
        break;
    case TListKind::Holidays:
        if (column == col::HolidayTitle || column == col::HolidayNames)
            if (auto* b = dynamic_cast<const THoliminder*>(&record))
                AppendCaseFolded(column == col::HolidayTitle ? b->FTitle : b->FNames, out);
        break;
    }
}

namespace {

// Text columns are sorted by folded text; all other sortable columns are sorted by a date.
bool IsTextColumn(TListKind kind, int column)
{
    switch (kind) {
    case TListKind::People:
        return column == col::PersonName;
    case TListKind::Reminders:
        return column == col::ReminderText;
    case TListKind::Holidays:
        return column == col::HolidayTitle || column == col::HolidayNames;
    }
    return false;
}

// Code-unit order of the folded texts; when both texts are empty they compare equal (0).
int CompareSortTexts(QStringView a, QStringView b)
{
    // Empty texts go after all others.
    if (a.isEmpty() || b.isEmpty())
        return a.isEmpty() == b.isEmpty() ? 0 : (a.isEmpty() ? 1 : -1);
    return a.compare(b);
}

// Two records of a list's own kind compared by one of their dates (0 for records of
// another kind).
template <class Record, class Member, class Compare>
int CompareDatesOf(const TNamedObject& a, const TNamedObject& b, Member date, Compare compare)
{
    // A record of another type on either side makes the pair compare equal rather than failing.
    auto* ra = dynamic_cast<const Record*>(&a);
    auto* rb = dynamic_cast<const Record*>(&b);
    return ra && rb ? compare(ra->*date, rb->*date) : 0;
}

} // namespace

int CompareRecords(TListKind kind, int column, const TNamedObject& a, const TNamedObject& b)
{
    // Builds both folded texts afresh on each call; the model's own Compare caches them instead.
    if (IsTextColumn(kind, column)) {
        std::u16string textA, textB;
        AppendSortText(kind, column, a, textA);
        AppendSortText(kind, column, b, textB);
        return CompareSortTexts(textA, textB);
    }
    switch (kind) {
    case TListKind::People:
        if (column == col::PersonBirthday)
            return CompareDatesOf<TIdentity>(a, b, &TIdentity::FBirthday, CompareDate);
        break;
    case TListKind::Reminders:
        if (column == col::ReminderNext)
            return CompareDatesOf<TReminder>(a, b, &TReminder::FNext, CompareDate);
        break;
    case TListKind::Holidays:
        // The date and days-left columns both sort by calendar day, so holidays on the same day
        // compare equal.
        if (column == col::HolidayDate || column == col::HolidayDays)
            return CompareDatesOf<THoliminder>(a, b, &THoliminder::FDate, CompareDays);
        break;
    }
    return 0;
}

// --- filters -------------------------------------------------------------------------------

QStringList FilterItems(TListKind kind)
{
    // People lists have no filter choices.
    if (kind == TListKind::Reminders)
        return {QStringLiteral("Все"), QStringLiteral("Сегодняшние"), QStringLiteral("На неделю вперед"),
                QStringLiteral("На месяц вперед"), QStringLiteral("Только активные")};
    if (kind == TListKind::Holidays)
        return {QStringLiteral("Сегодняшние"), QStringLiteral("На неделю вперед"), QStringLiteral("На месяц вперед")};
    return {};
}

int DefaultFilter(TListKind kind)
{
    // The starting filter index for each kind; People gets 0.
    if (kind == TListKind::Reminders)
        return filter::RemindersDefault;
    if (kind == TListKind::Holidays)
        return filter::HolidaysDefault;
    return 0;
}

bool PassesFilter(TListKind kind, int filterIndex, const TNamedObject& record, TDateTime now)
{
    // Records whose type does not match the kind always pass.
    const int today = WholeDay(now);
    if (kind == TListKind::Reminders) {
        auto* r = dynamic_cast<const TReminder*>(&record);
        if (!r)
            return true;
        // No due moment counts as a day long past.
        const bool none = r->FNext == 0;
        const int day = WholeDay(r->FNext);
        switch (filterIndex) {
        case filter::RemindersToday:
            return !none && day == today;
        case filter::RemindersWeek:
            // Overdue and undated reminders pass the week filter; with today 45000, day 45006
            // passes and 45007 does not.
            return none || day < today + 7;
        case filter::RemindersMonth:
            return none || day < today + 31;
        case filter::RemindersActive:
            return r->IsEnabled() && !none;
        default:
            return true;
        }
    }
    if (kind == TListKind::Holidays) {
        auto* b = dynamic_cast<const THoliminder*>(&record);
        if (!b)
            return true;
        // Holiday dates get no special case for zero; past days pass the week and month filters
        // because only an upper bound is tested.
        const int day = WholeDay(b->FDate);
        switch (filterIndex) {
        case filter::HolidaysToday:
            return day == today;
        case filter::HolidaysWeek:
            return day < today + 7;
        case filter::HolidaysMonth:
            return day < today + 31;
        default:
            return true;
        }
    }
    return true;
}

std::vector<int> AutoFitWidths(TListKind kind, int listWidth)
{
    // In every layout the text columns together take 25 pixels less than the space left beside the
    // icon column, e.g. people get (w-125)+100 = w-25.
    const int w = listWidth - IconColumnWidth(kind);
    switch (kind) {
    case TListKind::People:
        return {w - 125, 100, IconColumnWidth(kind)};
    case TListKind::Reminders:
        return {w - 160, 135, IconColumnWidth(kind)};
    case TListKind::Holidays: {
        // With r = 400 the widths are 200, 200, 80, 60; with r = 200 they are 116, 116, 80, 28,
        // where the days column narrows and the text columns gain 16 each.
        const int r = w - 165;
        if (r >= 240)
            return {r / 2, r / 2, 80, 60, IconColumnWidth(kind)};
        return {r / 2 + 16, r / 2 + 16, 80, 28, IconColumnWidth(kind)};
    }
    }
    return {};
}

// --- the model -----------------------------------------------------------------------------

// The subscriber's way back to the model: cleared when the model goes or detaches, so a
// list that outlives its model never calls into a dead one.
struct TRecordListModel::Link {
    TRecordListModel* model = nullptr;
};

TRecordListModel::TRecordListModel(TNamedObjectList& list, TListKind kind, std::function<bool()> isLoading,
                                   QObject* parent)
    : QAbstractItemModel(parent), kind_(kind), isLoading_(std::move(isLoading)), link_(std::make_shared<Link>())
{
    // The model starts with the list's records in list order and then follows its events.
    link_->model = this;
    rows_.reserve(static_cast<size_t>(list.Count()));
    for (int i = 0; i < list.Count(); ++i)
        rows_.push_back(list.Get(i));
    std::shared_ptr<Link> link = link_;
    // The callback owns a shared Link, so it stays callable after the model dies and simply does
    // nothing once the link is cleared.
    list.Subscribe(link.get(), [link](void*, TNamedObject* item, TNamedObjectEvent event) {
        return link->model ? link->model->OnEvent(item, event) : TSubscriberResult::Continue;
    });
}

TRecordListModel::~TRecordListModel()
{
    // Clears the link so later list events are ignored.
    link_->model = nullptr;
}

void TRecordListModel::Detach()
{
    // Stops following list events without destroying the model; the rows already held stay.
    link_->model = nullptr;
}

TNamedObject* TRecordListModel::Record(int row) const
{
    // Out-of-range rows give nullptr, which callers treat as "no record".
    return row >= 0 && row < Count() ? rows_[static_cast<size_t>(row)] : nullptr;
}

int TRecordListModel::RowOf(const TNamedObject* record) const
{
    // Linear search over the rows; -1 when the record is not shown.
    auto it = std::find(rows_.begin(), rows_.end(), record);
    return it == rows_.end() ? -1 : static_cast<int>(it - rows_.begin());
}

void TRecordListModel::BeginUpdate()
{
    // Calls may nest; only the matching outermost EndUpdate flushes the queue.
    ++updating_;
}

void TRecordListModel::EndUpdate()
{
    // An unmatched call, an inner call or an empty queue does nothing; otherwise the queued
    // records are appended as one row block at the end.
    if (updating_ == 0 || --updating_ > 0 || pending_.empty())
        return;
    const int first = Count();
    beginInsertRows({}, first, first + static_cast<int>(pending_.size()) - 1);
    rows_.insert(rows_.end(), pending_.begin(), pending_.end());
    std::vector<TNamedObject*>().swap(pending_);  // a whole file's worth: not kept for later
    endInsertRows();
}

TSubscriberResult TRecordListModel::OnEvent(TNamedObject* item, TNamedObjectEvent event)
{
    switch (event) {
    case TNamedObjectEvent::Added: {
        if (!item)
            break;
        // Records read from the file are not news: nobody selects them or writes them back.
        const bool loading = isLoading_ && isLoading_();
        // During an update the record is only queued; it becomes a row, without recordAdded, when
        // EndUpdate runs.
        if (updating_ > 0) {
            pending_.push_back(item);
        } else {
            const int row = Count();
            beginInsertRows({}, row, row);
            rows_.push_back(item);
            endInsertRows();
            // A record added outside an update and outside loading emits recordAdded with its new
            // row already present.
            if (!loading)
                emit recordAdded(item);
        }
        if (!loading)
            emit listAdded(item);
        break;
    }
    case TNamedObjectEvent::Removing: {
        // A record still queued is dropped from the queue and never becomes a row.
        auto p = std::find(pending_.begin(), pending_.end(), item);
        if (p != pending_.end()) {
            pending_.erase(p);
            break;
        }
        const int row = RowOf(item);
        if (row >= 0) {
            beginRemoveRows({}, row, row);
            rows_.erase(rows_.begin() + row);
            // The cached key span is erased along with its row so spans stay aligned with rows;
            // its text stays in the buffer until the cache is dropped.
            if (static_cast<size_t>(row) < keys_.size())
                keys_.erase(keys_.begin() + row);
            endRemoveRows();
        }
        break;
    }
    case TNamedObjectEvent::Removed:
        emit listRemoved();
        break;
    case TNamedObjectEvent::Changed: {
        const int row = RowOf(item);
        // Marking the key unmade makes the next sort rebuild this row's text from the changed
        // record.
        if (row >= 0 && static_cast<size_t>(row) < keys_.size())
            keys_[static_cast<size_t>(row)].made = false;
        if (row >= 0)
            emit dataChanged(index(row, 0), index(row, ColumnCount(kind_) - 1));
        emit listChanged(item);
        break;
    }
    case TNamedObjectEvent::Clear:
        // Wipes rows, the queue and the sort cache inside one reset, so views refetch everything.
        beginResetModel();
        rows_.clear();
        pending_.clear();
        DropSortKeys();
        endResetModel();
        break;
    default:
        break;
    }
    return TSubscriberResult::Continue;
}

QStringView TRecordListModel::SortKey(int row) const
{
    // The key is a view into keyText_, valid only until that buffer next grows.
    const TKeySpan& key = keys_[static_cast<size_t>(row)];
    return QStringView(keyText_.data() + key.at, static_cast<qsizetype>(key.length));
}

void TRecordListModel::MakeSortKey(int row) const
{
    TKeySpan& key = keys_[static_cast<size_t>(row)];
    // A key is built once per cache: its text is appended to the shared buffer and recorded as
    // offset and length.
    if (!key.made) {
        const size_t at = keyText_.size();
        AppendSortText(kind_, keyColumn_, *rows_[static_cast<size_t>(row)], keyText_);
        key = {static_cast<uint32_t>(at), static_cast<uint32_t>(keyText_.size() - at), true};
    }
}

void TRecordListModel::DropSortKeys() const
{
    // Swapping with empty containers releases their memory, not just their contents.
    std::vector<TKeySpan>().swap(keys_);
    std::u16string().swap(keyText_);
}

int TRecordListModel::Compare(int rowA, int rowB, int column) const
{
    TNamedObject* a = Record(rowA);
    TNamedObject* b = Record(rowB);
    if (!a || !b)
        return 0;
    if (IsTextColumn(kind_, column)) {
        // The cache holds keys for one column only, so a new sort column starts it over.
        if (column != keyColumn_) {
            DropSortKeys();
            keyColumn_ = column;
        }
        // A fresh cache is dropped once control returns to the event loop, so it lasts through the
        // sort that is running and no longer.
        if (keys_.empty())
            QTimer::singleShot(0, this, [this] { DropSortKeys(); });
        // Grows the span table to cover every row and reserves about 24 characters of text per
        // row.
        if (keys_.size() < rows_.size()) {
            keys_.resize(rows_.size());
            keyText_.reserve(rows_.size() * 24);
        }
        // Both made before either is looked at: making one may move the buffer.
        MakeSortKey(rowA);
        MakeSortKey(rowB);
        return CompareSortTexts(SortKey(rowA), SortKey(rowB));
    }
    // Date columns go through the shared CompareRecords without caching.
    return CompareRecords(kind_, column, *a, *b);
}

void TRecordListModel::RefreshAll()
{
    // Repaints every cell, e.g. after Now() has moved on and relative texts such as days left have
    // changed.
    if (Count() > 0)
        emit dataChanged(index(0, 0), index(Count() - 1, ColumnCount(kind_) - 1));
}

QModelIndex TRecordListModel::index(int row, int column, const QModelIndex& parent) const
{
    // A flat table: any parent or any row or column out of range gives an invalid index.
    if (parent.isValid() || row < 0 || row >= Count() || column < 0 || column >= ColumnCount(kind_))
        return {};
    return createIndex(row, column);
}

QModelIndex TRecordListModel::parent(const QModelIndex&) const
{
    return {};
}

int TRecordListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : Count();
}

int TRecordListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount(kind_);
}

namespace {
// The column a row's note joins: the names of the people a holiday greets, else the first text.
int NoteColumn(TListKind kind)
{
    return kind == TListKind::Holidays ? col::HolidayNames : col::PersonName;
}
} // namespace

QVariant TRecordListModel::data(const QModelIndex& index, int role) const
{
    // An invalid index or a row out of range returns an empty QVariant for every role.
    TNamedObject* record = index.isValid() ? Record(index.row()) : nullptr;
    if (!record)
        return {};
    switch (role) {
    case Qt::DisplayRole: {
        // The icon column has no text; its content comes through LettersRole and IconsRole.
        if (index.column() == IconColumn(kind_))
            return {};
        QString text = CellText(kind_, index.column(), *record, Now());
        // When the notes callback returns text for the record, it is appended to the note column
        // after a dash.
        if (notes_ && index.column() == NoteColumn(kind_))
            if (const QString note = notes_(*record); !note.isEmpty())
                text += QStringLiteral(" — ") + note;
        return text;
    }
    case Qt::ForegroundRole:
    case Qt::ToolTipRole:
        // A noted cell is coloured in the skin's warning colour and shows the note as its tooltip.
        if (notes_ && index.column() == NoteColumn(kind_))
            if (const QString note = notes_(*record); !note.isEmpty())
                return role == Qt::ToolTipRole ? QVariant(note) : QVariant(TSkinManager::Instance().Current().WarningColour());
        return {};
    case RecordRole:
        // The raw record pointer is passed through as void*; the model does not own it.
        return QVariant::fromValue(static_cast<void*>(record));
    case LettersRole:
        // Letters and images are rebuilt from the record on each request, in the same order as
        // RecordIcons returns them.
        return IconLetters(RecordIcons(kind_, *record));
    case IconsRole: {
        QVariantList images;
        for (const TRowIcon& icon : RecordIcons(kind_, *record))
            images << icon.image;
        return images;
    }
    case Qt::TextAlignmentRole:
        if (kind_ == TListKind::Holidays && index.column() == col::HolidayDays)
            return int(Qt::AlignRight | Qt::AlignVCenter);
        return {};
    default:
        return {};
    }
}

QVariant TRecordListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Only horizontal display text is given; row headers are empty.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    return HeaderText(kind_, section);
}

Qt::ItemFlags TRecordListModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // Rows can be selected but not edited.
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

// --- the proxy -----------------------------------------------------------------------------

TRecordSortFilter::TRecordSortFilter(TListKind kind, QObject* parent)
    : QSortFilterProxyModel(parent), kind_(kind), filter_(DefaultFilter(kind))
{
    // Sorting and filtering are redone whenever the source model changes.
    setDynamicSortFilter(true);
}

void TRecordSortFilter::SetFilter(int filterIndex)
{
    // Setting the filter that is already active skips the refilter.
    if (filterIndex == filter_)
        return;
    filter_ = filterIndex;
    invalidateRowsFilter();
}

void TRecordSortFilter::Refilter()
{
    // Re-runs the filter without changing it; results depend on Now(), so they can change as time
    // passes.
    invalidateRowsFilter();
}

TNamedObject* TRecordSortFilter::Record(const QModelIndex& proxyIndex) const
{
    if (!proxyIndex.isValid())
        return nullptr;
    // Maps the proxy row back to the source row; an unexpected source model gives nullptr.
    auto* model = qobject_cast<TRecordListModel*>(sourceModel());
    return model ? model->Record(mapToSource(proxyIndex).row()) : nullptr;
}

bool TRecordSortFilter::filterAcceptsRow(int sourceRow, const QModelIndex&) const
{
    auto* model = qobject_cast<TRecordListModel*>(sourceModel());
    TNamedObject* record = model ? model->Record(sourceRow) : nullptr;
    // Rows without a record are kept visible.
    return !record || PassesFilter(kind_, filter_, *record, Now());
}

void TRecordSortFilter::setSourceModel(QAbstractItemModel* model)
{
    // Keeps the cast source so lessThan can reach Compare without a cast on every comparison.
    records_ = qobject_cast<TRecordListModel*>(model);
    QSortFilterProxyModel::setSourceModel(model);
}

bool TRecordSortFilter::lessThan(const QModelIndex& left, const QModelIndex& right) const
{
    // Sorts by the column of the left index; with no TRecordListModel source nothing is ever less.
    return records_ && records_->Compare(left.row(), right.row(), left.column()) < 0;
}

} // namespace orlinda
