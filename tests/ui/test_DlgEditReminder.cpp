// The reminder editor on a record: what it shows for each kind, the weekday string, the
// quick times, the automatic switch-ons, the sound page, the empty-text error, OK and
// Cancel.
#include "ModalHelper.h"

#include "core/Clock.h"
#include "core/DateTime.h"
#include "model/Paths.h"
#include "model/Reminder.h"
#include "model/Settings.h"
#include "model/SettingsKeys.h"
#include "model/SoundList.h"
#include "ui/dialogs/AlphaDialog.h"
#include "ui/lists/ImageLists.h"
#include "ui/main/MainWindow.h"
#include "ui/main/ProgramWiring.h"
#include "ui/editors/DlgEditReminder.h"
#include "ui/editors/SoundSettingsBox.h"

#include <QCheckBox>
#include <QComboBox>
#include "ui/widgets/DateField.h"
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimeEdit>
#include <QToolButton>
#include <QtTest>

#include <functional>

#include <memory>

using namespace orlinda;
using orlinda::test::WhenModal;

namespace {

// The fixed moment the tests' clock reports; add-mode defaults, the past-date refusal and every
// quick-time entry are checked against this day and its 10:30:00.
const TDateTime kNow = EncodeDateTime(2026, 3, 10, 10, 30, 0);

// A WAV header with a little silence.
void WriteWav(const QString& file)
{
    // QVERIFY returns from this void helper on failure, so a file that cannot be created leaves
    // the test failed before the dialog is built.
    QFile f(file);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // The explicit length of 44 is needed because the literal holds zero bytes; without it
    // QByteArray would stop at the first zero and write a cut header.
    QByteArray header("RIFF\x2c\x00\x00\x00WAVEfmt \x10\x00\x00\x00\x01\x00\x01\x00\x40\x1f\x00\x00\x40\x1f\x00\x00"
                      "\x01\x00\x08\x00data\x08\x00\x00\x00",
                      44);
    f.write(header);
    f.write(QByteArray(8, '\x80'));
}

// Every field differs from what add mode shows: switched off, monthly, a start with nonzero
// seconds, weekdays set, and a sound string pointing at a file that does not exist, so each test
// can tell loaded values from defaults.
void FillSample(TReminder& r)
{
    r.FName = "R1";
    r.FText = u"Позвонить маме";
    r.FEnabled = 0;
    r.FKind = ReminderMonthly;
    // Start and next are set equal because Store writes FNext equal to FStart, and the round trip
    // compares them.
    r.FStart = r.FNext = EncodeDateTime(2026, 4, 5, 18, 15, 30);
    r.FWeekDays = "135";
    // By the sound tests below, the first field is the sound's on switch and the second becomes 0
    // for endless repetition; the last field is the file path.
    r.FSound = "0|2|7|/nowhere/bell.wav";
}

// Each call builds a new record, so a test that changes its copy cannot affect another test.
std::unique_ptr<TReminder> Sample()
{
    auto r = std::make_unique<TReminder>();
    FillSample(*r);
    return r;
}

} // namespace

// Each test gets a new temporary data root, cleared settings and sound list, a real WAV file and a
// new dialog, while the clock stays fixed at kNow.
class TestDlgEditReminder : public QObject {
    Q_OBJECT

    TFixedClock clock_{kNow, 1000};
    // Owned here so cleanup can clear the data root before the folder itself is deleted.
    std::unique_ptr<QTemporaryDir> root_;
    // Rebuilt in init; the Execute and main-window tests reset it so that only the dialog they
    // open is on screen.
    std::unique_ptr<TdlgEditReminder> dialog_;
    // An existing sound file inside the data root, for the cases where a missing file and an
    // existing one behave differently.
    QString wav_;

    // Controls are found by objectName; qFatal stops the whole run with the missing name rather
    // than letting a null pointer crash a later step.
    template <class T>
    T* Child(const char* name)
    {
        T* w = dialog_->findChild<T*>(QString::fromLatin1(name));
        if (!w)
            qFatal("no control %s", name);
        return w;
    }
    QCheckBox* Enabled() { return Child<QCheckBox>("chkEnabled"); }
    QPlainTextEdit* Text() { return Child<QPlainTextEdit>("memoText"); }
    QComboBox* Kind() { return Child<QComboBox>("cbKind"); }
    // chkDay1 to chkDay7; the number matches the digit written into the weekday string, as the
    // test storing "26" shows.
    QCheckBox* Day(int d) { return Child<QCheckBox>(QStringLiteral("chkDay%1").arg(d).toLatin1().constData()); }

    // An empty submenu searches the top menu; otherwise the submenu is found by its visible text,
    // and either text not matching yields nullptr, which the callers check with QVERIFY.
    QAction* MenuEntry(const QString& submenu, const QString& entry)
    {
        QMenu* menu = dialog_->QuickTimeMenu();
        if (!submenu.isEmpty()) {
            // Cleared so that a submenu that is not found returns nullptr instead of falling back
            // to the top menu.
            menu = nullptr;
            for (QAction* a : dialog_->QuickTimeMenu()->actions())
                if (a->text() == submenu)
                    menu = a->menu();
        }
        if (!menu)
            return nullptr;
        for (QAction* a : menu->actions())
            if (a->text() == entry)
                return a;
        return nullptr;
    }

private slots:
    // Resources and image lists are loaded once for the whole run, before any dialog is built.
    void initTestCase()
    {
        InitOrlindaResources();
        TImageLists::Instance().Load();
    }

    // The clock is set before the dialog so add-mode defaults come from kNow; the data root
    // precedes CreateFolders and LoadSettings; the sound list is cleared so sounds added by
    // earlier tests are not found.
    void init()
    {
        SetClock(&clock_);
        root_ = std::make_unique<QTemporaryDir>();
        SetDataRoot(root_->path().toStdString());
        CreateFolders();
        Settings().Clear();
        LoadSettings();
        SoundList().Clear();
        wav_ = root_->filePath(QStringLiteral("Chime.wav"));
        WriteWav(wav_);
        // Built last, after the WAV file and settings exist.
        dialog_ = std::make_unique<TdlgEditReminder>();
    }

    // The dialog goes first while clock and settings are still in place; the data root is cleared
    // before the temporary folder is removed.
    void cleanup()
    {
        dialog_.reset();
        SetClock(nullptr);
        Settings().Clear();
        SoundList().Clear();
        SetDataRoot("");
        root_.reset();
    }

    void editModeShowsTheRecordAndStoresItBack()
    {
        const auto sample = Sample();
        const TReminder& r = *sample;
        // The second argument false is edit mode; true, used below, is add mode.
        dialog_->Load(r, false);
        QCOMPARE(Text()->toPlainText(), QStringLiteral("Позвонить маме"));
        // Loading a switched-off record must not trigger the automatic switch-on that user changes
        // cause.
        QVERIFY2(!Enabled()->isChecked(), "loading switches nothing on");
        QCOMPARE(Kind()->currentIndex(), int(ReminderMonthly));
        QCOMPARE(Child<TDateField>("dtDate")->date(), QDate(2026, 4, 5));
        // Hours and minutes only: the seconds are not shown, nor kept.
        QCOMPARE(Child<QTimeEdit>("dtTime")->time(), QTime(18, 15));
        QCOMPARE(Child<QTimeEdit>("dtTime")->text(), QStringLiteral("18:15"));
        // The sample's "135" checks boxes 1, 3 and 5 and leaves 2 unchecked.
        QVERIFY(Day(1)->isChecked() && !Day(2)->isChecked() && Day(3)->isChecked() && Day(5)->isChecked());
        // The missing sound file is kept as it was typed.
        QCOMPARE(dialog_->SoundBox()->FileText(), QStringLiteral("/nowhere/bell.wav"));
        // Store writes into a separate record so every field checked below comes from the
        // controls, not from the sample.
        TReminder back;
        dialog_->Store(back);
        QCOMPARE(back.FText, r.FText);
        QCOMPARE(back.FEnabled, 0);
        QCOMPARE(back.FKind, r.FKind);
        // The 30 seconds of the sample are gone; compared within 1e-6 because the stored value is
        // a fraction that need not match exactly.
        QVERIFY(std::abs(back.FStart - EncodeDateTime(2026, 4, 5, 18, 15, 0)) < 1e-6);
        QCOMPARE(back.FNext, back.FStart);
        QCOMPARE(back.FWeekDays, std::string("135"));
        // The string comes back as loaded: sound still off and the missing path unchanged.
        QCOMPARE(back.FSound, std::string("0|2|7|/nowhere/bell.wav"));
    }

    // A negative cursor presses Home first; otherwise the cursor is placed in the time edit's line
    // edit. "7" keeps the loaded minutes, giving 7:15; typing "40" after 18:15 replaces only the
    // minutes, giving 18:40.
    void aTimeIsTypedAsPeopleTypeIt_data()
    {
        QTest::addColumn<int>("cursor");  // where the cursor stands before typing; -1: Home pressed
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QTime>("time");
        QTest::newRow("four digits") << -1 << "0930" << QTime(9, 30);
        QTest::newRow("three digits") << -1 << "930" << QTime(9, 30);
        QTest::newRow("with a colon") << -1 << "9:30" << QTime(9, 30);
        QTest::newRow("evening") << -1 << "2105" << QTime(21, 5);
        QTest::newRow("the hour only") << -1 << "7" << QTime(7, 15);
        QTest::newRow("clicked inside the hours") << 1 << "0930" << QTime(9, 30);
        QTest::newRow("clicked at the end") << 5 << "40" << QTime(18, 40);
    }

    // The dialog is shown and exposed because key clicks need a visible widget with focus.
    void aTimeIsTypedAsPeopleTypeIt()
    {
        QFETCH(int, cursor);
        QFETCH(QString, typed);
        dialog_->Load(*Sample(), false);
        dialog_->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog_.get()));
        auto* time = Child<QTimeEdit>("dtTime");
        QCOMPARE(time->text(), QStringLiteral("18:15"));
        time->setFocus();
        if (cursor < 0)
            QTest::keyClick(time, Qt::Key_Home);
        else
            time->findChild<QLineEdit*>()->setCursorPosition(cursor);
        // Each character goes through the time edit, so its own handling of digits and the colon
        // decides the result.
        QTest::keyClicks(time, typed);
        QTEST(time->time(), "time");
    }

    // The default sound is put into settings before Load, since add mode takes it from there.
    void addModeStartsEmptyNowAndWithTheDefaultSound()
    {
        Settings().SetValue(SettingsKey::SoundReminder, "1|3|5|" + wav_.toStdString());
        // The sample passed in is ignored in add mode: every value checked comes from the clock,
        // the settings or the empty defaults.
        dialog_->Load(*Sample(), true);
        QVERIFY(Text()->toPlainText().isEmpty());
        QVERIFY(Enabled()->isChecked());
        QCOMPARE(Kind()->currentIndex(), int(ReminderOnce));
        QCOMPARE(Child<TDateField>("dtDate")->date(), QDate(2026, 3, 10));
        // The clock's time, seconds included, since kNow has none.
        QCOMPARE(Child<QTimeEdit>("dtTime")->time(), QTime(10, 30, 0));
        for (int d = 1; d <= 7; ++d)
            QVERIFY(!Day(d)->isChecked());
        // Text returns the whole sound string, flag and counts included.
        QCOMPARE(dialog_->SoundBox()->Text(), "1|3|5|" + wav_.toStdString());
        // The unknown existing file joined the list of known sounds.
        QVERIFY(SoundList().IndexOf(wav_.toStdString()) >= 0);
    }

    // dateX of -1 means the date field is hidden; the x values are pixel positions inside the
    // dialog. The "approximately" button shows only for once, the day boxes only for weekdays,
    // where the time takes the date's place at x 20.
    void eachKindPlacesItsControls_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("dateX");  // -1: hidden
        QTest::addColumn<int>("timeX");
        QTest::addColumn<bool>("approx");
        QTest::addColumn<bool>("days");
        QTest::newRow("once") << 0 << 20 << 222 << true << false;
        QTest::newRow("daily") << 1 << -1 << 205 << false << false;
        QTest::newRow("weekdays") << 2 << -1 << 20 << false << true;
        QTest::newRow("monthly") << 3 << 103 << 305 << false << false;
        QTest::newRow("yearly") << 4 << 103 << 305 << false << false;
    }

    // Shown before checking because isVisible is false for every child of a hidden window.
    void eachKindPlacesItsControls()
    {
        QFETCH(int, kind);
        QFETCH(int, dateX);
        QFETCH(int, timeX);
        QFETCH(bool, approx);
        QFETCH(bool, days);
        dialog_->Load(*Sample(), false);
        dialog_->show();
        // The combo box index is the kind value itself, as the edit-mode test compares it with
        // ReminderMonthly.
        Kind()->setCurrentIndex(kind);
        auto* date = Child<TDateField>("dtDate");
        QCOMPARE(date->isVisible(), dateX >= 0);
        if (dateX >= 0)
            QCOMPARE(date->x(), dateX);
        QCOMPARE(Child<QTimeEdit>("dtTime")->x(), timeX);
        QCOMPARE(Child<QPushButton>("btnApproximately")->isVisible(), approx);
        for (int d = 1; d <= 7; ++d)
            QCOMPARE(Day(d)->isVisible(), days);
    }

    // Each case reloads an add-mode record with text, so the empty-text refusal never hides the
    // check under test; the last case proves a valid typed date passes.
    void okRefusesWhatWouldNeverFire()
    {
        // Each case: the editor's state, then what OK does (the message's beginning, or
        // empty when it closes the editor).
        struct Case {
            const char* name;
            // Changes the loaded editor into the state the case names.
            std::function<void()> set;
            QString said;
        };
        const Case cases[] = {
            {"weekdays without a day", [this] { Kind()->setCurrentIndex(ReminderWeekDays); },
             QStringLiteral("Отметьте хотя бы один день недели")},
            {"a half-typed date", [this] { Child<TDateField>("dtDate")->Edit()->setText(QStringLiteral("12.0")); },
             QStringLiteral("Дата напоминания указана неверно")},
            {"no date", [this] { Child<TDateField>("dtDate")->Edit()->clear(); },
             QStringLiteral("Пожалуйста, укажите дату напоминания")},
            {"once, in the past", [this] { Child<TDateField>("dtDate")->setDate(QDate(2026, 3, 9)); },
             QStringLiteral("Указанное время уже прошло")},
            {"once, typed ahead", [this] { Child<TDateField>("dtDate")->Edit()->setText(QStringLiteral("1.4.26")); },
             QString()},
        };
        for (const Case& c : cases) {
            // A new add-mode record for every case, so a date or kind set by one case does not
            // reach the next.
            dialog_->Load(TReminder(), true);
            // Non-empty text so OK reaches the date, time and weekday checks instead of the
            // empty-text refusal.
            Text()->setPlainText(QStringLiteral("Таблетки"));
            c.set();
            QString said;
            bool closed = false;
            // accept shows its message modally and blocks, so a timer polling every 5 ms inside
            // that nested loop reads the label and closes the box; parented to the dialog and
            // deleted later.
            auto* t = new QTimer(dialog_.get());
            t->setInterval(5);
            connect(t, &QTimer::timeout, t, [&said, t] {
                if (auto* box = qobject_cast<TAlphaDialog*>(QApplication::activeModalWidget())) {
                    said = box->findChild<QLabel*>(QStringLiteral("AlphaText"))->text();
                    t->stop();
                    // The last button closes the box in both kinds of message.
                    QTest::mouseClick(box->Buttons().last(), Qt::LeftButton);  // "OK" or "Нет"
                }
            });
            t->start();
            // Set only when accept goes through and the accepted signal fires.
            connect(dialog_.get(), &QDialog::accepted, t, [&closed] { closed = true; });
            dialog_->accept();
            t->deleteLater();
            // An empty expected message matches any startsWith, so that case is decided by closed
            // alone; the others must show their message and stay open.
            QVERIFY2(said.startsWith(c.said) && closed == c.said.isEmpty(), c.name);
        }
    }

    // Digits of the checked boxes are written in order: boxes 2 and 6 give "26".
    void tuesdayAndSaturdayStoreTheWeekdayString26()
    {
        dialog_->Load(TReminder(), true);
        Kind()->setCurrentIndex(ReminderWeekDays);
        QTest::mouseClick(Day(2), Qt::LeftButton);
        QTest::mouseClick(Day(6), Qt::LeftButton);
        TReminder r;
        dialog_->Store(r);
        QCOMPARE(r.FKind, int(ReminderWeekDays));
        QCOMPARE(r.FWeekDays, std::string("26"));
    }

    void tomorrowMorningIsTomorrowBetweenTenAndNoon()
    {
        dialog_->Load(TReminder(), true);
        // Triggered 20 times since the entry may land on a different time on each trigger; every
        // result must stay on the next day within 10:00 to 11:59:59.
        for (int i = 0; i < 20; ++i) {
            QAction* entry = MenuEntry(QStringLiteral("Завтра"), QStringLiteral("Утром"));
            QVERIFY(entry);
            entry->trigger();
            QCOMPARE(Child<TDateField>("dtDate")->date(), QDate(2026, 3, 11));
            const QTime t = Child<QTimeEdit>("dtTime")->time();
            QVERIFY2(t >= QTime(10, 0) && t <= QTime(11, 59, 59), qPrintable(t.toString()));
        }
        QAction* in5 = MenuEntry(QStringLiteral("Через"), QStringLiteral("5 минут"));
        QVERIFY(in5);
        // Five minutes after the clock's 10:30 gives 10:35 on the same day.
        in5->trigger();
        QCOMPARE(Child<TDateField>("dtDate")->date(), QDate(2026, 3, 10));
        QCOMPARE(Child<QTimeEdit>("dtTime")->time(), QTime(10, 35, 0));
        // An empty submenu name looks in the top menu; a month later is the same day number one
        // month on.
        QAction* month = MenuEntry(QString(), QStringLiteral("Через месяц"));
        QVERIFY(month);
        month->trigger();
        QCOMPARE(Child<TDateField>("dtDate")->date(), QDate(2026, 4, 10));
        // Each day submenu has its separator after "В это же время".
        for (QAction* a : dialog_->QuickTimeMenu()->actions()) {
            if (a->text() != QStringLiteral("Послезавтра"))
                continue;
            const QList<QAction*> entries = a->menu()->actions();
            // The five entries include the separator.
            QCOMPARE(entries.size(), 5);
            QCOMPARE(entries[0]->text(), QStringLiteral("В это же время"));
            QVERIFY(entries[1]->isSeparator());
        }
    }

    // Each row names one control whose change must switch a loaded, switched-off reminder on.
    void changesSwitchASwitchedOffReminderOn_data()
    {
        QTest::addColumn<QString>("change");
        QTest::newRow("text") << "text";
        QTest::newRow("time") << "time";
        QTest::newRow("kind") << "kind";
        QTest::newRow("weekday") << "weekday";
        QTest::newRow("sound switch") << "sound";
        QTest::newRow("interval") << "interval";
        QTest::newRow("endless") << "endless";
    }

    void changesSwitchASwitchedOffReminderOn()
    {
        QFETCH(QString, change);
        // The sample is switched off, and loading must keep it so before the change.
        dialog_->Load(*Sample(), false);
        dialog_->show();
        QVERIFY(!Enabled()->isChecked());
        if (change == QLatin1String("text")) {
            // Typing needs focus, which needs the shown dialog.
            Text()->setFocus();
            QTest::keyClicks(Text(), QStringLiteral("!"));
        } else if (change == QLatin1String("time"))
            Child<QTimeEdit>("dtTime")->setTime(QTime(7, 0));
        else if (change == QLatin1String("kind"))
            Kind()->setCurrentIndex(ReminderYearly);
        else if (change == QLatin1String("weekday"))
            Day(7)->click();
        else if (change == QLatin1String("sound"))
            dialog_->SoundBox()->SoundBox()->click();
        else if (change == QLatin1String("interval"))
            Child<QSpinBox>("seInterval")->setValue(30);
        else if (change == QLatin1String("endless"))
            Child<QRadioButton>("rbRepeatEndless")->click();
        QVERIFY(Enabled()->isChecked());
    }

    void choosingAnExistingFileSwitchesTheSoundOn()
    {
        // The sample's sound file does not exist.
        dialog_->Load(*Sample(), false);
        // The missing file leaves the sound off...
        Child<QSpinBox>("seInterval")->setValue(20);
        QVERIFY(!dialog_->SoundBox()->SoundOn());
        // ...an existing one switches it on, and "..." adds it to the known sounds.
        dialog_->SoundBox()->SetFilePicker([this](QWidget*) { return wav_; });
        Child<QToolButton>("btnBrowseSound")->click();
        QVERIFY(dialog_->SoundBox()->SoundOn());
        QCOMPARE(dialog_->SoundBox()->FileText(), wav_);
        QVERIFY(SoundList().IndexOf(wav_.toStdString()) >= 0);
    }

    void soundOffKeepsTheFileAndEndlessWritesZero()
    {
        // Registered as known so the upper-case spelling below is matched to it.
        AddSound(wav_.toStdString());
        auto sample = Sample();
        TReminder& r = *sample;
        // A known file is found without regard to letter case.
        r.FSound = "1|4|15|" + wav_.toUpper().toStdString();
        dialog_->Load(r, false);
        QCOMPARE(dialog_->SoundBox()->FileText(), wav_);
        // Turning the sound off changes only the first field; the counts and the path stay.
        dialog_->SoundBox()->SoundBox()->click();
        TReminder back;
        dialog_->Store(back);
        QCOMPARE(back.FSound, "0|4|15|" + wav_.toStdString());
        // A repeat change with an existing file switches the sound back on.
        Child<QRadioButton>("rbRepeatEndless")->click();
        dialog_->Store(back);
        QCOMPARE(back.FSound, "1|0|15|" + wav_.toStdString());
    }

    // The second page is shown first so the test can see the refusal bring back page 0, where the
    // text is.
    void emptyTextIsRefusedAndKeepsTheDialogOpen()
    {
        dialog_->Load(TReminder(), true);
        dialog_->show();
        Child<QTabWidget>("pcPages")->setCurrentIndex(1);
        // Text of spaces only counts as empty.
        Text()->setPlainText(QStringLiteral("   "));
        QString message;
        // Registered before the click because the click shows the message modally; the handler
        // reads it and closes it.
        WhenModal([&message](QWidget* w) {
            auto* box = qobject_cast<TAlphaDialog*>(w);
            QVERIFY(box);
            message = box->TextLabel()->text();
            box->reject();
        });
        Child<QPushButton>("btnOK")->click();
        QCOMPARE(message, QStringLiteral("Пожалуйста, введите текст напоминания"));
        QVERIFY(dialog_->isVisible());
        // 0 means the dialog was neither accepted nor closed.
        QCOMPARE(dialog_->result(), 0);
        QCOMPARE(Child<QTabWidget>("pcPages")->currentIndex(), 0);
    }

    void executeStoresOnOkAndLeavesTheRecordOnCancel()
    {
        // The fixture's dialog is removed so only the one Execute builds is on screen.
        dialog_.reset();
        auto sample = Sample();
        TReminder& r = *sample;
        WhenModal([](QWidget* w) {
            // Never left hanging, whatever happens below.
            QTimer::singleShot(10000, w, [w] { w->close(); });
            auto* text = w->findChild<QPlainTextEdit*>(QStringLiteral("memoText"));
            text->setPlainText(QStringLiteral("Купить хлеб"));
            w->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(w));
            // Ctrl+Return in the text accepts the editor.
            QTest::keyClick(text, Qt::Key_Return, Qt::ControlModifier);
        });
        // Execute returns 1 when accepted and stores into r; the sample was switched off, so the
        // text change switched it on.
        QCOMPARE(TdlgEditReminder::Execute(nullptr, nullptr, r, false), 1);
        QCOMPARE(r.FText, std::u16string(u"Купить хлеб"));
        QCOMPARE(r.FEnabled, 1);

        const std::u16string before = r.FText;
        // Esc on a changed record asks first; "Да" throws the change away.
        bool asked = false;
        // The outer handler changes the text, then registers an inner one for the question Esc
        // raises; its filter accepts only a TAlphaDialog, so the editor itself does not trigger
        // it.
        WhenModal([&asked](QWidget* w) {
            w->findChild<QPlainTextEdit*>(QStringLiteral("memoText"))->setPlainText(QStringLiteral("другое"));
            WhenModal(
                [&asked](QWidget* question) {
                    asked = true;
                    // Button 0 is "Да", which discards the change.
                    QTest::mouseClick(qobject_cast<TAlphaDialog*>(question)->Buttons().at(0), Qt::LeftButton);
                },
                [](QWidget* w) { return qobject_cast<TAlphaDialog*>(w) != nullptr; });
            QTest::keyClick(w, Qt::Key_Escape);
        });
        // Cancelling returns 0 and leaves r as it was before this run.
        QCOMPARE(TdlgEditReminder::Execute(nullptr, nullptr, r, false), 0);
        QVERIFY(asked);
        QCOMPARE(r.FText, before);
    }

    void theProgramAddsAndEditsRemindersInTheEditor()
    {
        dialog_.reset();
        // Only the editReminder hook is taken from the program; no tray icon is created.
        TfrmMain::TOptions o;
        o.files = TProjectFiles::FromAppPaths();
        o.hooks.editReminder = ProgramHooks().editReminder;
        o.trayIcon = false;
        auto window = std::make_unique<TfrmMain>(std::move(o));
        bool openWhileEditing = false;
        TProject* project = &window->Project();
        // The handler runs while the editor is modal, so the project's open-dialog state is read
        // then.
        WhenModal([&openWhileEditing, project](QWidget* w) {
            QVERIFY(qobject_cast<TdlgEditReminder*>(w));
            openWhileEditing = project->DialogOpen();
            w->findChild<QPlainTextEdit*>(QStringLiteral("memoText"))->setPlainText(QStringLiteral("Полить цветы"));
            w->findChild<QPushButton*>(QStringLiteral("btnOK"))->click();
        });
        // AddReminder opens the editor in add mode; the handler fills the text and presses OK.
        window->AddReminder();
        QVERIFY(openWhileEditing);
        QVERIFY(!project->DialogOpen());
        QCOMPARE(project->Reminders().Count(), 1);
        TReminder* added = project->Reminders().Get(0);
        QCOMPARE(added->FText, std::u16string(u"Полить цветы"));

        WhenModal([](QWidget* w) {
            w->findChild<QComboBox*>(QStringLiteral("cbKind"))->setCurrentIndex(ReminderDaily);
            w->findChild<QPushButton*>(QStringLiteral("btnOK"))->click();
        });
        // Editing an existing record stores the new kind into it.
        window->EditReminder(added);
        QCOMPARE(project->Reminders().Get(0)->FKind, int(ReminderDaily));
        // The change reached reminders.dat.
        TReminderList saved;
        // Read into a separate list so only what is on disk is checked.
        saved.LoadFromFile(AppPaths().RemindersFile);
        QCOMPARE(saved.Count(), 1);
        QCOMPARE(saved.Get(0)->FKind, int(ReminderDaily));
    }

    void everyInputCarriesItsCaption()
    {
        dialog_->Load(*Sample(), false);
        // Every spin box, combo box, plain text and tool button needs an accessible name; children
        // named with the qt_ prefix are Qt's own parts and are skipped.
        for (QWidget* w : dialog_->findChildren<QWidget*>()) {
            if (qobject_cast<QAbstractSpinBox*>(w) || qobject_cast<QComboBox*>(w) ||
                qobject_cast<QPlainTextEdit*>(w) || qobject_cast<QToolButton*>(w)) {
                if (w->objectName().startsWith(QLatin1String("qt_")))
                    continue;
                QVERIFY2(!w->accessibleName().isEmpty(), qPrintable(w->objectName()));
            }
        }
        QCOMPARE(Text()->accessibleName(), QStringLiteral("Текст напоминания:"));
        QCOMPARE(Kind()->accessibleName(), QStringLiteral("Время:"));
        QCOMPARE(Child<QComboBox>("cbSoundFile")->accessibleName(), QStringLiteral("Звуковой сигнал:"));
        // The default button, so Enter in a single-line field accepts.
        QVERIFY(Child<QPushButton>("btnOK")->isDefault());
    }
};

QTEST_MAIN(TestDlgEditReminder)
#include "test_DlgEditReminder.moc"
