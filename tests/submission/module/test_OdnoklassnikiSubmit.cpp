// Greetings on the Odnoklassniki stand-in: the friend found by name in the list of
// friends, the composer opened as a new window in the third browser, and the failures
// the main program is told of.
#include "submission/module/ContactTexts.h"
#include "support/ContactFixture.h"

#include <QScreen>
#include <QWebEnginePage>

using namespace orlinda;
using namespace orlinda::test;
namespace texts = orlinda::contact_texts;

class TestOdnoklassnikiSubmit : public QObject {
    Q_OBJECT

    std::unique_ptr<SiteStandIn> site;
    const QString login = QStringLiteral("olga");
    const QString password = QStringLiteral("пароль");
    QElapsedTimer clock;

    // Waits until the last post of the event carries the message.
    bool Posted(const QString& event, const QString& message)
    {
        return QTest::qWaitFor([&] {
            const auto posts = site->Posts(event);
            return !posts.isEmpty() && posts.last().value("message").toString() == message;
        }, 10000);
    }

private slots:
    void init() { clock.start(); }
    void cleanup() { qInfo("%s: %lld ms", QTest::currentTestFunction(), static_cast<long long>(clock.elapsed())); }

    void initTestCase()
    {
        site = std::make_unique<SiteStandIn>(QStringLiteral("ok"), login, password);
        QVERIFY(site->Started());
        qputenv("ORLINDA_ODNOKLASSNIKI_URL", site->Root().toUtf8());
        qputenv("ORLINDA_CONTACT_PAGE_TIMEOUT", "10000");
    }

    // A private message, then a forum post to a friend listed in a frame: the second
    // greeting starts from the page the first one left and does not sign in again. Latin
    // letters of the name are found without regard to case.
    void messageThenForumPost()
    {
        DataFolder data;
        ContactWindow w;
        const QString text = QStringLiteral("С днём рождения, Иван!");
        QVERIFY(w.Run(GreetingCommand(11, 3, QStringLiteral("ivan PETROV"), text, login, password)));
        QVERIFY2(w.Last().done, w.Last().message.c_str());
        QVERIFY(Posted(QStringLiteral("message"), text));
        QCOMPARE(site->Posts(QStringLiteral("message")).last().value("friend").toString(), QStringLiteral("101"));
        const auto logins = site->Posts(QStringLiteral("login"));
        QCOMPARE(logins.last().value("remember").toString(), QStringLiteral("on"));
        QVERIFY(w.form->OkLoginTried);
        QVERIFY(w.form->TrackNavigation);

        const QString forum = QStringLiteral("Ольга, с праздником!");
        QVERIFY(w.Run(GreetingCommand(12, 4, QStringLiteral("Сидорова"), forum, login, password)));
        QVERIFY2(w.Last().done, w.Last().message.c_str());
        QVERIFY(Posted(QStringLiteral("forum"), forum));
        QCOMPARE(site->Posts(QStringLiteral("forum")).last().value("friend").toString(), QStringLiteral("103"));
        QCOMPARE(site->Posts(QStringLiteral("login")).size(), logins.size());
    }

    void failures_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("recipient");
        QTest::addColumn<QString>("login");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("fatal");
        QTest::newRow("wrong password") << 3 << "Ivan" << login << "wrong" << texts::WrongLogin << true;
        QTest::newRow("no login configured") << 4 << "Ivan" << "" << "" << texts::NoLogin << true;
        // Cyrillic letters must match exactly: "мария" is not "Мария".
        QTest::newRow("friend not found") << 3 << "мария" << login << password << texts::FriendNotFound << false;
        QTest::newRow("friend page never loads") << 3 << "Медленный" << login << password << texts::PageNotLoaded
                                                 << false;
    }
    void failures()
    {
        QFETCH(int, type);
        QFETCH(QString, recipient);
        QFETCH(QString, login);
        QFETCH(QString, password);
        QFETCH(QString, message);
        QFETCH(bool, fatal);
        DataFolder data;
        ContactWindow w;
        QVERIFY(w.Run(GreetingCommand(21, type, recipient, QStringLiteral("text"), login, password)));
        QVERIFY(!w.Last().done);
        QCOMPARE(QString::fromUtf8(w.Last().message.c_str()), message);
        QCOMPARE(w.Last().fatal, fatal);
    }

    // A name that is part of several friends' names picks the first of them; the site's
    // sign-out link is never followed.
    void firstOfSeveralFriends()
    {
        DataFolder data;
        ContactWindow w;
        QVERIFY(w.Run(GreetingCommand(31, 3, QStringLiteral("Мария"), QStringLiteral("Маше"), login, password)));
        QVERIFY2(w.Last().done, w.Last().message.c_str());
        QVERIFY(Posted(QStringLiteral("message"), QStringLiteral("Маше")));
        QCOMPARE(site->Posts(QStringLiteral("message")).last().value("friend").toString(), QStringLiteral("102"));
        // The page keeps its session: the sign-out link is blocked when followed.
        w.form->Page(1)->runJavaScript(QStringLiteral("location.href = '/dk?st.cmd=logoff&tkn=7';"));
        QTest::qWait(1000);
        QVERIFY(!w.form->CurrentAddress(1).contains(QLatin1String("logoff")));
    }

    // With ORLINDA_SCREENSHOT_DIR set (under a real display), pictures of the window while
    // it fills in the composer, for the documentation.
    void screenshot()
    {
        const QString folder = qEnvironmentVariable("ORLINDA_SCREENSHOT_DIR");
        if (folder.isEmpty())
            QSKIP("ORLINDA_SCREENSHOT_DIR is not set");
        DataFolder data;
        ContactWindow w;
        int shots = 0;
        QElapsedTimer since;
        QTimer watch;
        watch.setInterval(100);
        QObject::connect(&watch, &QTimer::timeout, [&] {
            if (!since.isValid()) {
                if (w.form->CurrentAddress(2).contains(QLatin1String("userMessageCreateP")))
                    since.start();
                return;
            }
            if (shots < 8 && since.elapsed() > 1000 + shots * 300) {
                QScreen* screen = w.form->screen();
                screen->grabWindow(0, w.form->frameGeometry().x(), w.form->frameGeometry().y(),
                                   w.form->frameGeometry().width(), w.form->frameGeometry().height())
                    .save(folder + QStringLiteral("/contact-%1.png").arg(shots));
                ++shots;
            }
        });
        watch.start();
        TOptionsList command = GreetingCommand(41, 3, QStringLiteral("Мария"),
                                               QStringLiteral("Дорогая Мария! Поздравляю с днём рождения, желаю счастья и здоровья!"),
                                               login, password);
        command.SetBool("Interactive", true);
        QVERIFY(w.Run(command));
        QVERIFY(w.Last().done);
    }
};

QTEST_MAIN(TestOdnoklassnikiSubmit)
#include "test_OdnoklassnikiSubmit.moc"
