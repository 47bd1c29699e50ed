// The main window's three lists: rows following the lists' events, icon letters and hover
// hints, sorting and its saved state, filters, type-ahead, auto-fit and column layouts.
#include "core/Clock.h"
#include "core/DateTime.h"
#include "model/Holiminder.h"
#include "model/Identity.h"
#include "model/Reminder.h"
#include "ui/lists/ListModels.h"
#include "ui/lists/ListView.h"
#include "ui/widgets/HoverHint.h"

#include <QHeaderView>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

using namespace orlinda;

namespace {

// Every test installs a clock fixed at this moment (see init), so relative results such as "later
// today", "in 5 days" and the holiday day counts are all measured from it.
const TDateTime kNow = EncodeDateTime(2026, 3, 10, 14, 30, 0); // a Tuesday

// Builds a person that belongs to no list. female sets FSex to SexFemale and otherwise leaves it
// empty. channel is stored as the CongratType option and vk as the URLVkontakte option. A zero
// birthday means none is set.
std::unique_ptr<TIdentity> Person(const std::u16string& name, bool female = false, int channel = 0,
                                  const std::string& email = "", const std::string& vk = "", TDateTime birthday = 0)
{
    auto p = std::make_unique<TIdentity>();
    // The key is made from the object's address, so two records alive at the same time never share
    // one; it changes from run to run, so no assertion compares it.
    p->FName = "P" + std::to_string(reinterpret_cast<uintptr_t>(p.get()));
    p->FDisplayName = name;
    p->FSex = female ? SexFemale : "";
    p->FEmail = email;
    p->FBirthday = birthday;
    // The icon rows expect channel 0 to show E and 1 to show V. A missing address for that channel
    // adds a warning letter after it: e for no e-mail, v for no VKontakte page.
    p->SetIntOption(IdentityOptions::CongratType, channel);
    p->SetOption(IdentityOptions::URLVkontakte, vk);
    return p;
}

// Builds a reminder whose start and next due moment are both next, so a zero next means the
// reminder has no due moment; enabled is stored as 1 or 0, and sound and days are kept as given.
std::unique_ptr<TReminder> Reminder(const std::u16string& text, TDateTime next, int kind = ReminderOnce,
                                    const std::string& sound = "", bool enabled = true, const std::string& days = "")
{
    auto r = std::make_unique<TReminder>();
    r->FName = "R" + std::to_string(reinterpret_cast<uintptr_t>(r.get()));
    r->FText = text;
    r->FStart = next;
    r->FNext = next;
    r->FKind = kind;
    r->FSound = sound;
    r->FEnabled = enabled ? 1 : 0;
    r->FWeekDays = days;
    return r;
}

// Builds a holiday binding under a caller-chosen key. It defaults to countries "Russian" and
// category "State" with an empty names text.
std::unique_ptr<THoliminder> Binding(const std::string& name, const std::u16string& title, TDateTime date,
                                     const std::string& countries = "Russian", const std::string& categories = "State",
                                     const std::u16string& names = u"")
{
    auto b = std::make_unique<THoliminder>();
    b->FName = name;
    b->FTitle = title;
    b->FDate = date;
    b->FCountries = countries;
    b->FCategories = categories;
    b->FNames = names;
    return b;
}

// Reads one column's display text row by row through the view's proxy, so the result follows the
// current sort and filter, not the order in which records were added to the list.
QStringList Column(TListView& view, int column)
{
    QStringList texts;
    for (int r = 0; r < view.Proxy()->rowCount(); ++r)
        texts << view.Proxy()->index(r, column).data().toString();
    return texts;
}

} // namespace

// Each test builds its own lists, models and views. The only shared state is the fixed clock,
// reset and installed in init and removed in cleanup, so a test that moves it cannot affect the
// next.
class TestListModels : public QObject {
    Q_OBJECT

    TFixedClock clock_{kNow, 100000};

private slots:
    // Both the time and the tick are reset because a test may change either; SetClock then makes
    // the code under test read this clock.
    void init()
    {
        clock_.Set(kNow);
        clock_.SetTick(100000);
        SetClock(&clock_);
    }
    // Unregisters the clock so nothing reads it after the test.
    void cleanup() { SetClock(nullptr); }

    // kind is a TListKind value as int (the rows use 0, 2 and 3, built below as people, reminders
    // and holidays). record indexes the list built for that kind, and letters is the whole
    // expected icon string. position picks the character whose hover hint is compared.
    void iconLettersAndHints_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("record");
        QTest::addColumn<QString>("letters");
        QTest::addColumn<int>("position");
        QTest::addColumn<QString>("hint");
        // People: sex, channel, a warning when the channel's address is missing.
        QTest::newRow("woman on VKontakte without a page") << 0 << 0 << "WVv  " << 2
                                                           << "Не указан адрес страницы Вконтакте. Поздравления не будут отправляться";
        // Position 1 is the channel letter: E with an e-mail present, so no warning letter follows
        // it.
        QTest::newRow("man by e-mail") << 0 << 1 << "ME   " << 1 << "Отправлять поздравление по E-mail";
        QTest::newRow("man without e-mail") << 0 << 2 << "MEe  " << 2
                                            << "Не указан E-mail. Поздравления не будут отправляться";
        // Position 0 is the sex letter, whose hint names the sex.
        QTest::newRow("woman on the Odnoklassniki forum") << 0 << 3 << "WFo  " << 0 << "Женщина";
        // Every expected string is five characters, padded with spaces; position 3 here is
        // padding, and its hint is empty.
        QTest::newRow("past the icons") << 0 << 1 << "ME   " << 3 << "";
        // Record 4 has its sex reset with SetSex(0) and shows U, unlike the men built with an
        // empty FSex, which show M.
        QTest::newRow("sex not known") << 0 << 4 << "UE   " << 0
                                       << "Пол не указан: поздравления подбираются такие, что подходят и мужчине, и женщине";
        // Reminders: off, the kind only with a sound setting, the sound.
        QTest::newRow("off, without sound setting") << 2 << 0 << "D    " << 0 << "Напоминание отключено";
        // Reminder b is enabled, repeats on weekdays with days "731" and has the sound
        // "1|0|10|x.wav"; the hint lists the days starting from Monday.
        QTest::newRow("weekdays, endless sound") << 2 << 1 << "wR   " << 0
                                                 << "Напоминать в следующие дни недели: Понедельник, Среда, Воскресенье";
        // Position 1 is R for that sound setting, whose hint says the sound plays endlessly.
        QTest::newRow("weekdays sound") << 2 << 1 << "wR   " << 1 << "Проигрывать звук бесконечно";
        // Reminder c's sound setting starts with 0, and no sound letter follows its d.
        QTest::newRow("daily, sound switched off") << 2 << 2 << "d    " << 0 << "Ежедневное напоминание";
        // Reminder d is disabled, so D comes first, then y for yearly, then S at position 2 for
        // "1|3|10|x.wav". A one-time reminder has no kind letter, so reminder a shows only D.
        QTest::newRow("yearly, off, three plays") << 2 << 3 << "DyS  " << 2 << "Проиграть звук";
        // Holidays: countries, then categories.
        QTest::newRow("state holiday of both countries") << 3 << 0 << "RUs  " << 1 << "Отмечается на Украине";
        // With no countries, the Private category alone gives an upper-case P, unlike the
        // lower-case s and p of other categories.
        QTest::newRow("birthday") << 3 << 1 << "P    " << 0 << "Личный праздник";
        // Country R first, then p for the Professional category at position 1.
        QTest::newRow("professional") << 3 << 2 << "Rp   " << 1 << "Профессиональный праздник";
    }

    // Builds the whole list for the row's kind so record indexes match the data rows. It then
    // checks IconLetters(RecordIcons(...)) against letters, and IconHint for the single character
    // at position.
    void iconLettersAndHints()
    {
        QFETCH(int, kind);
        QFETCH(int, record);
        QFETCH(QString, letters);
        QFETCH(int, position);
        QFETCH(QString, hint);
        std::vector<std::unique_ptr<TNamedObject>> records;
        if (kind == 0) {
            records.push_back(Person(u"Анна", true, 1));
            records.push_back(Person(u"Иван", false, 0, "ivan@example.org"));
            records.push_back(Person(u"Пётр", false, 0));
            records.push_back(Person(u"Ольга", true, 4));
            records.push_back(Person(u"Саша Бондаренко", false, 0, "sasha@example.org"));
            // Only this man has his sex reset; the others keep the empty FSex from Person.
            static_cast<TIdentity&>(*records.back()).SetSex(0);
        } else if (kind == 2) {
            records.push_back(Reminder(u"a", kNow, ReminderOnce, "", false));
            records.push_back(Reminder(u"b", kNow, ReminderWeekDays, "1|0|10|x.wav", true, "731"));
            records.push_back(Reminder(u"c", kNow, ReminderDaily, "0|3|10|x.wav"));
            records.push_back(Reminder(u"d", kNow, ReminderYearly, "1|3|10|x.wav", false));
        } else {
            records.push_back(Binding("3", u"Новый год", kNow, "Russian,Ukrainian", "State"));
            records.push_back(Binding("1", u"День рождения", kNow, "", "Private"));
            records.push_back(Binding("40", u"День учителя", kNow, "Russian", "Professional"));
        }
        // The cast relies on the data rows' kind numbers meaning the same lists as the branches
        // above.
        const auto listKind = static_cast<TListKind>(kind);
        const TNamedObject& r = *records[static_cast<size_t>(record)];
        const QString got = IconLetters(RecordIcons(listKind, r));
        QCOMPARE(got, letters);
        // The hint is looked up by the letter taken from the computed string, together with the
        // record.
        QCOMPARE(IconHint(listKind, got[position], &r), hint);
    }

    // Needs a real shown view because HintAt works from on-screen cell geometry. x offsets inside
    // the icon cell pick an icon, and the name column's width decides whether a name needs a hint.
    void hoverHintFollowsTheIconUnderTheMouse()
    {
        TIdentityList list;
        list.Add(Person(u"Анна Смирнова", true, 1));
        TRecordListModel model(list, TListKind::People);
        TListView view(&model);
        view.resize(600, 300);
        view.show();
        // Cell rectangles only mean something once the window is exposed.
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        const QModelIndex cell = view.Proxy()->index(0, col::PersonIcons);
        const QRect r = view.visualRect(cell);
        // 2 * kIconWidth + 3 from the cell's left edge lands inside the third icon, the VKontakte
        // warning for a person with no page; left + 5 below lands in the first, the sex icon.
        QCOMPARE(view.HintAt(QPoint(r.left() + 2 * kIconWidth + 3, r.center().y())),
                 QStringLiteral("Не указан адрес страницы Вконтакте. Поздравления не будут отправляться"));
        QCOMPARE(view.HintAt(QPoint(r.left() + 5, r.center().y())), QStringLiteral("Женщина"));
        // A short name in a wide column has no hint; a name wider than its column has itself.
        const QRect name = view.visualRect(view.Proxy()->index(0, 0));
        // The rectangle was read before resizing; a column's left edge does not move when only its
        // own width changes, so the same point stays over the name. At 300 px the name fits and
        // has no hint.
        view.setColumnWidth(0, 300);
        QCOMPARE(view.HintAt(QPoint(name.left() + 5, name.center().y())), QString());
        view.setColumnWidth(0, 30);
        // At 30 px the name is cut, so its full text becomes the hint.
        QCOMPARE(view.HintAt(QPoint(name.left() + 5, name.center().y())), QStringLiteral("Анна Смирнова"));
    }

    // The names column gets a hint only when its text does not fit. After a mouse move the hint
    // first waits, and HintHtml wraps long texts to a fixed width.
    void hoverHintOverTheNamesToCongratulateWaitsAndWraps()
    {
        THoliminderList list;
        auto b = Binding("40", u"День учителя", kNow, "Russian", "Professional");
        b->FNames = u"Анна Смирнова, Иван Петров, Ольга Николаевна Кузнецова";
        list.Add(std::move(b));
        TRecordListModel model(list, TListKind::Holidays);
        TListView view(&model);
        view.resize(600, 300);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        // 60 px is far narrower than the three names, so the whole names text is the hint.
        view.setColumnWidth(col::HolidayNames, 60);
        const QRect names = view.visualRect(view.Proxy()->index(0, col::HolidayNames));
        const QPoint at(names.left() + 5, names.center().y());
        QCOMPARE(view.HintAt(at), QStringLiteral("Анна Смирнова, Иван Петров, Ольга Николаевна Кузнецова"));
        // At 580 px the same text fits and the hint is empty; the rectangle is read again after
        // the resize.
        view.setColumnWidth(col::HolidayNames, 580);
        QCOMPARE(view.HintAt(QPoint(view.visualRect(view.Proxy()->index(0, col::HolidayNames)).left() + 5,
                                    names.center().y())),
                 QString());
        // Narrowed again so the mouse move below lands on a cell that has a hint to wait for.
        view.setColumnWidth(col::HolidayNames, 60);
        // The hint waits for the hint pause before it shows.
        QTest::mouseMove(view.viewport(), at);
        // After the move the hint is pending, not yet shown, and already holds its text.
        QVERIFY(view.Hint().Waiting());
        QCOMPARE(view.Hint().Text(), QStringLiteral("Анна Смирнова, Иван Петров, Ольга Николаевна Кузнецова"));
        // HideHint also cancels a hint that is still waiting.
        view.HideHint();
        QVERIFY(!view.Hint().Waiting());
        // A long hint is wrapped at 180 px, a short one is not.
        const QString wrapped = THoverHint::HintHtml(view.Hint().Text(), view.fontMetrics());
        // HintHtml takes the font metrics because wrapping depends on how wide the text renders:
        // the long names text gets a width attribute, the one-word sex hint none.
        QVERIFY(wrapped.contains(QStringLiteral("width=\"180\"")));
        QVERIFY(!THoverHint::HintHtml(QStringLiteral("Женщина"), view.fontMetrics()).contains(QStringLiteral("width")));
    }

    // CellText is checked directly against the fixed now. Line breaks in a reminder text become a
    // space. The due column shows only the time when due on now's own day, date and time on
    // another day, and nothing for zero.
    void cellTexts()
    {
        auto r = Reminder(u"Позвонить\r\nмаме", EncodeDateTime(2026, 3, 10, 9, 5, 0));
        // "\r\n" becomes a single space, not two.
        QCOMPARE(CellText(TListKind::Reminders, 0, *r, kNow), QStringLiteral("Позвонить маме"));
        // Due at 9:05 on now's day: the time only, with no leading zero on the hour.
        QCOMPARE(CellText(TListKind::Reminders, 1, *r, kNow), QStringLiteral("9:05:00"));
        r->FNext = EncodeDateTime(2026, 3, 11, 18, 0, 0);
        // On the next day the date comes first, with day and month zero-padded.
        QCOMPARE(CellText(TListKind::Reminders, 1, *r, kNow), QStringLiteral("11.03.2026 18:00:00"));
        r->FNext = 0;
        // Zero, a reminder with no due moment, shows an empty cell.
        QCOMPARE(CellText(TListKind::Reminders, 1, *r, kNow), QString());
        auto p = Person(u"Анна");
        // A person with birthday 0 shows an empty birthday column.
        QCOMPARE(CellText(TListKind::People, 1, *p, kNow), QString());
        p->FBirthday = EncodeDate(1990, 3, 5);
        QCOMPARE(CellText(TListKind::People, 1, *p, kNow), QStringLiteral("05.03.1990"));
        auto b = Binding("3", u"x", EncodeDate(2026, 3, 17));
        // The days column is the holiday's date minus now's date: a date seven days ahead shows 7.
        QCOMPARE(CellText(TListKind::Holidays, col::HolidayDays, *b, kNow), QStringLiteral("7"));
    }

    // Checks that the model follows the list's add, change, delete and clear events, and that
    // recordAdded is held back while the loading callback returns true. BeginUpdate/EndUpdate
    // turns many additions into one insertion.
    void rowsFollowTheListEvents()
    {
        TReminderList list;
        bool loading = false;
        // The callback is read at each addition, so flipping loading between Add calls changes the
        // outcome.
        TRecordListModel model(list, TListKind::Reminders, [&] { return loading; });
        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
        QSignalSpy added(&model, &TRecordListModel::recordAdded);
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);

        list.Add(Reminder(u"one", kNow));
        QCOMPARE(model.rowCount(), 1);
        // recordAdded fires for an addition made while not loading.
        QCOMPARE(added.count(), 1);
        loading = true;
        list.Add(Reminder(u"two", kNow));
        QCOMPARE(added.count(), 1); // rows loaded from the file are not selected
        loading = false;

        // A bulk load arrives in one insertion.
        inserted.clear();
        // Between BeginUpdate and EndUpdate the model keeps reporting the old count, 2, while the
        // list grows to 52.
        model.BeginUpdate();
        for (int i = 0; i < 50; ++i)
            list.Add(Reminder(u"bulk", kNow));
        QCOMPARE(model.rowCount(), 2);
        model.EndUpdate();
        QCOMPARE(model.rowCount(), 52);
        // EndUpdate announces all 50 new rows in one rowsInserted signal.
        QCOMPARE(inserted.count(), 1);

        // The pointer is kept to check, after row 0 is deleted, that this record has moved up to
        // row 0.
        TReminder* second = list.Get(1);
        second->FText = u"changed";
        // A record's change reaches the model only through Notify; the model then emits one
        // dataChanged and shows the new text.
        list.Notify(second, TNamedObjectEvent::Changed);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(model.index(1, 0).data().toString(), QStringLiteral("changed"));

        // Deleting the first record leaves 51 rows.
        list.Delete(0);
        QCOMPARE(model.rowCount(), 51);
        QCOMPARE(model.Record(0), static_cast<TNamedObject*>(second));
        // Clear leaves the model with no rows.
        list.Clear();
        QCOMPARE(model.rowCount(), 0);
    }

    // The model subscribes to the list. After the model is destroyed the list must still accept
    // additions without calling into it, so the test passes when the second Add completes and the
    // count reaches 2.
    void aModelGoneBeforeItsListIsNotCalled()
    {
        TIdentityList list;
        {
            TRecordListModel model(list, TListKind::People);
            // This addition still reaches the live model.
            list.Add(Person(u"a"));
        }
        list.Add(Person(u"b")); // the subscriber of the gone model does nothing
        QCOMPARE(list.Count(), 2);
    }

    // A sort state prints as the column's section plus one, with a minus sign for the order these
    // checks show as nearest first (days 2, 5, 10) or A to Z. The holiday list starts sorted on
    // the days column.
    void holidayListSortsByDaysAndKeepsTheSortState()
    {
        THoliminderList list;
        list.Add(Binding("10", u"Б праздник", EncodeDate(2026, 3, 20)));
        list.Add(Binding("11", u"А праздник", EncodeDate(2026, 3, 12)));
        list.Add(Binding("1", u"В день рождения", EncodeDate(2026, 3, 15), "", "Private"));
        TRecordListModel model(list, TListKind::Holidays);
        TListView view(&model);
        // The default -4 is days ascending, so the binding 2 days ahead comes first.
        QCOMPARE(FormatSortState(view.SortState()), std::string("-4"));
        QCOMPARE(Column(view, col::HolidayDays), (QStringList{"2", "5", "10"}));

        QSignalSpy saved(&view, &TListView::sortChangedByUser);
        // Clicking the column already sorted reverses it and drops the minus sign.
        view.HeaderClicked(col::HolidayDays);
        QCOMPARE(FormatSortState(view.SortState()), std::string("4"));
        QCOMPARE(Column(view, col::HolidayDays), (QStringList{"10", "5", "2"}));
        // A different column starts in ascending order.
        view.HeaderClicked(col::HolidayDate);
        QCOMPARE(FormatSortState(view.SortState()), std::string("-3"));
        QCOMPARE(Column(view, col::HolidayDate), (QStringList{"12.03.2026", "15.03.2026", "20.03.2026"}));
        // Title is section 0, and its state prints as -1.
        view.HeaderClicked(col::HolidayTitle);
        QCOMPARE(Column(view, 0), (QStringList{"А праздник", "Б праздник", "В день рождения"}));
        // The icon column does not sort and leaves the state alone.
        view.HeaderClicked(col::HolidayIcons);
        // The state is still the -1 left by the title click.
        QCOMPARE(FormatSortState(view.SortState()), std::string("-1"));
        // Only the three sorting clicks emitted sortChangedByUser.
        QCOMPARE(saved.count(), 3);
        // The header's sort indicator stays on the title section.
        QCOMPARE(view.header()->sortIndicatorSection(), 0);

        // A changed record moves to its place.
        THoliminder* a = list.Get(1);
        // Record 1 is "А праздник", first by title. Once renamed and notified it moves to the end
        // without another header click.
        a->FTitle = u"Я праздник";
        list.Notify(a, TNamedObjectEvent::Changed);
        QCOMPARE(Column(view, 0).last(), QStringLiteral("Я праздник"));
    }

    // Under the default name sort the empty name goes after every real name, and case is ignored,
    // so "борис" follows "Анна". Sorting by birthday puts the zero birthday last as well.
    void emptyNamesAndMissingDatesSortLast()
    {
        TIdentityList list;
        list.Add(Person(u"", false, 0, "", "", EncodeDate(1980, 1, 1)));
        list.Add(Person(u"борис", false, 0, "", "", 0));
        list.Add(Person(u"Анна", false, 0, "", "", EncodeDate(1990, 1, 1)));
        TRecordListModel model(list, TListKind::People);
        TListView view(&model);
        QCOMPARE(Column(view, 0), (QStringList{"Анна", "борис", ""}));
        view.HeaderClicked(col::PersonBirthday);
        // The birthday column sorts by date value, with the person who has no date last.
        QCOMPARE(Column(view, 1), (QStringList{"01.01.1980", "01.01.1990", ""}));
    }

    // Each filter shows a subset of the six reminders below, in list order.
    void reminderFilters_data()
    {
        QTest::addColumn<int>("filter");
        QTest::addColumn<QStringList>("shown");
        // All shows even the disabled reminder and the one that has fired.
        QTest::newRow("all") << filter::RemindersAll << QStringList{"fired", "later today", "in 5 days", "in 20 days", "in 40 days", "off"};
        // Today keeps only the reminder due 0.1 day after now; the fired one with no due moment is
        // not counted as today.
        QTest::newRow("today") << filter::RemindersToday << QStringList{"later today"};
        // A one-time reminder that has fired (no due moment) counts as long past.
        QTest::newRow("a week ahead") << filter::RemindersWeek << QStringList{"fired", "later today", "in 5 days"};
        // A month reaches 20 days ahead but not 40.
        QTest::newRow("a month ahead") << filter::RemindersMonth
                                       << QStringList{"fired", "later today", "in 5 days", "in 20 days"};
        // Active drops the fired reminder and the disabled one, whatever their dates.
        QTest::newRow("active only") << filter::RemindersActive
                                     << QStringList{"later today", "in 5 days", "in 20 days", "in 40 days"};
    }

    // Six reminders with due moments from none to 50 days ahead, the last one disabled. The sort
    // state is set before filtering, so Column returns rows in the order the data rows list.
    void reminderFilters()
    {
        QFETCH(int, filter);
        QFETCH(QStringList, shown);
        TReminderList list;
        // FNext 0 gives a one-time reminder with nothing left to fire.
        list.Add(Reminder(u"fired", 0));
        list.Add(Reminder(u"later today", kNow + 0.1));
        list.Add(Reminder(u"in 5 days", kNow + 5));
        list.Add(Reminder(u"in 20 days", kNow + 20));
        list.Add(Reminder(u"in 40 days", kNow + 40));
        list.Add(Reminder(u"off", kNow + 50, ReminderOnce, "", false));
        TRecordListModel model(list, TListKind::Reminders);
        TListView view(&model);
        view.SetSortState({-1, false});
        view.SetFilter(filter);
        QCOMPARE(Column(view, 0), shown);
    }

    // The holiday view starts with the month filter. Narrowing it to a week hides the row 10 days
    // ahead, which clears the selection rather than keep a hidden row selected. Widening it brings
    // the row back, still unselected.
    void aFilterThatHidesTheSelectedRowClearsTheSelection()
    {
        THoliminderList list;
        list.Add(Binding("10", u"сегодня", kNow));
        list.Add(Binding("11", u"через 10 дней", kNow + 10));
        TRecordListModel model(list, TListKind::Holidays);
        TListView view(&model);
        QCOMPARE(view.Proxy()->Filter(), filter::HolidaysMonth);
        QVERIFY(view.SelectRecord(list.Get(1)));
        QCOMPARE(view.SelectedRecord(), static_cast<TNamedObject*>(list.Get(1)));
        view.SetFilter(filter::HolidaysWeek);
        QCOMPARE(view.SelectedRecord(), nullptr);
        QCOMPARE(Column(view, 0), QStringList{"сегодня"});
        view.SetFilter(filter::HolidaysMonth);
        QCOMPARE(view.Proxy()->rowCount(), 2);
        QCOMPARE(view.SelectedRecord(), nullptr);
    }

    // A list nobody sees keeps no row layout; shown, it has one, with the record selected
    // meanwhile in view.
    void aHiddenListIsLaidOutWhenShown()
    {
        // 300 bindings with keys 100 to 399, titles cycling through 30 letters and dates spread
        // over 25 days give far more rows than a 200 px view can show.
        THoliminderList list;
        for (int i = 0; i < 300; ++i)
            list.Add(Binding(std::to_string(100 + i), u"праздник " + std::u16string(1, u'а' + i % 30), kNow + i % 25));
        TRecordListModel model(list, TListKind::Holidays);
        TListView view(&model);
        view.resize(400, 200);
        // Row 290 is selected while the view is still hidden.
        QVERIFY(view.SelectRecord(list.Get(290)));
        QCoreApplication::processEvents();
        // Even after the event loop has run, the hidden view finds no index at a point because it
        // has no row layout yet.
        QVERIFY(!view.indexAt(QPoint(5, 5)).isValid());
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        // Once shown, it lays out rows, and the selected row is scrolled so that its centre lies
        // inside the viewport.
        QVERIFY(view.indexAt(QPoint(5, 5)).isValid());
        const QRect selected = view.visualRect(view.currentIndex());
        QVERIFY(!selected.isEmpty());
        QVERIFY(view.viewport()->rect().contains(selected.center()));
    }

    // TypeAhead takes the typed text and a time in ms. Keys within a second of the last one extend
    // a case-folded buffer, and the first visible row whose name or birthday text contains the
    // buffer is selected.
    void typeAheadWithItsOneSecondReset()
    {
        TIdentityList list;
        list.Add(Person(u"Анна Смирнова"));
        list.Add(Person(u"Иван Петров"));
        list.Add(Person(u"Пётр Иванов", false, 0, "", "", EncodeDate(1985, 7, 14)));
        list.Add(Person(u"Ольга Ветрова"));
        TRecordListModel model(list, TListKind::People);
        TListView view(&model);
        auto selected = [&] {
            auto* p = dynamic_cast<TIdentity*>(view.SelectedRecord());
            return p ? QString::fromStdU16String(p->FDisplayName) : QString();
        };
        // "в" then "е" within a second: the first visible name holding "ве".
        QVERIFY(view.TypeAhead(QStringLiteral("в"), 1000));
        // At 1000 ms the buffer is "в". In name order the first match is Анна Смирнова, through
        // "Смирнова".
        QCOMPARE(selected(), QStringLiteral("Анна Смирнова"));
        // 900 ms later the buffer grows to "ве". Иван Петров lacks it, so Ольга Ветрова matches
        // despite her capital В.
        QVERIFY(view.TypeAhead(QStringLiteral("е"), 1900));
        QCOMPARE(view.TypeAheadBuffer().Buffer(), QStringLiteral("ве"));
        QCOMPARE(selected(), QStringLiteral("Ольга Ветрова"));
        // After more than a second a new search starts ("веп" would find nobody).
        QVERIFY(view.TypeAhead(QStringLiteral("П"), 3000));
        // 1100 ms after the last key the buffer restarts, and the capital П is stored folded as
        // "п".
        QCOMPARE(view.TypeAheadBuffer().Buffer(), QStringLiteral("п"));
        QCOMPARE(selected(), QStringLiteral("Иван Петров"));
        // Birthdays are searched as their date text.
        QVERIFY(view.TypeAhead(QStringLiteral("14.07"), 5000));
        // The whole string arrives at once, and "14.07" matches Пётр Иванов's birthday text.
        QCOMPARE(selected(), QStringLiteral("Пётр Иванов"));
        // Characters outside the searchable set do nothing.
        QVERIFY(!view.TypeAhead(QStringLiteral("ё!"), 7000));
        // TypeAhead returned false and left the selection alone.
        QCOMPARE(selected(), QStringLiteral("Пётр Иванов"));
    }

    // Expected widths are given per column in section order. In each layout the constant
    // subtracted from the width equals the fixed columns plus 25: 125 = 100 + 25, 160 = 135 + 25,
    // 165 = 80 + 60 + 25. The name column, and for holidays the people column too, takes what
    // remains after the icon column.
    void autoFitWidths_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("width");
        QTest::addColumn<QList<int>>("widths");
        const int p = IconColumnWidth(TListKind::People);
        const int h = IconColumnWidth(TListKind::Holidays);
        // For people at 600 px the name gets 600 - p - 125, the birthday 100 and the icons p.
        QTest::newRow("people") << 0 << 600 << QList<int>{600 - p - 125, 100, p};
        // Reminders are expected with the same icon width p as people.
        QTest::newRow("reminders") << 2 << 600 << QList<int>{600 - p - 160, 135, p};
        // r = W - 165: from 240 on name and people share it; below they get 16 more each.
        QTest::newRow("holidays, wide") << 3 << 900 << QList<int>{(900 - h - 165) / 2, (900 - h - 165) / 2, 80, 60, h};
        QTest::newRow("holidays, narrow") << 3 << 500
                                          << QList<int>{(500 - h - 165) / 2 + 16, (500 - h - 165) / 2 + 16, 80, 28, h};
        // Width 239 + 165 + h leaves r = 239, and 239 / 2 truncates to 119. Since r is under 240,
        // the 60 px column drops to 28, and the 32 px it gives up go 16 to each shared column,
        // making them 135 each.
        QTest::newRow("holidays, r = 239 truncates towards zero") << 3 << 239 + 165 + h
                                                                  << QList<int>{119 + 16, 119 + 16, 80, 28, h};
    }

    // AutoFitWidths returns a vector, copied into a QList only to compare with the data row.
    void autoFitWidths()
    {
        QFETCH(int, kind);
        QFETCH(int, width);
        QFETCH(QList<int>, widths);
        const std::vector<int> got = AutoFitWidths(static_cast<TListKind>(kind), width);
        QCOMPARE(QList<int>(got.begin(), got.end()), widths);
    }

    // The sort's own case folding gives what Qt's does, character by character (every
    // character of the basic plane, and a pair beyond it), and whole names sort alike.
    void caseFoldingIsQtsOwn()
    {
        // Each code point below 0x10000 is folded alone by AppendCaseFolded and compared with
        // QString::toCaseFolded. Surrogates are skipped because a lone surrogate is not a
        // character. A failure names the code point in four hex digits.
        for (char32_t c = 0; c <= 0xFFFF; ++c) {
            if (QChar::isSurrogate(c))
                continue;
            const std::u16string one(1, static_cast<char16_t>(c));
            std::u16string folded;
            AppendCaseFolded(one, folded);
            if (QString::fromStdU16String(folded) != QString::fromStdU16String(one).toCaseFolded())
                QFAIL(qPrintable(QStringLiteral("U+%1").arg(static_cast<uint>(c), 4, 16, QLatin1Char('0'))));
        }
        // A mixed string with a surrogate pair, Cyrillic Ё, Latin Ä and Ǆ checks the folding of a
        // whole string, including the pair, against Qt.
        const std::u16string deseret = u"\U00010400 Ёлка ÄBC Ǆ";  // a capital beyond the basic plane
        std::u16string folded;
        AppendCaseFolded(deseret, folded);
        QCOMPARE(QString::fromStdU16String(folded), QString::fromStdU16String(deseret).toCaseFolded());
    }

    // Column order prints as one-based logical column numbers in visual order, and widths print as
    // their own text. Restoring both on a fresh view of the same kind reproduces them.
    void columnLayoutRoundTrip()
    {
        THoliminderList list;
        TRecordListModel model(list, TListKind::Holidays);
        TListView view(&model);
        // Moving the days column to the front gives "4,1,2,3,5", so days is logical column 4
        // counted from one.
        view.header()->moveSection(view.header()->visualIndex(col::HolidayDays), 0);
        view.setColumnWidth(col::HolidayTitle, 210);
        view.setColumnWidth(col::HolidayNames, 190);
        const std::string order = view.ColumnOrderText();
        const std::string widths = view.ColumnWidthsText();
        QCOMPARE(order, std::string("4,1,2,3,5"));

        TRecordListModel model2(list, TListKind::Holidays);
        TListView other(&model2);
        // A second view of the same kind restores the saved order and widths.
        other.RestoreColumnLayout(order, widths);
        QCOMPARE(other.ColumnOrderText(), order);
        QCOMPARE(other.ColumnWidthsText(), widths);
        QCOMPARE(other.columnWidth(col::HolidayTitle), 210);
        // A malformed key keeps what came before the bad entry, and the defaults after it.
        TRecordListModel model3(list, TListKind::Holidays);
        TListView third(&model3);
        // In "2,x,1" the first entry puts column 2, the names, first; reading stops at x, so the
        // "1" after it is not applied.
        third.RestoreColumnLayout("2,x,1", "");
        QCOMPARE(third.header()->visualIndex(col::HolidayNames), 0);
    }
};

QTEST_MAIN(TestListModels)
#include "test_ListModels.moc"
