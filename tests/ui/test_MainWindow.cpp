// The main window with its project on a temporary data root: the first start's layout,
// the saved sort states and column layouts, rows following the lists, the answers to
// notifications and the dialogs they lead to, the second start, closing to the tray,
// spouse links, the balloons, the update check and the indicators.
#include "ModalHelper.h"

#include "core/Clock.h"
#include "core/DateTime.h"
#include "core/OptionsList.h"
#include "core/Scramble.h"
#include "core/TimeZone.h"
#include "model/HelpStore.h"
#include "model/NextAlarm.h"
#include "model/Paths.h"
#include "model/Settings.h"
#include "model/SettingsKeys.h"
#include "ui/dialogs/AlphaDialog.h"
#include "model/PersonNameDay.h"
#include "ui/demo/DemoData.h"
#include "ui/dialogs/DlgNotifications.h"
#include "ui/widgets/FrameBar.h"
#include "ui/help/HtmlHelp.h"
#include "ui/lists/ImageLists.h"
#include "ui/lists/ListView.h"
#include "ui/main/MainWindow.h"
#include "ui/main/StatusIndicators.h"
#include "ui/main/ProgramWiring.h"
#include "platform/InstanceLock.h"
#include "ui/shell/SingleInstance.h"
#include "ui/widgets/TarvellImage.h"
#include "ui/shell/TrayIcon.h"

#include <QComboBox>
#include <QFile>
#include <QToolButton>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <memory>
#include <thread>
#include <sys/stat.h>
#include <unistd.h>

using namespace orlinda;
using orlinda::test::WhenModal;

namespace {

// The fixed now for every test. init installs a clock set to it, and tests that move the clock
// start from here.
const TDateTime kNow = EncodeDateTime(2026, 3, 10, 10, 0, 0);

// Queues an answer for the next modal dialog: it must be a TAlphaDialog, and the button whose text
// equals caption is clicked, with no such button failing the test. Call it before the action that
// opens the dialog, because that action blocks until the dialog closes.
void Answer(const QString& caption)
{
    WhenModal([caption](QWidget* w) {
        auto* dialog = qobject_cast<TAlphaDialog*>(w);
        QVERIFY(dialog);
        for (QPushButton* b : dialog->Buttons())
            if (b->text() == caption) {
                QTest::mouseClick(b, Qt::LeftButton);
                return;
            }
        QFAIL("no such button");
    });
}

// The text of the next message dialog, which is then closed.
void ReadMessage(QString* text)
{
    WhenModal([text](QWidget* w) {
        auto* dialog = qobject_cast<TAlphaDialog*>(w);
        QVERIFY(dialog);
        *text = dialog->TextLabel()->text();
        // Rejecting closes the message so the blocked caller can continue.
        dialog->reject();
    });
}

// A person under a caller-chosen key, so tests can look people up and link spouses by it.
std::unique_ptr<TIdentity> Person(const std::string& key, const std::u16string& name, TDateTime birthday = 0)
{
    auto p = std::make_unique<TIdentity>();
    p->FName = key;
    p->FDisplayName = name;
    p->FBirthday = birthday;
    return p;
}

// An enabled reminder with FStart and FNext set to the same moment.
std::unique_ptr<TReminder> Reminder(const std::string& key, const std::u16string& text, TDateTime start, int kind)
{
    auto r = std::make_unique<TReminder>();
    r->FName = key;
    r->FText = text;
    r->FStart = r->FNext = start;
    r->FEnabled = 1;
    r->FKind = kind;
    return r;
}

// names is the text of the people to congratulate on this binding.
std::unique_ptr<THoliminder> Binding(const std::string& name, const std::u16string& title, TDateTime date,
                                     const std::u16string& names)
{
    auto b = std::make_unique<THoliminder>();
    b->FName = name;
    b->FTitle = title;
    b->FDate = date;
    b->FNames = names;
    return b;
}

} // namespace

// Each test gets a fresh data root in a temporary directory, empty settings loaded from it, a help
// file and the fixed clock. hooks_ is copied into each window as it is made, so a test sets its
// hooks before MakeWindow.
class TestMainWindow : public QObject {
    Q_OBJECT

    TFixedClock clock_{kNow, 1000};
    // Deleted in cleanup, after the data root is reset.
    std::unique_ptr<QTemporaryDir> root_;
    TMainWindowHooks hooks_;

    // The window's files come from AppPaths, which init pointed at the temporary root. instance is
    // null except in the second-start tests, and the tray icon is off.
    std::unique_ptr<TfrmMain> MakeWindow(TSingleInstance* instance = nullptr)
    {
        TfrmMain::TOptions o;
        o.files = TProjectFiles::FromAppPaths();
        o.hooks = hooks_;
        o.instance = instance;
        o.trayIcon = false;
        return std::make_unique<TfrmMain>(std::move(o));
    }

    // Writes a two-topic help file to AppPaths().HelpFile so the help page has topics to show. The
    // notify topic's page name, dlg_notify.htm, is what the reminder's help answer is checked
    // against.
    void WriteHelp()
    {
        std::vector<THelpTopic> topics;
        THelpTopic start;
        start.id = 1;
        start.name = "start";
        start.title = u"Orlinda";
        start.pageName = "index.htm";
        start.treePath = "start";
        start.content = "<p>Orlinda {{Version}}</p>";
        // Copied from start so the title is kept; id, name, page, path and content are then
        // replaced.
        THelpTopic notify = start;
        notify.id = 2;
        notify.name = "notify";
        notify.pageName = "dlg_notify.htm";
        notify.treePath = "start/notify";
        notify.content = "<p>Notification help</p>";
        topics = {start, notify};
        QFile f(QString::fromStdString(AppPaths().HelpFile));
        QVERIFY(f.open(QIODevice::WriteOnly));
        const std::string bytes = BuildHelpFile(topics);
        f.write(bytes.data(), static_cast<qint64>(bytes.size()));
    }

private slots:
    // Order matters. The clock comes first, then a new temporary root becomes the data root and
    // its folders are made. Settings are cleared and reloaded from the empty root, the hooks
    // emptied and the help file written.
    void init()
    {
        clock_.Set(kNow);
        clock_.SetTick(1000);
        SetClock(&clock_);
        root_ = std::make_unique<QTemporaryDir>();
        SetDataRoot(root_->path().toStdString());
        CreateFolders();
        Settings().Clear();
        LoadSettings();
        hooks_ = {};
        WriteHelp();
    }

    // The data root is reset before the temporary directory is deleted.
    void cleanup()
    {
        SetClock(nullptr);
        Settings().Clear();
        SetDataRoot("");
        root_.reset();
    }

    // On a first start no layout is saved. Showing the window maximizes it and marks the layout
    // restored. It also writes a layout beginning "M|" to the settings and the config file at
    // once.
    void firstStartMaximizesFitsAndWritesTheLayout()
    {
        auto w = MakeWindow();
        QVERIFY(Settings().GetValue(SettingsKey::Layout).empty());
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        QVERIFY(w->LayoutRestored());
        QVERIFY(w->isMaximized());
        const std::string layout = Settings().GetValue(SettingsKey::Layout);
        // rfind at position 0 tests for the prefix.
        QVERIFY(layout.rfind("M|", 0) == 0);
        // Written at once, into the file too.
        TOptionsList saved;
        saved.LoadFromFile(AppPaths().ConfigFile);
        QCOMPARE(saved.GetValue(SettingsKey::Layout), layout);
        // A short wait before the column widths are read.
        QTest::qWait(20);
        // The columns fit the list; the holiday list sorts by its days, nearest first.
        TListView* people = w->PeopleView();
        // Column 0 of the people list equals the auto-fit width for the width of the pages area.
        QCOMPARE(people->columnWidth(0), AutoFitWidths(TListKind::People, w->Pages()->width())[0]);
        QCOMPARE(FormatSortState(w->HolidaysView()->SortState()), std::string("-4"));
    }

    // Sort states go to the settings on each header click, but column order and widths only when
    // the window is destroyed. A second window restores all three.
    void headerClicksSaveTheSortStateAndLayoutComesBack()
    {
        {
            auto w = MakeWindow();
            w->show();
            QVERIFY(QTest::qWaitForWindowExposed(w.get()));
            w->HolidaysView()->HeaderClicked(col::HolidayDays);
            // Clicking days while already sorted by days reverses the order to "4".
            QCOMPARE(Settings().GetValue(SettingsKey::HolidaysSort), std::string("4"));
            w->HolidaysView()->HeaderClicked(col::HolidayDate);
            QCOMPARE(Settings().GetValue(SettingsKey::HolidaysSort), std::string("-3"));
            // Moving section 1 of the reminder list to the front gives the order text "2,1,3".
            w->RemindersView()->header()->moveSection(1, 0);
            w->RemindersView()->setColumnWidth(0, 333);
        } // destroyed: the column layouts are written
        // Checked only after destruction, when the column layouts are written.
        QCOMPARE(Settings().GetValue(SettingsKey::RemindersOrder), std::string("2,1,3"));
        TOptionsList saved;
        saved.LoadFromFile(AppPaths().ConfigFile);
        // The config file on disk also holds the latest sort state.
        QCOMPARE(saved.GetValue(SettingsKey::HolidaysSort), std::string("-3"));
        auto again = MakeWindow();
        again->show();
        QVERIFY(QTest::qWaitForWindowExposed(again.get()));
        QCOMPARE(FormatSortState(again->HolidaysView()->SortState()), std::string("-3"));
        QCOMPARE(again->RemindersView()->header()->visualIndex(1), 0);
        QCOMPARE(again->RemindersView()->columnWidth(0), 333);
    }

    // The saved layout has no "M|" prefix, unlike a maximized one. Destroying a window that was
    // never shown must leave it unchanged.
    void aWindowNeverShownKeepsTheSavedLayout()
    {
        Settings().SetValue(SettingsKey::Layout, "|10|20|710|605");
        { auto w = MakeWindow(); } // started in the tray and ended there
        QCOMPARE(Settings().GetValue(SettingsKey::Layout), std::string("|10|20|710|605"));
    }

    // Adding a person updates the people rows at once. Selecting it, writing users.dat and
    // updating the holiday list wait for the event loop.
    void rowsFollowTheListsAndTheFilesAreSaved()
    {
        auto w = MakeWindow();
        TProject& p = w->Project();
        // A birthday two days after now's date puts a binding on the holiday list.
        p.Identities().Add(Person("K1", u"Анна Смирнова", EncodeDate(1990, 3, 12)));
        QCOMPARE(w->PeopleView()->Proxy()->rowCount(), 1);
        // A person added is selected and users.dat written once the event loop gets to it
        // (one layout and one write for many changes).
        QVERIFY(!QFile::exists(QString::fromStdString(AppPaths().UsersFile)));
        QCoreApplication::processEvents();
        QCOMPARE(w->PeopleView()->SelectedRecord(), static_cast<TNamedObject*>(p.Identities().Get(0)));
        QVERIFY(QFile::exists(QString::fromStdString(AppPaths().UsersFile)));
        // The birthday in two days makes a binding on the holiday list.
        QCOMPARE(w->HolidaysView()->Proxy()->rowCount(), 1);
        // The holiday list holds one binding, the birthday. After the delete the people row goes
        // at once, the holiday row only after the event loop runs.
        p.Identities().Delete(0);
        QCOMPARE(w->PeopleView()->Proxy()->rowCount(), 0);
        QCoreApplication::processEvents();
        QCOMPARE(w->HolidaysView()->Proxy()->rowCount(), 0);
        TIdentityList reread;
        reread.LoadFromFile(AppPaths().UsersFile);
        // Read back from disk, the file holds nobody.
        QCOMPARE(reread.Count(), 0);
    }

    // A send queue read in part: the window says so, with where the copy of the file is;
    // a hundred greetings sent again write queue.dat once, when the event loop gets to it.
    void aDamagedQueueIsToldAndChangesAreWrittenOnce()
    {
        // The queue is built and saved by a project of its own before any window exists.
        const std::string queue = AppPaths().QueueFile;
        {
            TProject p(TProjectFiles::FromAppPaths());
            p.LoadQueue();
            // A hundred failed greetings with keys G0 to G99.
            for (int i = 0; i < 100; ++i) {
                auto g = std::make_unique<TGreeting>();
                g->FName = "G" + std::to_string(i);
                g->FRecipient = "r@example.org";
                g->FStatus = GreetingFailed;
                p.Greetings().Add(std::move(g));
            }
        }
        QFile file(QString::fromStdString(queue));
        QVERIFY(file.open(QIODevice::ReadWrite));
        const QByteArray whole = file.readAll();
        // Cutting three bytes leaves 99 greetings readable.
        QVERIFY(file.resize(whole.size() - 3));
        file.close();

        // ReadMessage is queued before the window is made because the message opens as a modal
        // while the window starts; the wait allows up to 5 s.
        QString said;
        ReadMessage(&said);
        auto w = MakeWindow();
        QVERIFY(QTest::qWaitFor([&] { return !said.isEmpty(); }, 5000));
        QVERIFY2(said.startsWith(QStringLiteral("Очередь отправки прочитана не целиком")), qPrintable(said));
        QVERIFY2(said.contains(QStringLiteral("Прочитано поздравлений: 99")), qPrintable(said));
        // The damaged file is copied under the queue's name with a ".bad-" suffix and the clock's
        // date.
        QVERIFY2(said.contains(QString::fromStdString(queue) + QStringLiteral(".bad-2026-03-10")), qPrintable(said));
        QFile copy(QString::fromStdString(queue) + QStringLiteral(".bad-2026-03-10"));
        QVERIFY(copy.open(QIODevice::ReadOnly));
        // The copy holds the damaged bytes exactly.
        QCOMPARE(copy.readAll(), whole.left(whole.size() - 3));

        // Pending events run first, so the inode read below is that of the file before the retry.
        QCoreApplication::processEvents();
        // A file written anew shows as a new inode, so comparing inodes shows whether the file was
        // rewritten.
        const auto inode = [&] {
            struct stat st {};
            ::stat(queue.c_str(), &st);
            return st.st_ino;
        };
        const auto before = inode();
        // Every greeting except G0 is retried: 99 read minus one gives 98.
        QCOMPARE(w->Project().RetryGreetings([](const TGreeting& g) { return g.FName != "G0"; }), 98);
        // Right after the 98 changes the file is untouched.
        QCOMPARE(inode(), before);
        QCoreApplication::processEvents();
        // Once the event loop runs, the file has been written anew, once for all the changes.
        QVERIFY(inode() != before);
        TGreetingList reread;
        reread.LoadFromFile(queue);
        QCOMPARE(reread.Count(), 99);
        // A retried greeting is waiting again.
        QCOMPARE(reread.FindByName("G5")->FStatus, int(GreetingWaiting));
    }

    // OnNotificationAction takes the record's FID and an action code and returns whether the
    // notification closes. The editReminder hook records which object it received and changes its
    // text.
    void answersToReminderNotifications()
    {
        TReminder* edited = nullptr;
        hooks_.editReminder = [&](QWidget*, TReminder& r, bool adding) {
            edited = &r;
            Q_UNUSED(adding);
            r.FText = u"изменено";
            return true;
        };
        auto w = MakeWindow();
        TProject& p = w->Project();
        p.Reminders().Add(Reminder("R1", u"Позвонить", kNow - 1.0 / 24, ReminderDaily));
        TReminder* r = p.Reminders().Get(0);
        // The scan below shows the notification at once; Available false means it is busy with
        // this reminder.
        r->FNext = kNow - 1.0 / 24; // due an hour ago
        w->ScanTimerTick();
        TdlgNotifications& n = w->Notifications();
        QVERIFY(!n.Available());
        QCOMPARE(n.CurrentID(), r->FID);

        // "ОК": on to tomorrow's occurrence.
        QVERIFY(w->OnNotificationAction(r->FID, 2));
        // The daily reminder started at 9:00 on now's day, so OK moves it to 9:00 the next day.
        QVERIFY(std::abs(r->FNext - EncodeDateTime(2026, 3, 11, 9, 0, 0)) < 1e-7);
        // "Отключить".
        QVERIFY(w->OnNotificationAction(r->FID, 4));
        // Code 4 switches it off.
        QCOMPARE(r->FEnabled, 0);
        // "Через 30 минут".
        QVERIFY(w->OnNotificationAction(r->FID, 130));
        // Code 130 sets the next moment 30/1440 of a day, thirty minutes, after now.
        QVERIFY(std::abs(r->FNext - (kNow + 30.0 / 1440)) < 1e-7);
        // "Помощь...": the help page, and the window stays.
        QVERIFY(!w->OnNotificationAction(r->FID, 6));
        // Help returns false, so the notification stays, and opens the help page on the notify
        // topic written by WriteHelp.
        QCOMPARE(w->CurrentPage(), int(TfrmMain::PageHelp));
        QVERIFY(w->Help().ShownTopic());
        QCOMPARE(w->Help().ShownTopic()->FPageName, std::string("dlg_notify.htm"));
        // "Редактировать...": the dialog timer opens the editor on a copy.
        QVERIFY(w->OnNotificationAction(r->FID, 3));
        // Edit closes the notification and leaves the reminder's id for the dialog timer, set to
        // 50 ms. The tick runs the editor hook on a copy, and the edited text is then copied to
        // the list's reminder.
        QCOMPARE(w->PendingReminderEdit(), std::optional<int32_t>(r->FID));
        QCOMPARE(w->DialogTimerInterval(), 50);
        w->DialogTimerTick();
        QVERIFY(edited && edited != r);
        QCOMPARE(r->FText, std::u16string(u"изменено"));
        QVERIFY(!w->PendingReminderEdit());
        // No dialog is left open after the tick.
        QVERIFY(!p.DialogOpen());
        // "Удалить...": "Нет" keeps the reminder and the window, "Да" deletes it.
        Answer(QStringLiteral("Нет"));
        // Code 5 asks first; "Нет" keeps the reminder, and the call returns false.
        QVERIFY(!w->OnNotificationAction(r->FID, 5));
        QCOMPARE(p.Reminders().Count(), 1);
        // The id is kept because r no longer exists after the deletion that follows.
        const int32_t id = r->FID;
        Answer(QStringLiteral("Да"));
        QVERIFY(w->OnNotificationAction(id, 5));
        QCOMPARE(p.Reminders().Count(), 0);
        // Deleting also removes the row and rewrites the reminders file.
        QCOMPARE(w->RemindersView()->Proxy()->rowCount(), 0);
        TReminderList reread;
        reread.LoadFromFile(AppPaths().RemindersFile);
        QCOMPARE(reread.Count(), 0);
    }

    // The chooseGreetings hook counts its calls and returns whatever chooserResult holds, so each
    // outcome of the chooser can be tried.
    void answersToHolidayNotificationsAndTheCongratulateFlow()
    {
        int chooserResult = chooser::Queued;
        int chooserCalls = 0;
        hooks_.chooseGreetings = [&](QWidget*, THoliminder&) {
            ++chooserCalls;
            return chooserResult;
        };
        auto w = MakeWindow();
        TProject& p = w->Project();
        p.Bindings().Add(Binding("1", u"День рождения", DateOf(kNow) + 2, u"Анна"));
        THoliminder* b = p.Bindings().Get(0);
        // The notification is set for now's date, two days before the holiday.
        b->FNotifyAt = DateOf(kNow);
        // "ОК" before the day: once more on the day itself.
        QVERIFY(w->OnNotificationAction(b->FID, 7));
        // Code 7 before the day moves the next notification to the holiday's own date.
        QCOMPARE(b->FNotifyAt, b->FDate);
        // On the day "Поздравить...": the chooser through the dialog timer.
        clock_.Set(b->FDate + 0.4);
        // With the clock 0.4 day into the holiday's date, code 8 clears FNotifyAt and leaves the
        // congratulation for the dialog timer.
        QVERIFY(w->OnNotificationAction(b->FID, 8));
        QCOMPARE(b->FNotifyAt, 0.0);
        QVERIFY(w->PendingCongratulation());
        w->DialogTimerTick();
        QCOMPARE(chooserCalls, 1);
        // Queued shows an information balloon for 10 seconds.
        QCOMPARE(w->Tray().LastBalloon().text,
                 QStringLiteral("Поздравления добавлены в очередь и сейчас будут отправлены"));
        QCOMPARE(w->Tray().LastBalloon().icon, QSystemTrayIcon::Information);
        QCOMPARE(w->Tray().LastBalloon().seconds, 10);

        // The other results of the chooser.
        chooserResult = chooser::NoTexts;
        // Congratulate calls the chooser directly; NoTexts shows a warning balloon.
        w->Congratulate(b);
        QCOMPARE(w->Tray().LastBalloon().title, QStringLiteral("Предупреждение"));
        QCOMPARE(w->Tray().LastBalloon().icon, QSystemTrayIcon::Warning);
        chooserResult = chooser::NobodyToGreet;
        QString message;
        // Queued first because the message dialog blocks Congratulate.
        ReadMessage(&message);
        w->Congratulate(b);
        QCOMPARE(message, QStringLiteral("Вы не указали, кого нужно поздравлять с данным праздником"));
        chooserResult = chooser::OpenSettings;
        w->Congratulate(b);
        // OpenSettings shows the general preferences page.
        QCOMPARE(w->CurrentPage(), int(TfrmMain::PagePreferences) + int(PrefGeneral));
        // "ОК" on the day: no more notifications for it.
        b->FNotifyAt = b->FDate;
        // Code 7 on the day itself clears FNotifyAt.
        QVERIFY(w->OnNotificationAction(b->FID, 7));
        QCOMPARE(b->FNotifyAt, 0.0);
    }

    // With the program's own handlers connected, opening the tray menu lists the next occasions:
    // today's holiday by title, then the birthday three days ahead by the person's name.
    // Triggering them opens the chooser and the person editor respectively.
    void theTrayMenuListsTheNextOccasions()
    {
        int chooserCalls = 0;
        hooks_.chooseGreetings = [&](QWidget*, THoliminder&) {
            ++chooserCalls;
            return int(chooser::Queued);
        };
        auto w = MakeWindow();
        ConnectProgramEvents(*w);
        TProject& p = w->Project();
        auto anna = std::make_unique<TIdentity>();
        anna->FName = "anna";
        anna->FDisplayName = u"Анна Смирнова";
        p.Identities().Add(std::move(anna));
        p.Bindings();  // the people's own occasions are derived now, before those added below
        p.Bindings().Add(Binding("77", u"День радио", DateOf(kNow), u""));
        auto birthday = Binding("1", u"День рождения", DateOf(kNow) + 3, u"Анна Смирнова");
        TOptionsList recipients;
        // The recipients text maps the person key "anna" to a value and is stored on the birthday
        // binding as FRecipients.
        recipients.SetValue("anna", "\xd0\x90\xd0\xbd\xd0\xbd\xd0\xb0");
        birthday->FRecipients = recipients.Text();
        p.Bindings().Add(std::move(birthday));

        // aboutToShow is emitted by hand, which builds the occasion actions without opening the
        // menu.
        emit w->Tray().Menu()->aboutToShow();
        const auto& items = w->Tray().OccasionActions();
        QCOMPARE(int(items.size()), 2);
        // Today's holiday comes first and the later birthday second.
        QVERIFY2(items[0]->text().endsWith(QStringLiteral(" — День радио")), qPrintable(items[0]->text()));
        QVERIFY2(items[1]->text().endsWith(QStringLiteral(" — Анна Смирнова")), qPrintable(items[1]->text()));
        // Today's opens the chooser, a coming one the person.
        items[0]->trigger();
        // QTRY waits because the chooser is reached after trigger returns.
        QTRY_COMPARE(chooserCalls, 1);
        QString opened;
        // The person editor is cancelled; its object name shows which dialog opened.
        WhenModal([&opened](QWidget* d) {
            opened = d->objectName();
            QTest::mouseClick(d->findChild<QPushButton*>(QStringLiteral("btnCancel")), Qt::LeftButton);
        });
        w->Tray().OccasionActions()[1]->trigger();
        QCOMPARE(opened, QStringLiteral("dlgEditIdentity"));
        // The birthday item did not call the chooser.
        QCOMPARE(chooserCalls, 1);
    }

    // No chooseGreetings hook is set, so Congratulate can only show a message.
    void withoutAChooserTheFlowSaysSo()
    {
        auto w = MakeWindow();
        w->Project().Bindings().Add(Binding("1", u"День рождения", DateOf(kNow), u"Анна"));
        QString message;
        ReadMessage(&message);
        w->Congratulate(w->Project().Bindings().Get(0));
        QCOMPARE(message, QStringLiteral("Это окно не входит в эту версию программы."));
    }

    // The binding's key decides. Keys 1 and 2 and a key that is not a number leave the recipients
    // action disabled, while a numeric holiday key such as 15 enables it.
    void recipientsOnlyForCalendarHolidays_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("birthday") << "1" << false;
        QTest::newRow("wedding") << "2" << false;
        QTest::newRow("not a number") << "abc" << false;
        QTest::newRow("a holiday") << "15" << true;
    }

    void recipientsOnlyForCalendarHolidays()
    {
        QFETCH(QString, key);
        QFETCH(bool, enabled);
        auto w = MakeWindow();
        w->Project().Bindings().Add(Binding(key.toStdString(), u"x", DateOf(kNow) + 1, u"Анна"));
        // The binding is selected first, then UpdateActions recomputes which actions are enabled.
        QVERIFY(w->HolidaysView()->SelectRecord(w->Project().Bindings().Get(0)));
        w->UpdateActions();
        QCOMPARE(w->ActionRecipients()->isEnabled(), enabled);
    }

    // Preference pages follow PagePreferences, one per page enum value. The settings entry reopens
    // the page shown last, and the general page the first time.
    void settingsSectionReopensThePageOpenedLast()
    {
        auto w = MakeWindow();
        w->EntryClicked(TfrmMain::EntrySettings);
        QCOMPARE(w->CurrentPage(), int(TfrmMain::PagePreferences) + int(PrefGeneral));
        w->ShowPreferencePage(PrefMail);
        w->EntryClicked(TfrmMain::EntryPeople);
        QCOMPARE(w->CurrentPage(), int(TfrmMain::PagePeople));
        w->EntryClicked(TfrmMain::EntrySettings);
        QCOMPARE(w->CurrentPage(), int(TfrmMain::PagePreferences) + int(PrefMail));
        QCOMPARE(w->LastPreferencePage(), int(PrefMail));
    }

    // Every bar title, both lists, the filter boxes and the sending indicator carry accessible
    // names. A push button may instead rely on its visible text.
    void controlsCarryTheirCaptions()
    {
        auto w = MakeWindow();
        for (int i = 0; i < w->Bar()->Count(); ++i) {
            QVERIFY(!w->Bar()->Title(i)->accessibleName().isEmpty());
            w->Bar()->EnsureSection(i);
        }
        QCOMPARE(w->Bar()->Title(TfrmMain::EntryHolidays)->accessibleName(), QStringLiteral("Ближайшие праздники"));
        QCOMPARE(w->PeopleView()->accessibleName(), QStringLiteral("Люди"));
        QCOMPARE(w->HolidaysView()->accessibleName(), QStringLiteral("Ближайшие праздники"));
        QCOMPARE(w->ReminderFilterBox()->accessibleName(), QStringLiteral("Показывать напоминания:"));
        QCOMPARE(w->HolidayFilterBox()->accessibleName(), QStringLiteral("Показывать праздники:"));
        for (QPushButton* b : w->findChildren<QPushButton*>())
            QVERIFY2(!b->accessibleName().isEmpty() || !b->text().isEmpty(), qPrintable(b->objectName()));
        QCOMPARE(w->SendingIndicator()->accessibleName(), QStringLiteral("Отсылка поздравлений"));
    }

    // Uses the real person dialog wired by ConnectProgramEvents. The modal handler fills the name,
    // picks sex index 1 (the check below shows it is female) and presses OK.
    void theProgramsPersonEditorAddsAndEditsPeople()
    {
        auto w = MakeWindow();
        ConnectProgramEvents(*w);
        WhenModal([](QWidget* d) {
            QCOMPARE(d->objectName(), QStringLiteral("dlgEditIdentity"));
            d->findChild<QLineEdit*>(QStringLiteral("edtName"))->setText(QStringLiteral("Новый Человек"));
            d->findChild<QComboBox*>(QStringLiteral("cbSex"))->setCurrentIndex(1);
            QTest::mouseClick(d->findChild<QPushButton*>(QStringLiteral("btnOK")), Qt::LeftButton);
        });
        w->AddPerson();
        QCOMPARE(w->Project().Identities().Count(), 1);
        TIdentity* added = w->Project().Identities().Get(0);
        QCOMPARE(added->FDisplayName, std::u16string(u"Новый Человек"));
        QVERIFY(added->IsFemale());
        // AddPerson gives the new person a non-empty key.
        QVERIFY(!added->FName.empty());
        // Saved at once.
        TIdentityList saved;
        // Unlike adding straight to the list, AddPerson writes users.dat without waiting for the
        // event loop.
        saved.LoadFromFile(w->Project().Files().UsersFile);
        QCOMPARE(saved.Count(), 1);

        // EditPerson works on the selected person, so it is selected first.
        QVERIFY(w->PeopleView()->SelectRecord(added));
        WhenModal([](QWidget* d) {
            d->findChild<QLineEdit*>(QStringLiteral("edtEmail"))->setText(QStringLiteral("new@example.org"));
            QTest::mouseClick(d->findChild<QPushButton*>(QStringLiteral("btnOK")), Qt::LeftButton);
        });
        w->EditPerson();
        QCOMPARE(added->FEmail, std::string("new@example.org"));
    }

    // The editIdentity hook sets the edited person's spouse key. AddPerson and EditPerson keep
    // links two-way: the new spouse points back, and that spouse's former partner loses the link.
    void spouseLinks()
    {
        std::string spouseToName;
        hooks_.editIdentity = [&](QWidget*, TIdentity& person, bool) {
            person.FDisplayName = u"Новый";
            person.FSpouse = spouseToName;
            return true;
        };
        auto w = MakeWindow();
        TIdentityList& people = w->Project().Identities();
        people.Add(Person("B", u"Борис"));
        people.Add(Person("C", u"Вера"));
        people.FindByName("B")->FSpouse = "C";
        people.FindByName("C")->FSpouse = "B";
        // A new person married to Борис: Борис is linked to the new one, Вера loses him.
        spouseToName = "B";
        // Борис had Вера; now he points to the new person, and Вера points to nobody.
        w->AddPerson();
        QCOMPARE(people.Count(), 3);
        TIdentity* added = people.Get(2);
        QCOMPARE(people.FindByName("B")->FSpouse, added->FName);
        QCOMPARE(people.FindByName("C")->FSpouse, std::string());
        // Edited to marry Вера instead: Борис loses the link, Вера gets it.
        spouseToName = "C";
        // Switching to Вера clears Борис and links Вера back.
        w->EditPerson(added);
        QCOMPARE(added->FSpouse, std::string("C"));
        QCOMPARE(people.FindByName("C")->FSpouse, added->FName);
        QCOMPARE(people.FindByName("B")->FSpouse, std::string());
    }

    // DeletePerson asks with a yes/no dialog and acts on the selected person.
    void deletingAPersonAsksFirst()
    {
        auto w = MakeWindow();
        w->Project().Identities().Add(Person("A", u"Анна"));
        QCoreApplication::processEvents(); // the person added is selected
        Answer(QStringLiteral("Нет"));
        w->DeletePerson();
        QCOMPARE(w->Project().Identities().Count(), 1);
        Answer(QStringLiteral("Да"));
        w->DeletePerson();
        QCOMPARE(w->Project().Identities().Count(), 0);
    }

    // The lock name includes the process id so concurrent test runs use different locks. The first
    // instance is primary and the window starts hidden. The second start forwards its request, and
    // the next dialog timer tick picks it up and shows the window.
    void aSecondStartBringsTheWindowOutOfTheTray()
    {
        const std::string lock = "OrlindaWindowTest-" + std::to_string(::getpid());
        TSingleInstance guard(lock, lock + "_Mapping");
        QCOMPARE(guard.Run({}), TSingleInstance::TResult::Primary);
        auto w = MakeWindow(&guard);
        QVERIFY(!w->isVisible());
        TSingleInstance second(lock, lock + "_Mapping");
        TSingleInstance::TTimings t;
        // 1 ms between polls and only 5 polls keep the second start short.
        t.messagePollMs = 1;
        t.messagePolls = 5;
        second.SetTimings(t);
        QCOMPARE(second.Run({}), TSingleInstance::TResult::Forwarded);
        w->DialogTimerTick();
        QVERIFY(w->isVisible());
        ::unlink(TInstanceLock::LockFilePath(lock).c_str());
    }

    // With the wake handle, the window reacts to a second start through its event loop alone, even
    // while its dialog timer is stopped.
    void aSecondStartReachesAWindowWhoseDialogTimerRests()
    {
        const std::string lock = "OrlindaRestingTest-" + std::to_string(::getpid());
        TSingleInstance guard(lock, lock + "_Mapping");
        QCOMPARE(guard.Run({}), TSingleInstance::TResult::Primary);
        QVERIFY(guard.WakeHandle() >= 0);
        auto w = MakeWindow(&guard);
        clock_.SetTick(1000 + 600000); // the update check is due at once: then nothing waits
        // With the update check done, the timer stops: interval -1, nothing due, window still
        // hidden.
        QTRY_VERIFY(!w->DialogTimerActive());
        QCOMPARE(w->UpdateCheckDue(), 0u);
        QCOMPARE(w->DialogTimerInterval(), -1);
        QVERIFY(!w->isVisible());

        // The second start hands over an argument and then "ShowMainForm", each waiting
        // for the one before to be taken, while this window only runs its event loop.
        std::thread second([&lock] {
            // Runs on its own thread because each message waits until this side takes the one
            // before, and this thread has to keep running the event loop.
            TSingleInstance s(lock, lock + "_Mapping");
            TSingleInstance::TTimings t;
            t.messagePollMs = 5;
            t.messagePolls = 400;
            s.SetTimings(t);
            // 400 polls of 5 ms give the window up to 2 s for each message.
            s.Run({"-x"});
        });
        QTRY_VERIFY(w->isVisible());
        second.join();
        QTRY_VERIFY(!w->DialogTimerActive()); // resting again
        // Both messages have been taken.
        QVERIFY(!guard.TakeMessage());

        // Work for the timer starts it at its 50 ms.
        w->Project().Reminders().Add(Reminder("R1", u"Позвонить", kNow + 1, ReminderDaily));
        // Code 3 gives the timer work and starts it at 50 ms.
        QVERIFY(w->OnNotificationAction(w->Project().Reminders().Get(0)->FID, 3));
        QVERIFY(w->DialogTimerActive());
        QCOMPARE(w->DialogTimerInterval(), 50);
        ::unlink(TInstanceLock::LockFilePath(lock).c_str());
    }

    // CloseToTray is true in the settings of a fresh root, so close is refused and the window only
    // hides. With it switched off, close succeeds.
    void closingHidesToTheTray()
    {
        auto w = MakeWindow();
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        QVERIFY(Settings().GetBool(SettingsKey::CloseToTray));
        QVERIFY(!w->close());
        QVERIFY(!w->isVisible());
        w->ShowFromTray();
        QVERIFY(w->isVisible());
        Settings().SetBool(SettingsKey::CloseToTray, false);
        QVERIFY(w->close());
    }

    // With no binding today (the only one is dated tomorrow) the text is a placeholder. Two names
    // are listed in full, while six or twenty-two people are counted, with the Russian word form
    // for the number.
    void todayBalloon_data()
    {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QString>("text");
        QTest::newRow("nobody today") << QStringList{} << "<Сегодня нет ни одного праздника>";
        QTest::newRow("a short line keeps the names") << QStringList{"Анна", "Борис"} << "День рождения (Анна, Борис)";
        QStringList six, many;
        for (int i = 0; i < 6; ++i)
            six << QStringLiteral("Человек %1").arg(i);
        for (int i = 0; i < 22; ++i)
            many << QStringLiteral("Человек %1").arg(i);
        QTest::newRow("six people") << six << "День рождения (6 человек)";
        QTest::newRow("twenty-two people") << many << "День рождения (22 человека)";
    }

    void todayBalloon()
    {
        QFETCH(QStringList, names);
        QFETCH(QString, text);
        THoliminderList list;
        list.Add(Binding("1", u"День рождения", names.isEmpty() ? DateOf(kNow) + 1 : DateOf(kNow),
                         names.join(QStringLiteral(", ")).toStdU16String()));
        // TodayBalloon picks the bindings dated on now's day.
        const TTodayBalloon b = TodayBalloon(list, kNow);
        QCOMPARE(b.title, QStringLiteral("Сегодня отмечают:"));
        QCOMPARE(b.text, text);
    }

    // The update check needs an update address. With one, the dialog timer runs it once the
    // clock's tick is 600000 past its start value, then at most once per day, and never when
    // checks are switched off.
    void theUpdateCheckComesTenMinutesAfterTheStartOncePerDay()
    {
        int checks = 0;
        hooks_.checkForUpdates = [&] { ++checks; };
        // No update server is built in: without one configured nothing is asked.
        Settings().SetValue("Update Address", "");
        Settings().SetValue("ServiceURL", "");
        ::unsetenv("ORLINDA_UPDATE_URL");
        ::unsetenv("ORLINDA_SERVICE_URL");
        {
            auto idle = MakeWindow();
            // The check is due, yet with no address it is never made.
            clock_.SetTick(1000 + 600000);
            idle->DialogTimerTick();
            QCOMPARE(checks, 0);
            // The tick is put back for the window made below.
            clock_.SetTick(1000);
        }
        Settings().SetValue("Update Address", "http://127.0.0.1:9/update/");
        auto w = MakeWindow();
        // Right after the start the check is not due yet.
        w->DialogTimerTick();
        QCOMPARE(checks, 0);
        clock_.SetTick(1000 + 600000);
        w->DialogTimerTick();
        QCOMPARE(checks, 1);
        // After the check nothing more is due, and the time of the check is saved.
        QCOMPARE(w->UpdateCheckDue(), 0u);
        QVERIFY(!Settings().GetValue(SettingsKey::LastUpdateCheck).empty());
        // Not again on the same day, but the next.
        w->CheckForUpdates();
        // The same day: skipped.
        QCOMPARE(checks, 1);
        // 1.1 days later the check is made again.
        clock_.Set(kNow + 1.1);
        w->CheckForUpdates();
        QCOMPARE(checks, 2);
        Settings().SetBool(SettingsKey::CheckForUpdates, false);
        // Switched off, nothing is asked even five days later.
        clock_.Set(kNow + 5);
        w->CheckForUpdates();
        QCOMPARE(checks, 2);
    }

    // The last check is stored as Unix seconds scrambled with kPasswordKey. In a zone three hours
    // east of UTC, a check 22 hours back is not repeated, while one 25 hours back is.
    void theDailyUpdateCheckKeepsToADayInAnyTimeZone()
    {
        int checks = 0;
        hooks_.checkForUpdates = [&] { ++checks; };
        Settings().SetValue("Update Address", "http://127.0.0.1:9/update/");
        Settings().SetBool(SettingsKey::CheckForUpdates, true);
        // The caller's TZ is saved so it can be restored at the end.
        const std::string zone = std::getenv("TZ") ? std::getenv("TZ") : "";
        ::setenv("TZ", "MSK-3", 1);  // Moscow, three hours east of UTC
        ::tzset();
        auto w = MakeWindow();
        // Now in Unix seconds, the scale of the stored value.
        const int64_t now = DateTimeToUnixUtc(kNow);
        auto lastCheck = [](int64_t seconds) {
            Settings().SetValue(SettingsKey::LastUpdateCheck, Scramble(std::to_string(seconds), kPasswordKey));
        };
        lastCheck(now - 22 * 3600);  // checked 22 hours ago: not yet
        w->CheckForUpdates();
        QCOMPARE(checks, 0);
        lastCheck(now - 25 * 3600);  // 25 hours ago: now
        w->CheckForUpdates();
        QCOMPARE(checks, 1);
        // Restores TZ, or removes it if it was unset, and tzset applies the change.
        if (zone.empty())
            ::unsetenv("TZ");
        else
            ::setenv("TZ", zone.c_str(), 1);
        ::tzset();
    }

    // GreetingStarted shows how many greetings remain and starts the animation. QueueDone stops it
    // and, with errors collected, shows an error balloon leading to the mail settings. A second
    // QueueDone in the same run shows nothing.
    void theSendingIndicatorAndItsBalloons()
    {
        auto w = MakeWindow();
        QVERIFY(!w->AnimationTimerActive());
        w->Project().FErrors.push_back("old");
        // Three greetings queued: the strip tells how many are left while they go.
        for (int status : {GreetingSending, GreetingWaiting, GreetingWaiting, GreetingFailed}) {
            auto g = std::make_unique<TGreeting>();
            g->FName = "G" + std::to_string(w->Project().Greetings().Count());
            g->FStatus = status;
            w->Project().Greetings().Add(std::move(g));
        }
        w->GreetingStarted();
        // Four greetings but 3 left: the sending one and the two waiting; the failed one does not
        // count.
        QCOMPARE(w->Indicators().StatusText(), QStringLiteral("Отсылка поздравлений: осталось 3"));
        QVERIFY(w->SendingIndicator()->AnimationEnabled());
        QVERIFY(w->Project().FErrors.empty()); // a new run starts clean
        QVERIFY(w->AnimationTimerActive());
        w->Project().FErrors.push_back("[anna@example.org] 550 No such user");
        // With the last error on channel 0, the balloon's target is the mail settings.
        w->Project().FLastErrorChannel = 0;
        w->QueueDone();
        QVERIFY(!w->SendingIndicator()->AnimationEnabled());
        QVERIFY(w->Indicators().StatusText().isEmpty());
        QCOMPARE(w->Tray().LastBalloon().target, int(BalloonMailSettings));
        QCOMPARE(w->Tray().LastBalloon().title, QStringLiteral("Ошибка"));
        // The error balloon stays 20 seconds and quotes the error text.
        QCOMPARE(w->Tray().LastBalloon().seconds, 20);
        QVERIFY(w->Tray().LastBalloon().text.contains(QStringLiteral("[anna@example.org] 550 No such user")));
        // The idle program stops its animation timer.
        w->AnimationTimerTick();
        QVERIFY(!w->AnimationTimerActive());
        // Once per run: a second "done" while hidden says nothing.
        const int balloons = w->Tray().LastBalloon().count;
        w->QueueDone();
        QCOMPARE(w->Tray().LastBalloon().count, balloons);
        // Clicking the balloon opens the mail preferences page.
        w->BalloonClicked(BalloonMailSettings);
        QCOMPARE(w->CurrentPage(), int(TfrmMain::PagePreferences) + int(PrefMail));
    }

    // WriteDemoData writes the demo files into the data root before the window loads them.
    void theDemoShowsListsAndANotificationWithinAMinute()
    {
        QVERIFY(WriteDemoData(kNow));
        auto w = MakeWindow();
        TProject& p = w->Project();
        QVERIFY(p.Identities().Count() >= 5);
        QCOMPARE(w->PeopleView()->Proxy()->rowCount(), p.Identities().Count());
        // Татьяна, born on 20 January, is greeted on her name day five days later.
        const TIdentity* tatiana = nullptr;
        for (int i = 0; i < p.Identities().Count(); ++i)
            if (p.Identities().Get(i)->FDisplayName == u"Татьяна Ларина")
                tatiana = p.Identities().Get(i);
        QVERIFY(tatiana);
        // Her name-day rule is found for the year, and its text gives the day and the saint.
        const TPersonNameDay nameDay = PersonNameDay(p.NameDays(), *tatiana, p.NameDaysForAll(), 2026);
        QVERIFY(nameDay.on && nameDay.rule);
        QCOMPARE(NameDayText(*nameDay.rule, 2026), std::u16string(u"25 января (мц. Татианы)"));
        QVERIFY(w->RemindersView()->Proxy()->rowCount() >= 5);
        // Birthdays in the coming days: on the holiday list (made once the event loop runs:
        // the window shows first), and today's is due at once.
        QTRY_VERIFY(w->HolidaysView()->Proxy()->rowCount() >= 3);
        // Today's birthday comes up at once, with close code 7, the same code as the holiday OK
        // above.
        w->ScanTimerTick();
        QVERIFY(!w->Notifications().Available());
        QCOMPARE(w->Notifications().CloseCode(), 7);
        QVERIFY(w->OnNotificationAction(w->Notifications().CurrentID(), 7));
        // TimerStep drives the notification by hand, at most 20 steps, until it is free again.
        w->Notifications().CloseNotification();
        for (int i = 0; i < 20 && !w->Notifications().Available(); ++i)
            w->Notifications().TimerStep();
        // A minute later the reminder comes up.
        clock_.Set(kNow + 61.0 / 86400);
        // 61 seconds later the scan shows the reminder, with close code 2.
        w->ScanTimerTick();
        QVERIFY(!w->Notifications().Available());
        QCOMPARE(w->Notifications().CloseCode(), 2);
    }

    // SystemShutdown marks the window as really closing and writes the layout and the people's
    // column order to the config file, as the reread shows.
    void shutDownWritesTheLayout()
    {
        auto w = MakeWindow();
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        w->showNormal();
        w->setGeometry(50, 60, 700, 600);
        QTest::qWait(20);
        w->SystemShutdown();
        QVERIFY(w->ReallyClosing());
        TOptionsList saved;
        saved.LoadFromFile(AppPaths().ConfigFile);
        QVERIFY(!saved.GetValue(SettingsKey::IdentitiesOrder).empty());
        QVERIFY(!saved.GetValue(SettingsKey::Layout).empty());
    }
};

QTEST_MAIN(TestMainWindow)
#include "test_MainWindow.moc"
