// The road of one greeting through the real program: a birthday's notification, the
// chooser with greetings from the service stand-in on loopback, next and previous, an
// edited text, the mail arriving at aiosmtpd, the usage history, the status strip and the
// balloons, and the chooser reopened; and the way a greeting fails when the mail server
// is down.
#include "ModalHelper.h"
#include "service/support/PostgresCluster.h"
#include "support/LoopbackPeers.h"
#include "support/RunCli.h"
#include "support/TempDir.h"

#include "core/Base64.h"
#include "core/Clock.h"
#include "core/DateTime.h"
#include "core/MainThread.h"
#include "core/OptionsList.h"
#include "core/Unicode.h"
#include "greetings/GreetingLibrary.h"
#include "greetings/GreetingWorkers.h"
#include "greetings/SmtpThread.h"
#include "greetings/support/Peers.h"
#include "model/GreetingQueue.h"
#include "model/ChooserRecipients.h"
#include "model/Paths.h"
#include "model/Settings.h"
#include "model/SettingsKeys.h"
#include "model/UsageHistory.h"
#include "ui/dialogs/DlgNotifications.h"
#include "ui/widgets/FrameBar.h"
#include "ui/lists/ImageLists.h"
#include "ui/main/MainWindow.h"
#include "ui/main/ProgramWiring.h"
#include "ui/support/QtMainThread.h"
#include "ui/widgets/TarvellImage.h"
#include "ui/shell/TrayIcon.h"
#include "ui/dialogs/DlgChooseGreets.h"

#include <QAction>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTreeView>
#include <QtTest>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

using namespace orlinda;
using orlinda::test::WhenModal;

namespace {

// Today's date stands still; the tick runs, so the workers' waits and time limits hold.
class DayClock : public TClock {
public:
    explicit DayClock(TDateTime now) : now_(now) {}
    TDateTime Now() const override { return now_; }
    uint32_t TickCount() const override { return system_.TickCount(); }

private:
    TDateTime now_;
    TSystemClock system_;
};

const TDateTime kToday = EncodeDateTime(2026, 3, 10, 9, 0, 0);
const std::u16string kAnna = u"Анна Смирнова";
const std::u16string kBoris = u"Борис Петров";

// Checks inside a modal dialog: a failed check closes the dialog so that the test goes on
// to report it instead of waiting for ever.
struct ModalChecks {
    QString failure;
    bool Check(bool condition, const char* what)
    {
        if (!condition && failure.isEmpty())
            failure = QString::fromUtf8(what);
        return condition;
    }
};

} // namespace

class TestGreetingRoad : public QObject {
    Q_OBJECT

    DayClock clock_{kToday};
    std::unique_ptr<TQtMainThread> mainThread_;
    std::unique_ptr<QTemporaryDir> root_;
    std::unique_ptr<test::GreetingService> service_;

    std::unique_ptr<TfrmMain> MakeWindow(int smtpPort, const std::string& serviceUrl = {})
    {
        TOptionsList& s = Settings();
        s.SetValue(SettingsKey::SMTPHost, "127.0.0.1");
        s.SetValue(SettingsKey::SMTPPort, std::to_string(smtpPort));
        s.SetValue(SettingsKey::Sender, "me@example.com");
        s.SetValue("ServiceURL", serviceUrl.empty() ? service_->BaseUrl() : serviceUrl);
        TfrmMain::TOptions o;
        o.files = TProjectFiles::FromAppPaths();
        o.workers = ProgramWorkers();
        // Queued mail is looked for five times a second instead of every ten seconds.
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
        TProject& p = w->Project();
        p.Identities().Add(Person("P1", kAnna, "anna@example.com", EncodeDate(1990, 3, 10), true));
        p.Identities().Add(Person("P2", kBoris, "boris@example.com", EncodeDate(1985, 3, 10), false));
        return w;
    }

    static std::unique_ptr<TIdentity> Person(const std::string& key, const std::u16string& name,
                                             const std::string& email, TDateTime birthday, bool female)
    {
        auto p = std::make_unique<TIdentity>();
        p->FName = key;
        p->FDisplayName = name;
        p->FEmail = email;
        p->FBirthday = birthday;
        p->FSex = female ? SexFemale : "";
        return p;
    }

    static THoliminder* BirthdayOf(TProject& p)
    {
        for (int i = 0; i < p.Bindings().Count(); ++i)
            if (p.Bindings().Get(i)->IsBirthday())
                return p.Bindings().Get(i);
        return nullptr;
    }

    // The row of a person's name in the chooser's list, -1 when it has none.
    static int RowOf(TdlgChooseGreets& d, const std::u16string& name)
    {
        QAbstractItemModel* model = d.Users()->model();
        const auto found = model->match(model->index(0, 2), Qt::DisplayRole, QString::fromStdU16String(name), 1,
                                        Qt::MatchExactly);
        return found.isEmpty() ? -1 : found.first().row();
    }

    // Waits inside the dialog until the focused person's greeting is on show.
    static bool WaitForGreeting(TdlgChooseGreets& d)
    {
        return QTest::qWaitFor(
            [&d] {
                return d.CurrentPage() == TdlgChooseGreets::tsGreeting && !d.MessageText()->toPlainText().isEmpty();
            },
            20000);
    }

    // The birthday's notification on the day, and "Поздравить..." on it: the chooser opens
    // through the dialog timer and act drives it.
    void CongratulateFromNotification(TfrmMain& w, std::function<void(TdlgChooseGreets&)> act, QString* failure)
    {
        TProject& p = w.Project();
        THoliminder* b = BirthdayOf(p);
        QVERIFY(b);
        QVERIFY(b->FNotifyAt > 0 && b->FNotifyAt <= kToday);
        w.ScanTimerTick();
        QCOMPARE(w.Notifications().CurrentID(), b->FID);
        bool opened = false;
        WhenModal([&opened, act](QWidget* modal) {
            auto* d = qobject_cast<TdlgChooseGreets*>(modal);
            if (!d)
                return;
            opened = true;
            act(*d);
        });
        QVERIFY(w.OnNotificationAction(b->FID, 8));
        QVERIFY(w.PendingCongratulation());
        w.DialogTimerTick();
        QVERIFY(opened);
        Q_UNUSED(failure);
    }

private slots:
    void init()
    {
        mainThread_ = std::make_unique<TQtMainThread>();
        SetMainThread(mainThread_.get());
        SetClock(&clock_);
        root_ = std::make_unique<QTemporaryDir>();
        SetDataRoot(root_->path().toStdString());
        CreateFolders();
        Settings().Clear();
        LoadSettings();
        service_ = std::make_unique<test::GreetingService>(4);
    }

    void cleanup()
    {
        service_.reset();
        Settings().Clear();
        SetDataRoot("");
        root_.reset();
        SetClock(nullptr);
        SetMainThread(nullptr);
        mainThread_.reset();
    }

    void aBirthdayGreetingGoesOutByMail()
    {
        test::SmtpServer smtp;
        auto w = MakeWindow(smtp.Port());
        // Workers blocked in a synchronised call go on and end when the window goes.
        auto closeFirst = qScopeGuard([this] { mainThread_->Close(); });
        TProject& p = w->Project();
        const QString edited = QStringLiteral("Дорогая Анна!\nС днём рождения, счастья и тепла.\n.\nТвой Борис");

        ModalChecks c;
        QString firstText, secondText;
        CongratulateFromNotification(*w, [&](TdlgChooseGreets& d) {
            auto finish = qScopeGuard([&] {
                if (!c.failure.isEmpty())
                    d.reject();
            });
            // The people sorted by name, both ticked; the first one is in focus and gets
            // the service's first suitable greeting after the "connecting" page.
            QAbstractItemModel* model = d.Users()->model();
            if (!c.Check(model->rowCount() == 2, "two rows"))
                return;
            const int anna = 0, boris = 1;
            c.Check(model->index(anna, 2).data().toString() == QString::fromStdU16String(kAnna), "Анна first");
            c.Check(model->index(anna, 2).data(Qt::CheckStateRole).toInt() == Qt::Checked
                        && model->index(boris, 2).data(Qt::CheckStateRole).toInt() == Qt::Checked,
                    "ticked");
            c.Check(d.FocusedIndex() == anna, "Анна in focus");
            if (!c.Check(WaitForGreeting(d), "a service greeting for Анна"))
                return;
            firstText = d.MessageText()->toPlainText();
            const std::string firstWish = d.FocusedRow()->GetValue("WishID");
            c.Check(!firstWish.empty(), "a service greeting's number");
            c.Check(!d.ActionPrev()->isEnabled(), "nothing before the first greeting");
            // Next, and back.
            d.ActionNext()->trigger();
            if (!c.Check(WaitForGreeting(d), "the next greeting"))
                return;
            secondText = d.MessageText()->toPlainText();
            c.Check(secondText != firstText, "another text");
            c.Check(d.ActionPrev()->isEnabled(), "previous enabled");
            d.ActionPrev()->trigger();
            c.Check(d.MessageText()->toPlainText() == firstText, "the first text again");
            c.Check(d.FocusedRow()->GetValue("WishID") == firstWish, "its number again");
            // The user edits the text: it becomes Анна's own.
            d.MessageText()->setPlainText(edited);
            c.Check(d.FocusedRow()->GetValue("WishID").empty(), "an edited text has no number");
            // Борис gets his own greeting, and is left out this time.
            d.SetFocusedIndex(boris);
            if (!c.Check(WaitForGreeting(d), "a greeting for Борис"))
                return;
            c.Check(d.MessageText()->toPlainText() != edited, "Борис has his own text");
            model->setData(model->index(boris, 2), Qt::Unchecked, Qt::CheckStateRole);
            // Back to Анна: her text as she left it.
            d.SetFocusedIndex(anna);
            c.Check(d.MessageText()->toPlainText() == edited, "Анна's edited text kept");
            // "Отправить поздравления".
            d.Bar()->Title(TdlgChooseGreets::EntrySend)->click();
        }, &c.failure);
        QVERIFY2(c.failure.isEmpty(), qPrintable(c.failure));
        QCOMPARE(w->Tray().LastBalloon().text,
                 QStringLiteral("Поздравления добавлены в очередь и сейчас будут отправлены"));
        QVERIFY(!p.DialogOpen());

        // The mail goes out with the edited text; the strip's indicator ran and the run
        // ends with its balloon.
        QVERIFY(QTest::qWaitFor([&] { return smtp.Messages().size() == 1 && p.Greetings().Count() == 0; }, 30000));
        QVERIFY(QTest::qWaitFor(
            [&] { return w->Tray().LastBalloon().text == QStringLiteral("Отсылка поздравлений завершена"); }, 30000));
        QVERIFY(!w->SendingIndicator()->AnimationEnabled());
        const test::SmtpServer::Message m = smtp.Messages()[0];
        QCOMPARE(m.recipients, std::vector<std::string>{"anna@example.com"});
        QCOMPARE(m.mailFrom, std::string("me@example.com"));
        const std::string content = m.content;
        QVERIFY2(content.find(Utf8ToCp1251("С днём рождения, счастья и тепла.")) != std::string::npos,
                 content.c_str());
        // The subject is the holiday's title (sent as an encoded word).
        const std::string subject = "Subject: =?windows-1251?B?" + Base64Encode(Utf8ToCp1251("День рождения"));
        QVERIFY2(content.find(subject) != std::string::npos, Cp1251ToUtf8(content).c_str());
        QVERIFY(content.find("\r\n.\r\n") != std::string::npos || content.find("\n.\n") != std::string::npos);

        // The usage history knows it: the typed text carries no service number.
        TUsageHistory& history = p.Greeter().History();
        QVERIFY(history.WasGreeted(IdentityCRC(kAnna), 1, 2026));
        QVERIFY(!history.WasGreeted(IdentityCRC(kBoris), 1, 2026));
        QCOMPARE(history.PendingLines().size(), size_t(1));
        QVERIFY(QString::fromStdString(history.PendingLines()[0]).endsWith(QStringLiteral(";1;0;2026")));

        // Reopened: Анна is greeted, Борис is offered again with his greeting as he left it.
        QString reopenFailure;
        bool sentPage = false, borisFirst = false;
        QString borisText;
        WhenModal([&](QWidget* modal) {
            auto* d = qobject_cast<TdlgChooseGreets*>(modal);
            if (!d)
                return;
            const int anna = RowOf(*d, kAnna);
            const int boris = RowOf(*d, kBoris);
            borisFirst = d->FocusedIndex() == boris;
            if (borisFirst && WaitForGreeting(*d))
                borisText = d->MessageText()->toPlainText();
            if (anna >= 0 && !d->Users()->model()->index(anna, 2).data(Qt::CheckStateRole).isValid()) {
                d->SetFocusedIndex(anna);
                sentPage = d->CurrentPage() == TdlgChooseGreets::tsGreetingSent;
            }
            d->reject();
        });
        w->Congratulate(BirthdayOf(p));
        QVERIFY(borisFirst);
        QVERIFY(sentPage);
        QVERIFY(!borisText.isEmpty());
        QVERIFY(borisText != edited);
    }

    // The same road on our own orlinda-service, on SQLite and on PostgreSQL: the chooser
    // shows the service's text, the mail goes out, and the usage report reaches the service.
    void ourOwnServiceGivesTheTextAndLearnsOfItsUse_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::newRow("sqlite") << QStringLiteral("sqlite");
        QTest::newRow("postgresql") << QStringLiteral("postgresql");
    }

    void ourOwnServiceGivesTheTextAndLearnsOfItsUse()
    {
        QFETCH(QString, engine);
        const char* servicePath = std::getenv("ORLINDA_SERVICE");
        if (!servicePath || !*servicePath)
            QSKIP("orlinda-service is not built here");
        std::unique_ptr<test::PostgresCluster> cluster;
        if (engine == QLatin1String("postgresql"))
            cluster = std::make_unique<test::PostgresCluster>();
        test::TempDir data;
        std::vector<std::string> store = {"--data", data.File("service")};
        if (cluster)
            store.insert(store.end(), {"--database", cluster->Url()});
        auto service = [&](std::vector<std::string> args) {
            args.insert(args.end(), store.begin(), store.end());
            const test::CliResult r = test::RunProgram(servicePath, args);
            if (r.code != 0)
                throw std::runtime_error("orlinda-service failed: " + r.err);
            return r.out;
        };
        TLibraryGreeting text;
        text.HolidayUID = 1;
        text.Text = "С днём рождения! Пусть этот год будет щедрым на радости.";
        text.WishID = LibraryWishID(1, text.Text);
        test::WriteFile(data.File("texts.dat"), TGreetingLibrary::Serialize({text}));
        service({"texts", "import", data.File("texts.dat")});
        const int port = test::FreePort();
        std::vector<std::string> serve = {servicePath, "--listen", "127.0.0.1:" + std::to_string(port)};
        serve.insert(serve.end(), store.begin(), store.end());
        test::Process running(serve, data.File("service.log"));
        QVERIFY(test::WaitForPort(port, 20000));

        test::SmtpServer smtp;
        auto w = MakeWindow(smtp.Port(), "http://127.0.0.1:" + std::to_string(port) + "/");
        auto closeFirst = qScopeGuard([this] { mainThread_->Close(); });
        TProject& p = w->Project();
        ModalChecks c;
        CongratulateFromNotification(*w, [&](TdlgChooseGreets& d) {
            auto finish = qScopeGuard([&] {
                if (!c.failure.isEmpty())
                    d.reject();
            });
            if (!c.Check(WaitForGreeting(d), "a greeting for Анна"))
                return;
            c.Check(d.FocusedRow()->GetValue("WishID") == std::to_string(-text.WishID), "the service's number");
            c.Check(d.MessageText()->toPlainText() == QString::fromStdString(text.Text), "the service's text");
            QAbstractItemModel* model = d.Users()->model();
            model->setData(model->index(RowOf(d, kBoris), 2), Qt::Unchecked, Qt::CheckStateRole);
            d.Bar()->Title(TdlgChooseGreets::EntrySend)->click();
        }, &c.failure);
        QVERIFY2(c.failure.isEmpty(), qPrintable(c.failure));
        QVERIFY(QTest::qWaitFor([&] { return smtp.Messages().size() == 1 && p.Greetings().Count() == 0; }, 30000));
        // Reported after the client's delay (30 s), then numbered by the service.
        TUsageHistory& history = p.Greeter().History();
        QVERIFY(QTest::qWaitFor([&] { return history.PendingLines().empty() && history.WishUsed(-text.WishID); }, 90000));
        const std::string stats = service({"stats", "--json"});
        QVERIFY2(stats.find("\"usageReports\":1") != std::string::npos, stats.c_str());
    }

    void aMailServerThatIsDownFailsEveryMailGreeting()
    {
        const int deadPort = test::FreePort();
        auto w = MakeWindow(deadPort);
        auto closeFirst = qScopeGuard([this] { mainThread_->Close(); });
        TProject& p = w->Project();
        ModalChecks c;
        CongratulateFromNotification(*w, [&](TdlgChooseGreets& d) {
            auto finish = qScopeGuard([&] {
                if (!c.failure.isEmpty())
                    d.reject();
            });
            // Each person gets a typed text ("Прервать" the fetch first when it runs).
            for (int i = 0; i < 2; ++i) {
                d.SetFocusedIndex(i);
                if (d.CurrentPage() == TdlgChooseGreets::tsConnect)
                    d.PageButton(QStringLiteral("btnAbort"))->click();
                if (!c.Check(d.CurrentPage() == TdlgChooseGreets::tsGreeting, "the text page"))
                    return;
                d.MessageText()->setPlainText(QStringLiteral("Поздравляю! %1").arg(i));
            }
            d.Bar()->Title(TdlgChooseGreets::EntrySend)->click();
        }, &c.failure);
        QVERIFY2(c.failure.isEmpty(), qPrintable(c.failure));
        QCOMPARE(p.Greetings().Count(), 2);

        // Both fail (status 3 from the sender, each with its error line) and stay queued with
        // their reasons; the run ends with the warning balloon that leads to the mail
        // settings; nothing is recorded.
        QVERIFY(QTest::qWaitFor([&] {
            return p.Greetings().Count() == 2 && IsFailed(*p.Greetings().Get(0)) && IsFailed(*p.Greetings().Get(1));
        }, 30000));
        QVERIFY(QTest::qWaitFor(
            [&] { return w->Tray().LastBalloon().icon == QSystemTrayIcon::Warning; }, 30000));
        const auto balloon = w->Tray().LastBalloon();
        QVERIFY(balloon.text.startsWith(QStringLiteral("Не удалось отправить некоторые поздравления")));
        QVERIFY2(balloon.text.contains(QStringLiteral("[anna@example.com]")), qPrintable(balloon.text));
        QVERIFY(balloon.text.contains(QStringLiteral("[boris@example.com]")));
        QCOMPARE(balloon.target, int(BalloonMailSettings));
        QCOMPARE(p.FErrors.size(), size_t(2));
        QCOMPARE(p.FLastErrorChannel, 0);
        QVERIFY(!p.Greeter().History().WasGreeted(IdentityCRC(kAnna), 1, 2026));
        QVERIFY(!w->SendingIndicator()->AnimationEnabled());
        // Reopened, both can be greeted again, and keep their typed texts.
        QString text;
        WhenModal([&](QWidget* modal) {
            if (auto* d = qobject_cast<TdlgChooseGreets*>(modal)) {
                text = d->MessageText()->toPlainText();
                d->reject();
            }
        });
        w->Congratulate(BirthdayOf(p));
        QCOMPARE(text, QStringLiteral("Поздравляю! 0"));
    }
};

QTEST_MAIN(TestGreetingRoad)
#include "test_GreetingRoad.moc"
