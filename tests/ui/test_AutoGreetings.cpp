// The automatic greetings of the running program: the due step at a scan hands a greeting
// to the send queue once and the mail reaches aiosmtpd once; the section lists the
// schedule and its actions change the states; the notice the day before; a resume from
// suspend; the question before quitting.
#include "ModalHelper.h"
#include "support/LoopbackPeers.h"

#include "core/Clock.h"
#include "core/DateTime.h"
#include "core/MainThread.h"
#include "core/OptionsList.h"
#include "greetings/GreetingLibrary.h"
#include "greetings/GreetingThread.h"
#include "greetings/GreetingWorkers.h"
#include "greetings/SmtpThread.h"
#include "greetings/support/Peers.h"
#include "model/AutoGreetingSettings.h"
#include "model/GreetingQueue.h"
#include "model/Paths.h"
#include "model/Settings.h"
#include "model/SettingsKeys.h"
#include "model/Holiday.h"
#include "model/Holiminder.h"
#include "model/Project.h"
#include "model/Identity.h"
#include "platform/ZoneTime.h"
#include "ui/demo/DemoData.h"
#include "ui/dialogs/AlphaDialog.h"
#include "ui/dialogs/DlgChooseGreets.h"
#include "ui/editors/DlgEditIdentity.h"
#include "ui/main/AutoGreetings.h"
#include "ui/main/HolidaysList.h"
#include "ui/lists/ListView.h"
#include "ui/main/MainWindow.h"
#include "ui/main/ProgramWiring.h"
#include "ui/main/ScheduleList.h"
#include "ui/support/QtMainThread.h"

#include <QAbstractButton>
#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QMessageBox>
#include <QStackedWidget>
#include <QComboBox>
#include <QCheckBox>
#include <QPushButton>
#include <QDir>
#include <QTemporaryDir>
#include <QTimeEdit>
#include <QTreeWidget>
#include <QtTest>

#include <memory>

using namespace orlinda;

namespace {

// A wall clock the test moves; the tick runs, so the workers' waits hold.
class MovableClock : public TClock {
public:
    TDateTime Now() const override { return now_ + (static_cast<double>(system_.TickCount() - start_)) / 86400000.0; }
    uint32_t TickCount() const override { return system_.TickCount(); }
    void Set(TDateTime now)
    {
        now_ = now;
        start_ = system_.TickCount();
    }

private:
    TDateTime now_ = 0;
    uint32_t start_ = 0;
    TSystemClock system_;
};

const std::u16string kAnna = u"Анна Смирнова";

} // namespace

class TestAutoGreetings : public QObject {
    Q_OBJECT

    MovableClock clock_;
    std::unique_ptr<TQtMainThread> mainThread_;
    std::unique_ptr<QTemporaryDir> root_;

    std::unique_ptr<TfrmMain> MakeWindow(int smtpPort)
    {
        TOptionsList& s = Settings();
        s.SetValue(SettingsKey::SMTPHost, "127.0.0.1");
        s.SetValue(SettingsKey::SMTPPort, std::to_string(smtpPort));
        s.SetValue(SettingsKey::Sender, "me@example.com");
        TfrmMain::TOptions o;
        o.files = TProjectFiles::FromAppPaths();
        o.workers = ProgramWorkers();
        auto mail = o.workers.mail;
        o.workers.mail = [mail] {
            std::unique_ptr<MailSender> m = mail();
            if (auto* smtp = dynamic_cast<TSMTPThread*>(m.get()))
                smtp->SetIdleWait(200);
            return m;
        };
        o.hooks = ProgramHooks();
        o.trayIcon = false;
        auto w = std::make_unique<TfrmMain>(std::move(o));
        ConnectProgramEvents(*w);
        return w;
    }

    // Анна, born on the day given, with the birthday greeting going by itself at the time.
    static TIdentity& AddAnna(TfrmMain& w, TDateTime birthday, int minutes)
    {
        auto p = std::make_unique<TIdentity>();
        p->FName = "P1";
        p->FDisplayName = kAnna;
        p->FEmail = "anna@example.com";
        p->FBirthday = birthday;
        p->FSex = SexFemale;
        TAutoSetting on;
        on.on = true;
        on.minutes = minutes;
        SetAutoSetting(*p, 1, on);
        TIdentity& anna = *p;
        w.Project().Identities().Add(std::move(p));
        return anna;
    }

private slots:
    void init()
    {
        mainThread_ = std::make_unique<TQtMainThread>();
        SetMainThread(mainThread_.get());
        clock_.Set(EncodeDateTime(2026, 3, 10, 9, 0, 0));
        SetClock(&clock_);
        root_ = std::make_unique<QTemporaryDir>();
        SetDataRoot(root_->path().toStdString());
        CreateFolders();
        Settings().Clear();
        LoadSettings();
    }

    void cleanup()
    {
        Settings().Clear();
        SetDataRoot("");
        root_.reset();
        SetClock(nullptr);
        SetMainThread(nullptr);
        mainThread_.reset();
    }

    // Due at 08:30, the scan at 09:00: the greeting goes once, however many scans follow.
    void theScanSendsADueGreetingOnce()
    {
        test::SmtpServer smtp;
        auto w = MakeWindow(smtp.Port());
        auto closeFirst = qScopeGuard([this] { mainThread_->Close(); });
        AddAnna(*w, EncodeDate(1990, 3, 10), 8 * 60 + 30);
        TAutoGreetings& a = w->AutoGreetings();
        std::vector<TAutoGreetingItem> items = a.Schedule();
        QCOMPARE(items.size(), size_t(1));
        QVERIFY(a.SetText(items[0], "Дорогая Анна!\nС днём рождения!"));

        w->ScanTimerTick();
        w->ScanTimerTick();
        QVERIFY(QTest::qWaitFor([&] { return !smtp.Messages().empty(); }, 20000)); // the sender needs the event loop
        QVERIFY(QTest::qWaitFor([&] {
            const TScheduleEntry* e = a.Store().Find("P1", 1, 2026);
            return e && e->state == TScheduleState::Sent;
        }, 20000));
        w->ScanTimerTick();
        QTest::qWait(1500);
        QCOMPARE(smtp.Messages().size(), size_t(1));
        QVERIFY(smtp.Messages()[0].content.find("anna@example.com") != std::string::npos);
        QCOMPARE(a.Sender().InFlight(), size_t(0));

        // The section shows it sent; nothing more is to be sent now.
        w->ShowSchedule();
        QCOMPARE(w->CurrentPage(), int(TfrmMain::PageSchedule));
        TScheduleList& list = w->ScheduleList();
        QCOMPARE(list.View()->topLevelItemCount(), 1);
        QCOMPARE(list.View()->topLevelItem(0)->text(TScheduleList::ColState), QStringLiteral("отправлено"));
        list.Select(0);
        QVERIFY(!list.SendNowAction()->isEnabled());
        QVERIFY(!list.SkipAction()->isEnabled());
    }

    // Missed by more than the window: not sent, and told in "Не отправлено вовремя".
    void aGreetingTooLateIsNotSentButTold()
    {
        test::SmtpServer smtp;
        auto w = MakeWindow(smtp.Port());
        auto closeFirst = qScopeGuard([this] { mainThread_->Close(); });
        clock_.Set(EncodeDateTime(2026, 3, 10, 16, 0, 0));
        AddAnna(*w, EncodeDate(1990, 3, 10), 9 * 60);
        const TAutoSender::TDueRun run = w->AutoGreetings().SendDue();
        QCOMPARE(run.late.size(), size_t(1));
        QVERIFY(run.queued.empty());
        QMessageBox* notice = w->AutoGreetings().LastNotice();
        QVERIFY(notice);
        QCOMPARE(notice->windowTitle(), QStringLiteral("Не отправлено вовремя"));
        QVERIFY(notice->text().contains(QString::fromStdU16String(kAnna)));
        QTest::qWait(500);
        QVERIFY(smtp.Messages().empty());
    }

    // Анна's birthday at 09:00 missed until 16:00: the notice of it, with its two buttons.
    QPushButton* LateNoticeButton(TfrmMain& w, const QString& caption)
    {
        clock_.Set(EncodeDateTime(2026, 3, 10, 16, 0, 0));
        AddAnna(w, EncodeDate(1990, 3, 10), 9 * 60);
        if (w.AutoGreetings().SendDue().late.size() != 1)
            return nullptr;
        QMessageBox* notice = w.AutoGreetings().LastNotice();
        if (!notice || notice->windowTitle() != QStringLiteral("Не отправлено вовремя"))
            return nullptr;
        for (QAbstractButton* b : notice->buttons())
            if (b->text() == caption && b->accessibleName() == caption)
                return qobject_cast<QPushButton*>(b);
        return nullptr;
    }

    // "Поздравить с опозданием..." opens the chooser for Анна's birthday with the belated
    // texts alone: neither the birthday's ordinary text nor one for any occasion.
    void aLateGreetingIsOfferedTheBelatedTexts()
    {
        test::SmtpServer smtp;
        auto w = MakeWindow(smtp.Port());
        auto closeFirst = qScopeGuard([this] { mainThread_->Close(); });
        const std::string ordinary = "С днём рождения!", any = "С праздником!",
                          belated = "С прошедшим днём рождения!";
        std::vector<TLibraryGreeting> texts;
        for (const auto& [uid, text] : {std::pair{1, ordinary}, std::pair{0, any}, std::pair{BelatedUID(1), belated}}) {
            TLibraryGreeting t;
            t.HolidayUID = uid;
            t.Belated = IsBelatedUID(uid);
            t.Text = text;
            t.WishID = LibraryWishID(uid, text);
            texts.push_back(t);
        }
        auto library = std::make_shared<TGreetingLibrary>();
        library->Assign(std::move(texts));
        GreetingThreadOf(w->Project())->SetLibrary(library);

        QPushButton* greet = LateNoticeButton(*w, QStringLiteral("Поздравить с опозданием..."));
        QVERIFY(greet);
        QStringList offered;
        QString names, subject;
        bool belatedPage = false;
        test::WhenModal([&](QWidget* modal) {
            auto* d = qobject_cast<TdlgChooseGreets*>(modal);
            if (!d)
                return;
            names = d->Rows().Count() == 1 ? QString::fromStdString(d->Rows().Get(0)->FSectionName) : QString();
            subject = d->Subject()->text();
            belatedPage = d->CurrentPage() == TdlgChooseGreets::tsGreeting;
            for (int i = 0; i < 3 && d->CurrentPage() == TdlgChooseGreets::tsGreeting; ++i) {
                offered << d->MessageText()->toPlainText();
                d->Next();
            }
            d->reject();
        });
        greet->click();
        QVERIFY(belatedPage);
        QCOMPARE(names, QString::number(w->Project().Identities().FindByName("P1")->IdentityCRC()));
        QCOMPARE(subject, QStringLiteral("День рождения"));
        QCOMPARE(offered.value(0), QString::fromStdString(belated));
        QVERIFY(!offered.contains(QString::fromStdString(ordinary)));
        QVERIFY(!offered.contains(QString::fromStdString(any)));
        // The state stays as it was: the user went away without sending.
        QCOMPARE(w->AutoGreetings().Store().Find("P1", 1, 2026)->state, TScheduleState::Late);
        QVERIFY(smtp.Messages().empty());

        // The section offers the same for that one greeting, and "Не отправлять в этот раз".
        TScheduleList& list = w->ScheduleList();
        list.Refresh();
        QCOMPARE(list.View()->topLevelItemCount(), 1);
        list.Select(0);
        QVERIFY(list.BelatedAction()->isEnabled());
        QVERIFY(list.SkipAction()->isEnabled());
        QString again;
        test::WhenModal([&again](QWidget* modal) {
            if (auto* d = qobject_cast<TdlgChooseGreets*>(modal)) {
                again = d->MessageText()->toPlainText();
                d->reject();
            }
        });
        list.BelatedAction()->trigger();
        QCOMPARE(again, QString::fromStdString(belated));
        QTest::keyClick(list.View(), Qt::Key_Delete);
        QCOMPARE(w->AutoGreetings().Store().Find("P1", 1, 2026)->state, TScheduleState::Skipped);
        list.Select(0);
        QVERIFY(!list.BelatedAction()->isEnabled());
    }

    // "Не поздравлять" marks the late greeting skipped, and it stays so.
    void aLateGreetingIsSkipped()
    {
        test::SmtpServer smtp;
        auto w = MakeWindow(smtp.Port());
        auto closeFirst = qScopeGuard([this] { mainThread_->Close(); });
        QPushButton* skip = LateNoticeButton(*w, QStringLiteral("Не поздравлять"));
        QVERIFY(skip);
        QCOMPARE(w->AutoGreetings().Store().Find("P1", 1, 2026)->state, TScheduleState::Late);
        skip->click();
        QCOMPARE(w->AutoGreetings().Store().Find("P1", 1, 2026)->state, TScheduleState::Skipped);
        TScheduleStore reread(w->AutoGreetings().Store().FileName());
        QVERIFY(reread.Load());
        QCOMPARE(reread.Find("P1", 1, 2026)->state, TScheduleState::Skipped);
        QVERIFY(w->AutoGreetings().SendDue().late.empty());
    }

    // "Поздравлять автоматически" in the holiday list's menu switches the holiday's greeting
    // on and off for its people, kept in users.dat; a users.dat that cannot be written
    // changes nobody and says so.
    void theHolidayListSwitchesTheHolidaysPeople()
    {
        auto w = MakeWindow(1);
        auto closeFirst = qScopeGuard([this] { mainThread_->Close(); });
        TProject& p = w->Project();
        for (const auto& [key, name] : {std::pair{"P1", u"Анна"}, std::pair{"P2", u"Борис"}}) {
            auto person = std::make_unique<TIdentity>();
            person->FName = key;
            person->FDisplayName = name;
            person->FEmail = "x@example.com";
            p.Identities().Add(std::move(person));
        }
        auto binding = std::make_unique<THoliminder>();
        binding->FName = "77";
        binding->FTitle = u"День радио";
        binding->FDate = EncodeDate(2026, 3, 12);
        binding->FRecipients = "P1=Анна\r\nP2=Борис";
        p.Bindings().Add(std::move(binding));
        THolidaysList& list = w->HolidaysList();
        QVERIFY(list.View()->SelectRecord(p.Bindings().Get(0)));
        list.UpdateActions();
        QAction* autoAction = list.AutoAction();
        QVERIFY(autoAction->isVisible());
        QVERIFY(autoAction->isCheckable() && !autoAction->isChecked());
        QCOMPARE(autoAction->text(), QStringLiteral("Поздравлять автоматически"));

        auto on = [&p](const char* key) { return AutoSettingOf(*p.Identities().FindByName(key), 77).on; };
        auto stored = [&p] {
            QFile f(QString::fromStdString(p.Files().UsersFile));
            return f.open(QIODevice::ReadOnly) ? f.readAll().count("Auto77") : -1;
        };
        autoAction->trigger();
        QVERIFY(on("P1") && on("P2"));
        QCOMPARE(stored(), 2);
        QVERIFY(autoAction->isChecked());
        autoAction->trigger();
        QVERIFY(!on("P1") && !on("P2"));
        QCOMPARE(stored(), 0);

        // One of them on: the holiday is not shown as on for all.
        TAutoSetting one;
        one.on = true;
        one.minutes = 10 * 60;
        SetAutoSetting(*p.Identities().FindByName("P1"), 77, one);
        list.UpdateActions();
        QVERIFY(!autoAction->isChecked());
        // users.dat cannot be written: nobody changes, and the user is told.
        QVERIFY(QFile::remove(QString::fromStdString(p.Files().UsersFile)));
        QVERIFY(QDir().mkpath(QString::fromStdString(p.Files().UsersFile)));
        QString told;
        test::WhenModal([&told](QWidget* modal) {
            if (auto* d = qobject_cast<TAlphaDialog*>(modal)) {
                told = d->TextLabel()->text();
                d->Buttons().at(0)->click();
            }
        });
        autoAction->trigger();
        QCOMPARE(told, QStringLiteral("Не удалось сохранить список людей, настройка не изменена"));
        QVERIFY(!on("P2"));
        QCOMPARE(AutoSettingOf(*p.Identities().FindByName("P1"), 77), one);
        QVERIFY(!autoAction->isChecked());
    }

    // The network going away does nothing; its coming back runs the due step at once.
    void theNetworkComingBackSendsTheDueGreetings()
    {
        test::SmtpServer smtp;
        auto w = MakeWindow(smtp.Port());
        auto closeFirst = qScopeGuard([this] { mainThread_->Close(); });
        AddAnna(*w, EncodeDate(1990, 3, 10), 8 * 60 + 30);
        TAutoGreetings& a = w->AutoGreetings();
        QVERIFY(a.SetText(a.Schedule()[0], "Анна, с днём рождения!"));
        a.NetworkReachable(false);
        QCOMPARE(a.Store().Find("P1", 1, 2026)->state, TScheduleState::Planned);
        a.NetworkReachable(true);
        QVERIFY(a.Sender().InFlight() == 1 || a.Store().Find("P1", 1, 2026)->state != TScheduleState::Planned);
        QVERIFY(QTest::qWaitFor([&] { return a.Store().Find("P1", 1, 2026)->state == TScheduleState::Sent; }, 20000));
        a.NetworkReachable(true);
        QTest::qWait(500);
        QCOMPARE(smtp.Messages().size(), size_t(1));
    }

    // The day before: the notice names the greeting; "Посмотреть" opens the section, whose
    // actions change its state.
    void theSectionAndTheDayBeforeNotice()
    {
        test::SmtpServer smtp;
        auto w = MakeWindow(smtp.Port());
        auto closeFirst = qScopeGuard([this] { mainThread_->Close(); });
        Settings().SetValue(SettingsKey::AutoGreetingNoticeDay, "");
        AddAnna(*w, EncodeDate(1990, 3, 11), 9 * 60);
        TAutoGreetings& a = w->AutoGreetings();
        QVERIFY(a.DayBeforeNotice());
        QMessageBox* notice = a.LastNotice();
        QVERIFY(notice);
        QVERIFY(notice->text().startsWith(QStringLiteral("Завтра Орлинда поздравит: Анна Смирнова (E-mail, 09:00)")));
        QVERIFY(!a.DayBeforeNotice()); // once a day
        QAbstractButton* show = nullptr;
        for (QAbstractButton* b : notice->buttons())
            if (b->text() == QStringLiteral("Посмотреть"))
                show = b;
        QVERIFY(show);
        show->click();
        QCOMPARE(w->CurrentPage(), int(TfrmMain::PageSchedule));

        TScheduleList& list = w->ScheduleList();
        QCOMPARE(list.View()->topLevelItemCount(), 1);
        QTreeWidgetItem* row = list.View()->topLevelItem(0);
        QCOMPARE(row->text(TScheduleList::ColWho), QString::fromStdU16String(kAnna));
        QCOMPARE(row->text(TScheduleList::ColChannel), QStringLiteral("E-mail"));
        QVERIFY(row->text(TScheduleList::ColWhen).startsWith(QStringLiteral("11.03.2026 09:00")));
        const QString state = row->text(TScheduleList::ColState);
        QVERIFY(state == QStringLiteral("запланировано") || state == QStringLiteral("текст будет подобран"));

        // Delete: not this time; "Отправить сейчас" sends it after all, once.
        list.Select(0);
        QTest::keyClick(list.View(), Qt::Key_Delete);
        QCOMPARE(a.Store().Find("P1", 1, 2026)->state, TScheduleState::Skipped);
        QCOMPARE(list.View()->topLevelItem(0)->text(TScheduleList::ColState), QStringLiteral("не отправлять в этот раз"));
        list.Select(0);
        QVERIFY(a.SetText(list.Items()[0], "Анна, с днём рождения!"));
        QCOMPARE(list.View()->topLevelItem(0)->text(TScheduleList::ColText), QStringLiteral("Анна, с днём рождения!"));
        list.Select(0);
        QVERIFY(list.SendNowAction()->isEnabled());
        list.SendNowAction()->trigger();
        QVERIFY(QTest::qWaitFor([&] { return !smtp.Messages().empty(); }, 20000)); // the sender needs the event loop
        QVERIFY(QTest::qWaitFor([&] { return a.Store().Find("P1", 1, 2026)->state == TScheduleState::Sent; }, 20000));
        list.Select(0);
        list.SendNowAction()->trigger();
        w->ScanTimerTick();
        QTest::qWait(1000);
        QCOMPARE(smtp.Messages().size(), size_t(1));

        // Switched off: the person's setting is off, and the list is empty.
        list.Select(0);
        list.SwitchOffAction()->trigger();
        QVERIFY(!AutoSettingOf(*w->Project().Identities().FindByName("P1"), 1).on);
        QCOMPARE(list.View()->topLevelItemCount(), 0);
    }

    // schedule.dat cannot be written: the action says so, and nothing changes, in memory
    // or on the list.
    void aFailedWriteChangesNothing()
    {
        auto w = MakeWindow(1);
        auto closeFirst = qScopeGuard([this] { mainThread_->Close(); });
        AddAnna(*w, EncodeDate(1990, 3, 12), 9 * 60);
        TAutoGreetings& a = w->AutoGreetings();
        QVERIFY(QDir().mkpath(QString::fromStdString(a.Store().FileName())));  // a folder where the file goes
        TScheduleList& list = w->ScheduleList();
        list.Refresh();
        QCOMPARE(list.View()->topLevelItemCount(), 1);
        list.Select(0);
        QTest::keyClick(list.View(), Qt::Key_Delete);
        QVERIFY(!a.Store().Find("P1", 1, 2026));
        QCOMPARE(list.View()->topLevelItem(0)->text(TScheduleList::ColState), QStringLiteral("текст будет подобран"));
        QVERIFY(a.LastNotice());
        QVERIFY(a.LastNotice()->text().startsWith(QStringLiteral("Не удалось записать")));
        QVERIFY(!a.SetText(list.Items()[0], "Анна!"));
        QVERIFY(!a.Store().Find("P1", 1, 2026));
    }

    // The last run ended while a greeting was on its way: at start it is unconfirmed, told,
    // shown so on the list, and never sent again by itself.
    void aGreetingLeftSendingIsUnconfirmedAtStart()
    {
        test::SmtpServer smtp;
        {
            auto w = MakeWindow(smtp.Port());
            AddAnna(*w, EncodeDate(1990, 3, 10), 8 * 60 + 30);
            QVERIFY(w->Project().SaveIdentities());
            TScheduleEntry e;
            e.person = "P1";
            e.occasion = 1;
            e.year = 2026;
            e.state = TScheduleState::Sending;
            e.text = "Анна, с днём рождения!";
            std::string why;
            TScheduleStore store(w->AutoGreetings().Store().FileName());
            QVERIFY(store.Put(e, why));
            mainThread_->Close();
        }
        mainThread_ = std::make_unique<TQtMainThread>();
        SetMainThread(mainThread_.get());
        auto w = MakeWindow(smtp.Port());
        auto closeFirst = qScopeGuard([this] { mainThread_->Close(); });
        TAutoGreetings& a = w->AutoGreetings();
        QCOMPARE(a.Store().Find("P1", 1, 2026)->state, TScheduleState::Unconfirmed);
        QVERIFY(a.LastNotice());
        QVERIFY(a.LastNotice()->text().contains(QString::fromStdU16String(kAnna)));
        QVERIFY(a.LastNotice()->text().contains(QStringLiteral("проверьте, дошло ли поздравление")));
        TScheduleList& list = w->ScheduleList();
        list.Refresh();
        QCOMPARE(list.View()->topLevelItem(0)->text(TScheduleList::ColState),
                 QStringLiteral("отправка не подтверждена: проверьте, дошло ли поздравление"));
        list.Select(0);
        QVERIFY(!list.SendNowAction()->isEnabled());
        w->ScanTimerTick();
        QTest::qWait(1000);
        QVERIFY(smtp.Messages().empty());
    }

    // The demo: a person whose birthday greeting goes by itself tomorrow at 09:00 is in the
    // section, and the notice the day before names her.
    void theDemoHasAGreetingForTomorrow()
    {
        QVERIFY(WriteDemoData(EncodeDateTime(2026, 3, 10, 9, 0, 0)));
        auto w = MakeWindow(1);
        auto closeFirst = qScopeGuard([this] { mainThread_->Close(); });
        TScheduleList& list = w->ScheduleList();
        list.Refresh();
        QCOMPARE(list.View()->topLevelItemCount(), 1);
        QCOMPARE(list.View()->topLevelItem(0)->text(TScheduleList::ColWho), QStringLiteral("Наталья Орлова"));
        QVERIFY(list.View()->topLevelItem(0)->text(TScheduleList::ColWhen).startsWith(QStringLiteral("11.03.2026 09:00")));
        QMessageBox* notice = w->AutoGreetings().LastNotice();
        QVERIFY(notice);
        QVERIFY(notice->text().contains(QStringLiteral("Наталья Орлова (E-mail, 09:00)")));
    }

    // The person editor's "Как поздравлять" keeps the settings of the birthday and the
    // wedding anniversary; a new person's are off at 09:00 in the computer's zone.
    void thePersonEditorStoresTheSettings()
    {
        TIdentityList people;
        THolidayList holidays;
        TIdentity anna;
        anna.FName = "P1";
        anna.FDisplayName = kAnna;
        anna.FBirthday = EncodeDate(1990, 3, 11);
        TdlgEditIdentity d(people, holidays);
        d.Load(anna, true);
        const QString computer = QString::fromStdString(ComputerZoneName());
        for (int i = 0; i < 2; ++i) {
            QVERIFY(!d.AutoBox(i)->isChecked());
            QCOMPARE(d.AutoTime(i)->time(), QTime(9, 0));
            QCOMPARE(d.AutoZone(i)->currentText(), computer);
            QVERIFY(!d.AutoTime(i)->isEnabled());
            QCOMPARE(d.AutoZone(i)->accessibleName(), QStringLiteral("Часовой пояс получателя"));
        }
        d.AutoBox(0)->setChecked(true);
        QVERIFY(d.AutoTime(0)->isEnabled());
        d.AutoTime(0)->setTime(QTime(10, 30));
        QVERIFY(d.AutoZone(0)->findText(QStringLiteral("Europe/Kyiv")) >= 0 || d.AutoZone(0)->findText(QStringLiteral("Europe/Kiev")) >= 0);
        const QString kyiv = d.AutoZone(0)->findText(QStringLiteral("Europe/Kyiv")) >= 0 ? QStringLiteral("Europe/Kyiv") : QStringLiteral("Europe/Kiev");
        d.AutoZone(0)->setCurrentText(kyiv);
        d.Store(anna);
        const TAutoSetting birthday = AutoSettingOf(anna, 1);
        QVERIFY(birthday.on);
        QCOMPARE(birthday.minutes, 10 * 60 + 30);
        QCOMPARE(QString::fromStdString(birthday.zone), kyiv);
        QVERIFY(!AutoSettingOf(anna, 2).on);

        // Opened again, the editor shows what was kept; switched off, it is off.
        TdlgEditIdentity again(people, holidays);
        again.Load(anna, false);
        QVERIFY(again.AutoBox(0)->isChecked());
        QCOMPARE(again.AutoTime(0)->time(), QTime(10, 30));
        QCOMPARE(again.AutoZone(0)->currentText(), kyiv);
        again.AutoBox(0)->setChecked(false);
        again.Store(anna);
        QVERIFY(!AutoSettingOf(anna, 1).on);
    }

    // The wall clock jumps between two scans (a resume from suspend): noticed, and what
    // became due goes. The question before quitting counts the greetings of the next hours.
    void aResumeAndTheQuitQuestion()
    {
        test::SmtpServer smtp;
        auto w = MakeWindow(smtp.Port());
        auto closeFirst = qScopeGuard([this] { mainThread_->Close(); });
        AddAnna(*w, EncodeDate(1990, 3, 10), 11 * 60);
        TAutoGreetings& a = w->AutoGreetings();
        w->ScanTimerTick();
        QVERIFY(!a.ResumeNoticed());
        QCOMPARE(a.QuitQuestion(),
                 QStringLiteral("Через 2 ч Орлинда должна отправить 1 поздравление. Если закрыть её, они уйдут при "
                                "следующем запуске, если опоздание не превысит 6 ч."));
        // Closing asks; "Не закрывать" keeps the program, "Закрыть всё равно" lets it go.
        Settings().SetBool(SettingsKey::CloseToTray, false);
        QString asked;
        test::WhenModal([&asked](QWidget* modal) {
            auto* d = qobject_cast<TAlphaDialog*>(modal);
            if (!d)
                return;
            for (QPushButton* b : d->Buttons())
                asked += b->text() + QLatin1Char('|');
            d->Buttons().at(1)->click();
        });
        QVERIFY(!w->close());
        QCOMPARE(asked, QStringLiteral("Закрыть всё равно|Не закрывать|"));
        QVERIFY(a.SetText(a.Schedule()[0], "Анна, с днём рождения!"));
        clock_.Set(EncodeDateTime(2026, 3, 10, 11, 5, 0));
        w->ScanTimerTick();
        QVERIFY(a.ResumeNoticed());
        QVERIFY(QTest::qWaitFor([&] { return !smtp.Messages().empty(); }, 20000)); // the sender needs the event loop
        QVERIFY(QTest::qWaitFor([&] { return a.Store().Find("P1", 1, 2026)->state == TScheduleState::Sent; }, 20000));
        QVERIFY(a.QuitQuestion().isEmpty());
    }
};

QTEST_MAIN(TestAutoGreetings)
#include "test_AutoGreetings.moc"
