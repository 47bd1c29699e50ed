// The person editor: built on a record, its controls found by object name, acted on,
// accepted, and the record checked.
#include "ModalHelper.h"

#include "core/DateTime.h"
#include "core/OptionsList.h"
#include "model/Holiday.h"
#include "model/Identity.h"
#include "model/NameDaySource.h"
#include "model/PersonNameDay.h"
#include "ui/dialogs/AlphaDialog.h"
#include "ui/editors/DlgEditIdentity.h"
#include "ui/widgets/CheckListView.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include "ui/widgets/DateField.h"
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

using namespace orlinda;
using orlinda::test::WhenModal;

namespace {

// Answers the next message dialog with the button of that caption; text gets its text.
void Answer(const QString& caption, QString* text = nullptr)
{
    // WhenModal takes a callback for the next modal widget, so Answer must be called before the
    // step that opens the box. The caption is captured by value, but text is a pointer, and the
    // string it points to must still exist when the box appears. QVERIFY and QFAIL inside the
    // lambda only return from the lambda while recording the failure.
    WhenModal([caption, text](QWidget* w) {
        auto* dialog = qobject_cast<TAlphaDialog*>(w);
        QVERIFY(dialog);
        if (text)
            *text = dialog->TextLabel()->text();
        // The first button whose caption matches exactly, including case, is clicked. The return
        // then skips the QFAIL, which is reached only when no caption matches.
        for (QPushButton* b : dialog->Buttons())
            if (b->text() == caption) {
                QTest::mouseClick(b, Qt::LeftButton);
                return;
            }
        QFAIL("no such button");
    });
}

} // namespace

// Types a text key by key, Cyrillic letters too (keyClicks takes Latin-1 only).
void Type(QWidget* w, const QString& text)
{
    // Each QChar is sent as a press and a release with Key_unknown, so the widget gets its text
    // from the event's string rather than from a key code. That is how Cyrillic and other
    // non-Latin-1 digits get through.
    for (QChar c : text) {
        QTest::sendKeyEvent(QTest::Press, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
        QTest::sendKeyEvent(QTest::Release, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

// Closes the next message box and keeps what it said.
void AnswerWithItsText(QString& message)
{
    // This reads the label named "AlphaText", or leaves message empty if there is none. It then
    // closes the box instead of clicking a button, so it works whatever the box's buttons are
    // captioned. message is captured by reference and must outlive the box.
    WhenModal([&message](QWidget* w) {
        auto* text = w->findChild<QLabel*>(QStringLiteral("AlphaText"));
        message = text ? text->text() : QString();
        w->close();
    });
}

// The people and holidays lists are filled once in initTestCase and shared by every test. Each
// test builds its own dialog over them and edits a separate TIdentity, so no test changes the
// shared lists.
class TestDlgEditIdentity : public QObject {
    Q_OBJECT

    QTemporaryDir logDir_;
    // The people are ivan (male), anna (female), vera (female) and oleg (male). The spouse lists
    // and the sex-dependent holiday filter in the tests below rely on this mix.
    TIdentityList people_;
    // Holiday ids 10 to 13: one for women, one for men, one for everyone, and id 13, which is
    // hidden.
    THolidayList holidays_;

    // Male is stored as an empty FSex, not as a separate value. The add-mode test confirms this:
    // it expects an empty FSex after "Мужской" is stored. Ownership passes to people_ through the
    // unique_ptr, and the raw pointer is taken before the move.
    TIdentity* AddPerson(const std::string& key, const std::u16string& name, bool female)
    {
        auto p = std::make_unique<TIdentity>();
        p->FName = key;
        p->FDisplayName = name;
        p->FSex = female ? SexFemale : "";
        TIdentity* raw = p.get();
        people_.Add(std::move(p));
        return raw;
    }
    // FName is the id written as decimal text, so "12" names holiday 12 either way. FHolidays
    // strings such as "12=+\r\n" therefore match whichever of the two fields the editor uses as
    // the key. A nonzero hidden keeps the holiday out of the editor's list.
    void AddHoliday(int32_t id, const std::u16string& title, const std::string& sex, int32_t hidden = 0)
    {
        auto h = std::make_unique<THoliday>();
        h->FID = id;
        h->FName = std::to_string(id);
        h->FTitle = title;
        h->FSex = sex;
        h->FHidden = hidden;
        h->FCountries = "Russian";
        h->FCategories = "State";
        holidays_.Add(std::move(h));
    }
    // qFatal aborts the whole test run, not just the current test. A control renamed in the dialog
    // therefore stops every test at its first lookup. The name is converted from Latin-1, which is
    // enough for the ASCII object names used here.
    template <class T>
    static T* Find(QWidget& dialog, const char* name)
    {
        T* w = dialog.findChild<T*>(QString::fromLatin1(name));
        if (!w)
            qFatal("no control %s", name);
        return w;
    }
    // This collects the texts of the rows that VisibleRows reports, in its order. Rows hidden by
    // the sex or the filter are left out, while HolidayList()->count() still counts every listed
    // row.
    static std::vector<QString> VisibleHolidays(TdlgEditIdentity& dialog)
    {
        std::vector<QString> out;
        TCheckListView* list = dialog.HolidayList();
        for (int r : list->VisibleRows())
            out.push_back(list->item(r)->text());
        return out;
    }

private slots:
    // initTestCase runs once before all the other slots. The message log goes into logDir_, which
    // QTemporaryDir removes when the test object is destroyed.
    void initTestCase()
    {
        RegisterMessageLog(logDir_.filePath(QStringLiteral("messages.log")).toStdString());
        AddPerson("ivan", u"Иван Петров", false);
        AddPerson("anna", u"Анна Смирнова", true);
        AddPerson("vera", u"Вера", true);
        AddPerson("oleg", u"Олег", false);
        AddHoliday(10, u"Международный женский день", "Female");
        AddHoliday(11, u"День защитника Отечества", "Male");
        AddHoliday(12, u"Пасха", "");
        AddHoliday(13, u"Скрытый", "", 1);
    }

    // Load with true sets the dialog up for a new record. Every control is expected to be at its
    // first or default choice.
    void addModeStartsEmptyAndStoresEveryField()
    {
        TIdentity person;
        person.FName = "new";
        TdlgEditIdentity dialog(people_, holidays_);
        dialog.Load(person, true);
        QCOMPARE(Find<QLineEdit>(dialog, "edtName")->text(), QString());
        QCOMPARE(Find<QComboBox>(dialog, "cbSex")->currentText(), QStringLiteral("Мужской"));
        QCOMPARE(Find<QComboBox>(dialog, "cbStyle")->currentText(), QStringLiteral("Ты"));
        QCOMPARE(Find<QComboBox>(dialog, "cbTarget")->currentText(), QStringLiteral("Не указано"));
        QCOMPARE(Find<QComboBox>(dialog, "cbCongratType")->currentIndex(), 0);
        // The hidden holiday is not listed.
        QCOMPARE(dialog.HolidayList()->count(), 3);

        // The person is still male, so the spouse box offers only the two women after "nobody".
        // Index 2 is Вера, and her key "vera" is what gets stored.
        Find<QLineEdit>(dialog, "edtName")->setText(QStringLiteral("Пётр"));
        Find<QComboBox>(dialog, "cbStyle")->setCurrentIndex(1);
        Find<QComboBox>(dialog, "cbTarget")->setCurrentIndex(8);
        Find<TDateField>(dialog, "dtBirthday")->setDate(QDate(1980, 4, 12));
        Find<QCheckBox>(dialog, "chkMarriageCongrat")->setChecked(true);
        Find<TDateField>(dialog, "dtMarriage")->setDate(QDate(2005, 6, 25));
        QComboBox* spouse = Find<QComboBox>(dialog, "cbSpouse");
        QCOMPARE(spouse->count(), 3); // nobody, Анна Смирнова, Вера
        QCOMPARE(spouse->itemText(1), QStringLiteral("Анна Смирнова"));
        spouse->setCurrentIndex(2);
        // Row 2 of the three listed holidays is Пасха (id 12). That is why FHolidays comes out as
        // "12=+\r\n".
        dialog.HolidayList()->SetChecked(2, true); // Пасха
        // Channel 2 shows the VKontakte box; its value goes under "URLVkontakte".
        Find<QComboBox>(dialog, "cbCongratType")->setCurrentIndex(2);
        QLineEdit* vk = Find<QLineEdit>(dialog, "edtVkontakte");
        // The stacked widget shows the page that holds the VKontakte field, so choosing a channel
        // switches the page.
        QCOMPARE(Find<QStackedWidget>(dialog, "pcChannel")->currentWidget(), vk->parentWidget());
        vk->setText(QStringLiteral(" https://vk.com/petr "));
        // Store is only meaningful after CheckAndAccept succeeds. The surrounding spaces in the
        // address are trimmed on storing, as the final comparison shows.
        QVERIFY(dialog.CheckAndAccept());
        dialog.Store(person);

        QCOMPARE(person.FDisplayName, std::u16string(u"Пётр"));
        QCOMPARE(person.FSex, std::string());
        QCOMPARE(person.Style(), 1);
        QCOMPARE(person.Target(), 8);
        QCOMPARE(person.FBirthday, EncodeDate(1980, 4, 12));
        QCOMPARE(person.FMarriageCongrat, 1);
        QCOMPARE(person.FMarriageDate, EncodeDate(2005, 6, 25));
        QCOMPARE(person.FSpouse, std::string("vera"));
        QCOMPARE(person.FHolidays, std::string("12=+\r\n"));
        QCOMPARE(person.CongratType(), 2);
        QCOMPARE(person.URLVkontakte(), std::string("https://vk.com/petr"));
    }

    // The source text has "@" lines giving a name, a sex letter and a short form, each followed by
    // "dd.mm title" lines. errors collects parse problems and must stay empty for the rest of the
    // test to mean anything.
    void nameDayIsShownChosenAndStored()
    {
        std::vector<std::string> errors;
        TNameDayCalendar calendar;
        calendar.Assign(ParseNameDaySource("@Татиана f Татьяна\n12.01 мц. Татианы\n04.07 царственной страстотерпицы Татианы\n"
                                           "@Александр m Саша\n23.11 блгв. кн. Александра Невского\n"
                                           "@Александра f Саша\n04.07 царственной страстотерпицы Александры\n",
                                           "t.txt", errors));
        QVERIFY(errors.empty());
        TIdentity person;
        person.FName = "tanya";
        person.FDisplayName = u"Татьяна Ларина";
        person.FSex = SexFemale;
        person.FBirthday = EncodeDate(1993, 1, 20);
        // The dialog gets a pointer to calendar. calendar is declared earlier, so it outlives the
        // dialog.
        TdlgEditIdentity dialog(people_, holidays_);
        dialog.SetNameDays(&calendar, false);
        dialog.Load(person, false);
        // "Татьяна" is found through the "Татиана f Татьяна" line. The source day 12.01 is shown
        // as 25 января, thirteen days later.
        QCOMPARE(dialog.NameDayLine(), QStringLiteral("Именины: 25 января (мц. Татианы)"));
        QLabel* note = Find<QLabel>(dialog, "lblNameDayNote");
        QVERIFY(note->text().contains(QStringLiteral("в настройках")));

        // "Выбрать день..." lists the name's days with their saints; one is chosen.
        QPushButton* choose = Find<QPushButton>(dialog, "btnChooseNameDay");
        QVERIFY(choose->isEnabled());
        // The menu is filled when it is about to show, so the signal is emitted by hand to
        // populate it without opening it on screen.
        emit choose->menu()->aboutToShow();
        QStringList captions;
        QAction* july = nullptr;
        for (QAction* a : choose->menu()->actions()) {
            captions << a->text();
            if (a->text().startsWith(QStringLiteral("17 июля")))
                july = a;
        }
        QVERIFY2(captions.contains(QStringLiteral("25 января (мц. Татианы)")), qPrintable(captions.join(u'|')));
        QVERIFY(captions.contains(QStringLiteral("Не поздравлять с именинами")));
        QVERIFY(july);
        // The source's 04.07 appears as "17 июля", again thirteen days later. What is stored is
        // the source form "04.07", not the shown date.
        july->trigger();
        QCOMPARE(dialog.NameDayLine(), QStringLiteral("Именины: 17 июля (царственной страстотерпицы Татианы)"));
        QVERIFY(dialog.Changed());
        TIdentity stored;
        dialog.Store(stored);
        QCOMPARE(stored.Option(IdentityOptions::NameDay), std::string("04.07"));

        // Another sex makes "Саша" another name; an unknown name says so.
        QLineEdit* name = Find<QLineEdit>(dialog, "edtName");
        // "Саша" is the short form of both Александр (m) and Александра (f), so the current sex
        // picks the name. The person is still female here, which gives Александры; index 0 (male)
        // then gives Александр Невский.
        name->setText(QStringLiteral("Саша"));
        QVERIFY(dialog.NameDayLine().contains(QStringLiteral("Александры")));
        Find<QComboBox>(dialog, "cbSex")->setCurrentIndex(0);
        QVERIFY(dialog.NameDayLine().contains(QStringLiteral("Александра Невского")));
        // Only the first word, «Артур», is looked up. When no name matches, the choose button is
        // disabled.
        name->setText(QStringLiteral("Артур Конан"));
        QCOMPARE(dialog.NameDayLine(), QStringLiteral("Именины: имени «Артур» нет в святцах"));
        QVERIFY(!choose->isEnabled());
    }

    void sexSwitchKeepsTheRelationshipAndDropsAFemaleSpouse()
    {
        // Assign copies ivan into a separate record, so the changes below do not reach the shared
        // list.
        TIdentity* ivan = people_.FindByName("ivan");
        TIdentity person;
        person.Assign(ivan);
        // Target 1 is shown as "Папа" for a man. The same index is shown as "Мама" for a woman
        // after the switch, so the stored number does not change.
        person.SetIntOption(IdentityOptions::Target, 1);
        person.FSpouse = "anna";
        TdlgEditIdentity dialog(people_, holidays_);
        dialog.Load(person, false);
        QComboBox* target = Find<QComboBox>(dialog, "cbTarget");
        QComboBox* spouse = Find<QComboBox>(dialog, "cbSpouse");
        QCOMPARE(target->currentText(), QStringLiteral("Папа"));
        QCOMPARE(spouse->currentText(), QStringLiteral("Анна Смирнова"));
        QCOMPARE(VisibleHolidays(dialog), (std::vector<QString>{u"День защитника Отечества"_qs, u"Пасха"_qs}));

        // Index 1 is the female sex. The spouse list is rebuilt from the men, which drops Анна and
        // returns the choice to "nobody" at index 0 with empty data.
        Find<QComboBox>(dialog, "cbSex")->setCurrentIndex(1);
        QCOMPARE(target->currentIndex(), 1);
        QCOMPARE(target->currentText(), QStringLiteral("Мама"));
        QCOMPARE(spouse->currentIndex(), 0);
        QCOMPARE(spouse->currentData().toString(), QString());
        // The men are offered now, never the person edited.
        QCOMPARE(spouse->count(), 2);
        QCOMPARE(spouse->itemText(1), QStringLiteral("Олег"));
        // The men's day gives way to the women's day, and Пасха (sex "") stays for both.
        QCOMPARE(VisibleHolidays(dialog), (std::vector<QString>{u"Международный женский день"_qs, u"Пасха"_qs}));
    }

    void otherSexHolidaysAreUntickedAndUnknownOptionsKept()
    {
        TIdentity person;
        person.FName = "vera";
        person.FDisplayName = u"Вера";
        person.FSex = SexFemale;
        // The three ticked holidays are 10 (women's), 11 (men's) and 13 (hidden).
        person.FHolidays = "10=+\r\n11=+\r\n13=+\r\n";
        // The options hold a non-number, an out-of-range channel 9, and a key the editor does not
        // know.
        person.FOptions = "FStyle=abc\r\nImportedFrom=vcard\r\nCongratType=9\r\n";
        TdlgEditIdentity dialog(people_, holidays_);
        dialog.Load(person, false);
        // Malformed numbers read as 0.
        QCOMPARE(Find<QComboBox>(dialog, "cbStyle")->currentIndex(), 0);
        QCOMPARE(Find<QComboBox>(dialog, "cbCongratType")->currentIndex(), 0);
        QVERIFY(dialog.CheckAndAccept());
        dialog.Store(person);
        TOptionsList options;
        // The stored options are parsed back with TOptionsList to check the individual keys. The
        // unknown key ImportedFrom survives, and FStyle is rewritten as the "0" the box showed.
        options.SetText(person.FOptions);
        QCOMPARE(options.GetValue("ImportedFrom"), std::string("vcard"));
        QCOMPARE(options.GetValue("FStyle"), std::string("0"));
        // The men's holiday goes; the hidden one is not the editor's to touch.
        QCOMPARE(person.FHolidays, std::string("10=+\r\n13=+\r\n"));
    }

    void emptyNameIsRefusedOnTheFirstPage()
    {
        TIdentity person;
        person.FName = "new";
        TdlgEditIdentity dialog(people_, holidays_);
        dialog.Load(person, true);
        // The tab is moved away from the general page first. This proves that the refusal brings
        // the general page back so the name field can be seen.
        dialog.Tabs()->setCurrentIndex(TdlgEditIdentity::PageChannel);
        Find<QLineEdit>(dialog, "edtName")->setText(QStringLiteral("   "));
        QString shown;
        // "   " is treated as empty, so the name is refused.
        Answer(QStringLiteral("OK"), &shown);
        QVERIFY(!dialog.CheckAndAccept());
        QCOMPARE(shown, QStringLiteral("Пожалуйста, укажите имя человека"));
        QCOMPARE(dialog.Tabs()->currentIndex(), int(TdlgEditIdentity::PageGeneral));
    }

    // Oleg is loaded as an existing record and renamed. The question is asked because the name
    // differs from the loaded one.
    void renameAnsweredNoStaysWithTheNewName()
    {
        TIdentity person;
        person.Assign(people_.FindByName("oleg"));
        TdlgEditIdentity dialog(people_, holidays_);
        dialog.Load(person, false);
        QLineEdit* name = Find<QLineEdit>(dialog, "edtName");
        name->setText(QStringLiteral("Олег Иванович"));
        QString asked;
        Answer(QStringLiteral("Нет"), &asked);
        QVERIFY(!dialog.CheckAndAccept());
        QVERIFY(asked.startsWith(QStringLiteral("Вы изменили имя человека.")));
        // Answering "Нет" keeps the typed name in the box and leaves the dialog unaccepted, so
        // result() is still 0. Asking again and answering "Да" accepts.
        QCOMPARE(name->text(), QStringLiteral("Олег Иванович"));
        QCOMPARE(dialog.result(), 0);
        Answer(QStringLiteral("Да"));
        QVERIFY(dialog.CheckAndAccept());
    }

    // Spaces and tabs around the name are ignored before the comparison, but case is not. So "анна
    // смирнова" does not clash with "Анна Смирнова".
    void duplicateNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("same") << QStringLiteral("Анна Смирнова") << false;
        QTest::newRow("trailing blank") << QStringLiteral("Анна Смирнова ") << false;
        QTest::newRow("leading tab") << QStringLiteral("\tАнна Смирнова") << false;
        QTest::newRow("other case") << QStringLiteral("анна смирнова") << true;
        QTest::newRow("other name") << QStringLiteral("Анна") << true;
    }

    void duplicateNames()
    {
        QFETCH(QString, name);
        QFETCH(bool, accepted);
        TIdentity person;
        person.FName = "new";
        TdlgEditIdentity dialog(people_, holidays_);
        dialog.Load(person, true);
        Find<QLineEdit>(dialog, "edtName")->setText(name);
        // A box is expected only for a refused name, so Answer is registered only in that case.
        QString shown;
        if (!accepted)
            Answer(QStringLiteral("OK"), &shown);
        QCOMPARE(dialog.CheckAndAccept(), accepted);
        if (!accepted)
            QCOMPARE(shown, QStringLiteral("Человек с таким именем уже есть в списке. Пожалуйста, введите другое имя."));
    }

    void anAddressThatWouldReachTheServerAsParametersIsRefused()
    {
        TIdentity person;
        person.FName = "new";
        TdlgEditIdentity dialog(people_, holidays_);
        dialog.Load(person, true);
        Find<QLineEdit>(dialog, "edtName")->setText(QStringLiteral("Глеб"));
        // The text after ">" has the form of an SMTP command parameter. An address like this is
        // refused, while a plain address passes.
        Find<QLineEdit>(dialog, "edtEmail")->setText(QStringLiteral("x@y.z> NOTIFY=SUCCESS"));
        QString shown;
        Answer(QStringLiteral("OK"), &shown);
        QVERIFY(!dialog.CheckAndAccept());
        QVERIFY(shown.startsWith(QStringLiteral("Адрес E-mail указан неверно.")));
        Find<QLineEdit>(dialog, "edtEmail")->setText(QStringLiteral("gleb@example.org"));
        QVERIFY(dialog.CheckAndAccept());
    }

    // The record's own name is already in people_, yet nothing is refused or asked. A name is not
    // counted as a duplicate of itself, and an unchanged name raises no rename question.
    void editingKeepsItsOwnNameWithoutQuestions()
    {
        TIdentity person;
        person.Assign(people_.FindByName("anna"));
        TdlgEditIdentity dialog(people_, holidays_);
        dialog.Load(person, false);
        QVERIFY(dialog.CheckAndAccept());
    }

    void nameFilterFindsTheHolidayTypedInTheWrongLayout()
    {
        TIdentity person;
        person.FName = "new";
        TdlgEditIdentity dialog(people_, holidays_);
        dialog.Load(person, true);
        // The filter also tries the text as if typed on the other keyboard layout.
        Find<QLineEdit>(dialog, "edtFilter")->setText(QStringLiteral("gfc[f")); // "пасха"
        QCOMPARE(VisibleHolidays(dialog), (std::vector<QString>{u"Пасха"_qs}));
        // Matching ignores case. "Международный женский день" also contains "день" but stays
        // hidden, because a new person is male.
        Find<QLineEdit>(dialog, "edtFilter")->setText(QStringLiteral("ДЕНЬ"));
        QCOMPARE(VisibleHolidays(dialog), (std::vector<QString>{u"День защитника Отечества"_qs}));
        // Type-ahead in the list tries the other layout too.
        Find<QLineEdit>(dialog, "edtFilter")->clear();
        // TypeAhead returns true once it has moved the current item. "gf" on the other layout
        // gives "па", which selects Пасха.
        QVERIFY(dialog.HolidayList()->TypeAhead(QStringLiteral("gf"), 5000));
        QCOMPARE(dialog.HolidayList()->currentItem()->text(), QStringLiteral("Пасха"));
    }

    void birthdayWithoutAYearKeepsItsFlagUntilAFullDate()
    {
        TIdentity person;
        person.FName = "imported";
        person.FDisplayName = u"Из адресной книги";
        // 1904 is a leap year, so 29 February can be stored with it. The option marks the year as
        // not known.
        person.FBirthday = EncodeDate(1904, 2, 29);
        person.FOptions = "BirthYearUnknown=TRUE\r\n";
        TdlgEditIdentity dialog(people_, holidays_);
        dialog.Load(person, false);
        QCheckBox* unknown = Find<QCheckBox>(dialog, "chkBirthYearUnknown");
        TDateField* birthday = Find<TDateField>(dialog, "dtBirthday");
        QVERIFY(unknown->isChecked());
        // With the flag set, only the day and month are shown.
        QCOMPARE(birthday->Edit()->text(), QStringLiteral("29.02"));
        dialog.Store(person);
        QCOMPARE(person.FBirthday, EncodeDate(1904, 2, 29));
        QCOMPARE(person.Option("BirthYearUnknown"), std::string("TRUE"));
        // A full date ends it.
        unknown->setChecked(false);
        // The flag is unticked before a real year is entered. After that, Store writes the full
        // date and clears BirthYearUnknown.
        birthday->setDate(QDate(1988, 2, 29));
        dialog.Store(person);
        QCOMPARE(person.FBirthday, EncodeDate(1988, 2, 29));
        QCOMPARE(person.Option("BirthYearUnknown"), std::string());
        // A 1904 date without the flag is an ordinary date.
        person.FBirthday = EncodeDate(1904, 3, 1);
        // The same dialog is loaded again. Load resets the checkbox and the date text from the new
        // record.
        dialog.Load(person, false);
        QVERIFY(!unknown->isChecked());
        QCOMPARE(birthday->Edit()->text(), QStringLiteral("01.03.1904"));
    }

    // Every form must be read as 15 March 1990 and rewritten as dd.MM.yyyy. For example, "15.3.90"
    // pads the month and expands the year to 1990, and non-ASCII digits are read as their values.
    void datesAreTypedAsPeopleWriteThem_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::newRow("dots") << "15.03.1990" << "15.03.1990";
        QTest::newRow("digits") << "15031990" << "15.03.1990";
        QTest::newRow("short") << "15.3.90" << "15.03.1990";
        QTest::newRow("words") << "15 марта 1990" << "15.03.1990";
        QTest::newRow("arabic-indic digits") << "١٥.٠٣.١٩٩٠" << "15.03.1990";
        QTest::newRow("full-width digits") << "１５．０３．１９９０" << "15.03.1990";
    }

    void datesAreTypedAsPeopleWriteThem()
    {
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        TIdentity person;
        person.FName = "new";
        TdlgEditIdentity dialog(people_, holidays_);
        dialog.Load(person, true);
        // Focus and key events need a visible window, so the dialog is shown and the test waits
        // until it is exposed.
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        auto* birthday = Find<TDateField>(dialog, "dtBirthday");
        birthday->setFocus();
        Type(birthday->Edit(), typed);
        // Leaving the box tidies the text; Tab goes on to the next control.
        QTest::keyClick(birthday->Edit(), Qt::Key_Tab);
        QCOMPARE(birthday->Edit()->text(), shown);
        // Tab moves focus to the checkbox that comes next after the birthday box.
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(Find<QCheckBox>(dialog, "chkBirthYearUnknown")));
        dialog.Store(person);
        QCOMPARE(person.FBirthday, EncodeDate(1990, 3, 15));
    }

    void aSexNotKnownIsShownAndKeptUntilTheUserTellsIt()
    {
        TIdentity person;
        person.FName = "imported";
        person.FDisplayName = u"Валя Бондаренко";
        // After SetSex(0) the record reports IsSexUnknown, and the editor shows that as "Не
        // указан".
        person.SetSex(0);
        TdlgEditIdentity dialog(people_, holidays_);
        dialog.Load(person, false);
        auto* sex = Find<QComboBox>(dialog, "cbSex");
        QCOMPARE(sex->currentText(), QStringLiteral("Не указан"));
        // Storing without touching the box keeps the sex unknown.
        dialog.Store(person);
        QVERIFY(person.IsSexUnknown());
        // Index 0 is "Мужской". Storing it clears the SexUnknown option and leaves a male, not
        // female, record.
        sex->setCurrentIndex(0);
        QCOMPARE(sex->currentText(), QStringLiteral("Мужской"));
        dialog.Store(person);
        QVERIFY(!person.IsSexUnknown());
        QVERIFY(!person.IsFemale());
        QCOMPARE(person.Option(IdentityOptions::SexUnknown), std::string());
    }

    void signsAndDoubledMarksAreRefusedUnderTheBox_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("reason");
        // Every bad text must be kept as typed, and the reason under the box must start with the
        // text given here.
        QTest::newRow("minus") << "-1.01.2000" << "Дата пишется без знаков «+» и «-»";
        QTest::newRow("plus") << "+1.01.2000" << "Дата пишется без знаков «+» и «-»";
        QTest::newRow("negative year") << "15.03.-90" << "Дата пишется без знаков «+» и «-»";
        QTest::newRow("two dots") << "15..03.1990" << "Два знака подряд («..»)";
        QTest::newRow("a dot alone") << "." << "Неполная дата";
        QTest::newRow("a stray sign") << "15.03.1990 №" << "В дате не может быть знака «№»";
    }

    void signsAndDoubledMarksAreRefusedUnderTheBox()
    {
        QFETCH(QString, typed);
        QFETCH(QString, reason);
        TIdentity person;
        person.FName = "new";
        TdlgEditIdentity dialog(people_, holidays_);
        dialog.Load(person, true);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        Find<QLineEdit>(dialog, "edtName")->setText(QStringLiteral("Пётр"));
        auto* birthday = Find<TDateField>(dialog, "dtBirthday");
        birthday->setFocus();
        Type(birthday->Edit(), typed);
        QTest::keyClick(birthday->Edit(), Qt::Key_Tab);
        // The text stays as typed, and the reason shows under the box.
        QCOMPARE(birthday->Edit()->text(), typed);
        // A bad date is not treated as an empty field. If it were, it could pass unnoticed as "no
        // birthday".
        QVERIFY(!birthday->IsEmpty());
        auto* under = Find<QLabel>(dialog, "dtBirthdayReason");
        QVERIFY2(under->text().startsWith(reason), qPrintable(under->text()));
        QString message;
        AnswerWithItsText(message);
        QVERIFY(!dialog.CheckAndAccept());
        QVERIFY2(message.contains(QStringLiteral("Дата рождения указана неверно")), qPrintable(message));
    }

    // dateChanged counts: setDate gives 1, and a day taken from the calendar gives 2.
    void aChangedDateIsAnnouncedOnce()
    {
        TIdentity person;
        person.FName = "new";
        TdlgEditIdentity dialog(people_, holidays_);
        dialog.Load(person, true);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        auto* birthday = Find<TDateField>(dialog, "dtBirthday");
        QSignalSpy changed(birthday, &TDateField::dateChanged);
        birthday->setDate(QDate(1990, 3, 15));
        QCOMPARE(changed.count(), 1);
        birthday->setFocus();
        QTest::keyClick(birthday->Edit(), Qt::Key_F4);
        QVERIFY(birthday->PopupVisible());
        emit birthday->Calendar()->activated(QDate(1990, 3, 16));
        QCOMPARE(changed.count(), 2);
        // Typed: one announcement a key; leaving the box and tidying the text adds none.
        birthday->Edit()->clear();
        QCOMPARE(changed.count(), 3);
        Type(birthday->Edit(), QStringLiteral("1.4.90"));
        QCOMPARE(changed.count(), 9);
        QTest::keyClick(birthday->Edit(), Qt::Key_Tab);
        QCOMPARE(birthday->Edit()->text(), QStringLiteral("01.04.1990"));
        QCOMPARE(changed.count(), 9);
    }

    // Ctrl+Tab and Ctrl+Shift+Tab switch the pages wherever the focus is, a drop-down list
    // included (it would take the Tab as a letter to search for).
    void ctrlTabSwitchesPagesFromEveryDropDown()
    {
        // Ctrl+Tab is sent to each drop-down in turn.
        TIdentity person;
        person.FName = "new";
        TdlgEditIdentity dialog(people_, holidays_);
        dialog.Load(person, true);
        dialog.show();
        // The test waits for the window to be active, not just exposed, so that setFocus really
        // gives the box focus.
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        auto* pages = Find<QTabWidget>(dialog, "pcPages");
        const QList<QComboBox*> boxes = dialog.findChildren<QComboBox*>();
        QVERIFY(boxes.size() >= 5);
        for (QComboBox* box : boxes) {
            // This finds the page that contains the box. Boxes on no page are skipped.
            int page = -1;
            for (int i = 0; i < pages->count() && page < 0; ++i)
                if (pages->widget(i)->isAncestorOf(box))
                    page = i;
            if (page < 0)
                continue;
            // Switching to the box's page first makes it visible, so the visibility check that
            // follows only rejects boxes hidden for other reasons.
            pages->setCurrentIndex(page);
            if (!box->isVisible() || !box->isEnabled())
                continue; // a box of a channel not chosen, or one that cannot be used now
            box->setFocus(Qt::TabFocusReason);
            QVERIFY2(box->hasFocus(), qPrintable(box->objectName()));
            QTest::keyClick(box, Qt::Key_Tab, Qt::ControlModifier);
            // Paging wraps around. For example, with three pages, Ctrl+Tab on page 2 goes to 0 and
            // Ctrl+Shift+Tab on page 0 goes to 2.
            QVERIFY2(pages->currentIndex() == (page + 1) % pages->count(), qPrintable(box->objectName()));
            pages->setCurrentIndex(page);
            box->setFocus(Qt::TabFocusReason);
            QTest::keyClick(box, Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
            QVERIFY2(pages->currentIndex() == (page + pages->count() - 1) % pages->count(),
                     qPrintable(box->objectName()));
        }
    }

    // Tab on an empty birthday box must move focus on rather than be kept by the box.
    void anEmptyDateBoxLetsTabPassAndTheCalendarOpensWhereItShould()
    {
        TIdentity person;
        person.FName = "new";
        TdlgEditIdentity dialog(people_, holidays_);
        dialog.Load(person, true);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        auto* birthday = Find<TDateField>(dialog, "dtBirthday");
        birthday->setFocus();
        QTest::keyClick(birthday->Edit(), Qt::Key_Tab);
        QVERIFY(!birthday->Edit()->hasFocus());
        // Empty: the calendar opens thirty years back, not in 1800.
        birthday->setFocus();
        QTest::keyClick(birthday->Edit(), Qt::Key_Down, Qt::AltModifier);
        QVERIFY(birthday->PopupVisible());
        // yearShown is compared with the current year minus 30. Running this in 2025, for
        // instance, the expected year is 1995.
        QCOMPARE(birthday->Calendar()->yearShown(), QDate::currentDate().year() - 30);
        QTest::keyClick(birthday->Calendar(), Qt::Key_Escape);
        QVERIFY(!birthday->PopupVisible());
        // With a date: F4 opens it there, and Enter takes the day chosen.
        birthday->setDate(QDate(1990, 3, 15));
        QTest::keyClick(birthday->Edit(), Qt::Key_F4);
        QVERIFY(birthday->PopupVisible());
        QCOMPARE(birthday->Calendar()->selectedDate(), QDate(1990, 3, 15));
        birthday->Calendar()->setSelectedDate(QDate(1990, 3, 16));
        // The activated signal is emitted directly to stand for Enter on the chosen day. The popup
        // closes and the date becomes that day.
        emit birthday->Calendar()->activated(QDate(1990, 3, 16));
        QVERIFY(!birthday->PopupVisible());
        QCOMPARE(birthday->date(), QDate(1990, 3, 16));
    }

    void aHalfTypedDateIsRedAndOkSaysWhatIsWrong()
    {
        TIdentity person;
        person.FName = "new";
        TdlgEditIdentity dialog(people_, holidays_);
        dialog.Load(person, true);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        Find<QLineEdit>(dialog, "edtName")->setText(QStringLiteral("Пётр"));
        auto* birthday = Find<TDateField>(dialog, "dtBirthday");
        birthday->setFocus();
        Type(birthday->Edit(), QStringLiteral("15.03"));
        QTest::keyClick(birthday->Edit(), Qt::Key_Tab);
        // "15.03" has no year, so it stays as typed and the tooltip starts with the reason.
        QCOMPARE(birthday->Edit()->text(), QStringLiteral("15.03"));
        QVERIFY(birthday->Edit()->toolTip().startsWith(QStringLiteral("Неполная дата")));
        QString message;
        AnswerWithItsText(message);
        QVERIFY(!dialog.CheckAndAccept());
        QVERIFY2(message.contains(QStringLiteral("Дата рождения указана неверно")), qPrintable(message));
        // "Год неизвестен" makes the same text a day and month, and keeps them.
        Find<QCheckBox>(dialog, "chkBirthYearUnknown")->setChecked(true);
        QVERIFY(birthday->Problem().isEmpty());
        dialog.Store(person);
        QCOMPARE(person.FBirthday, EncodeDate(1904, 3, 15));
        QCOMPARE(person.Option("BirthYearUnknown"), std::string("TRUE"));

        // The wedding ticked without a date is not saved as date 0.
        Find<QCheckBox>(dialog, "chkMarriageCongrat")->setChecked(true);
        AnswerWithItsText(message);
        QVERIFY(!dialog.CheckAndAccept());
        QVERIFY2(message.contains(QStringLiteral("Укажите дату свадьбы")), qPrintable(message));
        auto* wedding = Find<TDateField>(dialog, "dtMarriage");
        // The wedding date is typed without leaving the box. CheckAndAccept still reads the typed
        // text.
        Type(wedding->Edit(), QStringLiteral("25 июня 2005"));
        QVERIFY(dialog.CheckAndAccept());
        dialog.Store(person);
        QCOMPARE(person.FMarriageDate, EncodeDate(2005, 6, 25));
    }

    void escOnAChangedPersonAsksFirst()
    {
        TIdentity person;
        person.Assign(people_.FindByName("oleg"));
        TdlgEditIdentity dialog(people_, holidays_);
        dialog.Load(person, false);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QSignalSpy rejected(&dialog, &QDialog::rejected);
        // The text is set directly instead of typed, which still makes the record changed.
        Find<TDateField>(dialog, "dtBirthday")->Edit()->setText(QStringLiteral("15.0"));
        bool asked = false;
        WhenModal([&asked](QWidget* w) {
            asked = true;
            // The second button of the question box is clicked. The dialog must then stay open
            // with no rejected signal.
            QTest::mouseClick(qobject_cast<TAlphaDialog*>(w)->Buttons().at(1), Qt::LeftButton);
        });
        QTest::keyClick(Find<QLineEdit>(dialog, "edtName"), Qt::Key_Escape);
        QVERIFY(asked);
        QCOMPARE(rejected.count(), 0);
        QVERIFY(dialog.isVisible());
    }

    // Execute runs the dialog modally, and the callback fills the email before pressing a button.
    // Cancel returns 0 and leaves the record as it was, which is an empty FEmail, since AddPerson
    // never sets one.
    void executeRunsOkAndCancel()
    {
        TIdentity person;
        person.Assign(people_.FindByName("oleg"));
        WhenModal([](QWidget* w) {
            w->findChild<QLineEdit*>(QStringLiteral("edtEmail"))->setText(QStringLiteral("x@example.org"));
            QTest::mouseClick(w->findChild<QPushButton*>(QStringLiteral("btnCancel")), Qt::LeftButton);
        });
        QCOMPARE(TdlgEditIdentity::Execute(nullptr, people_, holidays_, person, false), 0);
        QCOMPARE(person.FEmail, std::string());
        WhenModal([](QWidget* w) {
            w->findChild<QLineEdit*>(QStringLiteral("edtEmail"))->setText(QStringLiteral("x@example.org"));
            QTest::mouseClick(w->findChild<QPushButton*>(QStringLiteral("btnOK")), Qt::LeftButton);
        });
        // OK returns 1 and stores the form into the record.
        QCOMPARE(TdlgEditIdentity::Execute(nullptr, people_, holidays_, person, false), 1);
        QCOMPARE(person.FEmail, std::string("x@example.org"));
    }

    void ctrlTabSwitchesPages()
    {
        TIdentity person;
        person.Assign(people_.FindByName("oleg"));
        TdlgEditIdentity dialog(people_, holidays_);
        dialog.Load(person, false);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        auto* tabs = Find<QTabWidget>(dialog, "pcPages");
        // Ctrl+Tab from the name field goes to page 1. The reverse key is then sent to whichever
        // widget has focus, or to the tab widget if none has.
        QTest::keyClick(Find<QLineEdit>(dialog, "edtName"), Qt::Key_Tab, Qt::ControlModifier);
        QCOMPARE(tabs->currentIndex(), 1);
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : tabs, Qt::Key_Backtab,
                        Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(tabs->currentIndex(), 0);
    }

    void ctrlEnterPressesOkAndEscCancels()
    {
        TIdentity person;
        person.Assign(people_.FindByName("oleg"));
        TdlgEditIdentity dialog(people_, holidays_);
        dialog.Load(person, false);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QSignalSpy accepted(&dialog, &QDialog::accepted);
        // Ctrl+Return accepts without clicking OK.
        QTest::keyClick(Find<QLineEdit>(dialog, "edtName"), Qt::Key_Return, Qt::ControlModifier);
        QCOMPARE(accepted.count(), 1);
        // Accepting hides the dialog, so it is shown again before Esc. Nothing has been changed,
        // so Esc rejects without the question that a changed record gets.
        dialog.show();
        QSignalSpy rejected(&dialog, &QDialog::rejected);
        QTest::keyClick(Find<QLineEdit>(dialog, "edtName"), Qt::Key_Escape);
        QCOMPARE(rejected.count(), 1);
    }

    void everyInputCarriesItsCaption()
    {
        TdlgEditIdentity dialog(people_, holidays_);
        TIdentity person;
        dialog.Load(person, true);
        // Every line edit, combo box, spin box and check list must have an accessible name. The
        // error message shows the offending object's name.
        const QList<QWidget*> inputs = dialog.findChildren<QWidget*>();
        for (QWidget* w : inputs) {
            // Other widget kinds are skipped, because only these types are checked.
            if (!qobject_cast<QLineEdit*>(w) && !qobject_cast<QComboBox*>(w) && !qobject_cast<QAbstractSpinBox*>(w)
                && !qobject_cast<TCheckListView*>(w))
                continue;
            if (qobject_cast<QLineEdit*>(w) && qobject_cast<QAbstractSpinBox*>(w->parentWidget()))
                continue; // a spin box's own editor (the calendar's year)
            // The line edit inside an editable combo box is skipped, since the combo box carries
            // the caption.
            if (qobject_cast<QLineEdit*>(w) && qobject_cast<QComboBox*>(w->parentWidget()))
                continue;
            QVERIFY2(!w->accessibleName().isEmpty(), qPrintable(w->objectName()));
        }
        // The captions are the field labels, colon included.
        QCOMPARE(Find<QLineEdit>(dialog, "edtName")->accessibleName(), QStringLiteral("Имя:"));
        QCOMPARE(Find<QLineEdit>(dialog, "edtVkontakte")->accessibleName(), QStringLiteral("Страница Вконтакте:"));
    }
};

QTEST_MAIN(TestDlgEditIdentity)
#include "test_DlgEditIdentity.moc"
