// Greetings on the VKontakte stand-in: private messages and wall posts, the sign-out and
// sign-in of the first greeting of a run, and the failures the main program is told of.
#include "submission/module/ContactTexts.h"
#include "submission/module/SiteRoots.h"
#include "submission/module/VkontakteSubmit.h"
#include "support/ContactFixture.h"

using namespace orlinda;
using namespace orlinda::test;
namespace texts = orlinda::contact_texts;

class TestVkontakteSubmit : public QObject {
    Q_OBJECT

    std::unique_ptr<SiteStandIn> site;
    const QString login = QStringLiteral("ivan@example.org");
    const QString password = QStringLiteral("секрет-1");

    QString Friend(int id) const { return site->Root() + QStringLiteral("/id%1").arg(id); }

    QElapsedTimer clock;

private slots:
    void init() { clock.start(); }
    void cleanup() { qInfo("%s: %lld ms", QTest::currentTestFunction(), static_cast<long long>(clock.elapsed())); }

    void initTestCase()
    {
        site = std::make_unique<SiteStandIn>(QStringLiteral("vk"), login, password);
        QVERIFY(site->Started());
        qputenv("ORLINDA_VKONTAKTE_URL", site->Root().toUtf8());
        qputenv("ORLINDA_CONTACT_PAGE_TIMEOUT", "10000");
    }

    void friendIdFromLink_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<int>("id");
        QTest::newRow("site and /id") << "https://vk.com/id123" << 123;
        QTest::newRow("other scheme, capitals") << "HTTP://VK.COM/ID77" << 77;
        QTest::newRow("id= with more after &") << "http://vk.com/profile.php?id=456&ref=x" << 456;
        QTest::newRow("id= at the end") << "vk.com/mail.php?to=1&id=9" << 9;
        QTest::newRow("id= not a number, /id form") << "https://vk.com/id31?id=abc" << 31;
        QTest::newRow("/id with query") << "https://vk.com/id31?w=wall" << 31;
        QTest::newRow("nickname") << "https://vk.com/durov" << 0;
        QTest::newRow("neither a number") << "https://vk.com/idabc?id=x" << 0;
        QTest::newRow("another host") << "https://example.org/id5" << 0;
        QTest::newRow("empty") << "" << 0;
    }
    void friendIdFromLink()
    {
        QFETCH(QString, link);
        QFETCH(int, id);
        TSiteRoot vk;
        vk.root = QStringLiteral("https://vk.com");
        vk.host = QStringLiteral("vk.com");
        QCOMPARE(TVkontakteSubmit::FriendIdFromLink(link.toStdString(), vk), id);
    }

    // The first greeting signs out and in with the configured account; the second one of
    // the same run goes straight to the wall and never fills in a subject.
    void messageThenWallPost()
    {
        DataFolder data;
        ContactWindow w;
        const int logoutsBefore = site->Posts(QStringLiteral("logout")).size();
        const QString text = QStringLiteral("Поздравляю с днём рождения! Happy birthday");
        QVERIFY(w.Run(GreetingCommand(1001, 1, Friend(5), text, login, password)));
        QVERIFY2(w.Last().done, w.Last().message.c_str());
        QCOMPARE(w.Last().tick, 1001u);
        QVERIFY(site->WaitForPost(QStringLiteral("message"), 10000));
        const auto message = site->Posts(QStringLiteral("message")).last();
        QCOMPARE(message.value("to").toString(), QStringLiteral("5"));
        QCOMPARE(message.value("message").toString(), text);
        QCOMPARE(message.value("title").toString(), QStringLiteral("С праздником"));
        QCOMPARE(site->Posts(QStringLiteral("logout")).size(), logoutsBefore + 1);
        QVERIFY(w.form->VkLoginTried);

        const QString wallText = QStringLiteral("С Новым годом!");
        QVERIFY(w.Run(GreetingCommand(1002, 2, QStringLiteral("https://vk.com/profile.php?id=7&from=x"), wallText,
                                      login, password)));
        QVERIFY2(w.Last().done, w.Last().message.c_str());
        QVERIFY(site->WaitForPost(QStringLiteral("wall"), 10000));
        const auto wall = site->Posts(QStringLiteral("wall")).last();
        QCOMPARE(wall.value("to").toString(), QStringLiteral("7"));
        QCOMPARE(wall.value("message").toString(), wallText);
        QCOMPARE(site->Posts(QStringLiteral("logout")).size(), logoutsBefore + 1);
    }

    // A command with the tick of the last one is not run again.
    void sameTickRunsOnce()
    {
        DataFolder data;
        ContactWindow w;
        QVERIFY(w.Run(GreetingCommand(2001, 7, Friend(5), QStringLiteral("x"), login, password)));
        QCOMPARE(w.sink.outcomes.size(), size_t(1));
        w.form->OnCommand(GreetingCommand(2001, 1, Friend(5), QStringLiteral("x"), login, password));
        QTest::qWait(2500);
        QCOMPARE(w.sink.outcomes.size(), size_t(1));
    }

    void failures_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("recipient");
        QTest::addColumn<QString>("login");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("fatal");
        QTest::newRow("unknown type") << 9 << "/id5" << login << password << texts::UnknownMethod << false;
        QTest::newRow("unusable link") << 1 << "https://vk.com/durov" << login << password << texts::BadFriendLink
                                       << false;
        QTest::newRow("wrong password") << 1 << "/id5" << login << "wrong" << texts::WrongLogin << true;
        QTest::newRow("no login configured") << 2 << "/id5" << "" << "" << texts::NoLogin << true;
        QTest::newRow("no password configured") << 1 << "/id5" << login << "" << texts::NoLogin << true;
        QTest::newRow("page never loads") << 1 << "/id999" << login << password << texts::PageNotLoaded << false;
        QTest::newRow("no such page") << 2 << "/id404" << login << password << texts::PageNotLoaded << false;
    }
    void failures()
    {
        QFETCH(int, type);
        QFETCH(QString, recipient);
        QFETCH(QString, login);
        QFETCH(QString, password);
        QFETCH(QString, message);
        QFETCH(bool, fatal);
        if (recipient.startsWith(QLatin1Char('/')))
            recipient = site->Root() + recipient;
        DataFolder data;
        ContactWindow w;
        QVERIFY(w.Run(GreetingCommand(3001, type, recipient, QStringLiteral("text"), login, password)));
        QVERIFY(!w.Last().done);
        QCOMPARE(QString::fromUtf8(w.Last().message.c_str()), message);
        QCOMPARE(w.Last().fatal, fatal);
        QCOMPARE(w.Last().tick, 3001u);
    }

    // Signed in through the browser's kept cookies, a greeting goes out even without a
    // configured login; and a failure followed by success reports the success.
    void keptSessionWithoutLogin()
    {
        DataFolder data;
        {
            ContactWindow w;
            QVERIFY(w.Run(GreetingCommand(4001, 1, Friend(8), QStringLiteral("first"), login, password)));
            QVERIFY(w.Last().done);
        }
        ContactWindow w;
        QVERIFY(w.Run(GreetingCommand(4002, 1, QStringLiteral("durov"), QStringLiteral("x"), QString(), QString())));
        QVERIFY(!w.Last().done);
        QVERIFY(w.Run(GreetingCommand(4003, 1, Friend(8), QStringLiteral("second"), QString(), QString())));
        QVERIFY2(w.Last().done, w.Last().message.c_str());
        QCOMPARE(w.Last().tick, 4003u);
        QVERIFY(QTest::qWaitFor([&] {
            const auto posts = site->Posts(QStringLiteral("message"));
            return !posts.isEmpty() && posts.last().value("message").toString() == QStringLiteral("second");
        }, 10000));
    }

    // "Terminate" in the middle of a wait ends the wait at once; nothing is reported.
    void terminateMidWait()
    {
        DataFolder data;
        qputenv("ORLINDA_CONTACT_PAGE_TIMEOUT", "60000");
        ContactWindow w;
        TOptionsList terminate = GreetingCommand(5001, 1, Friend(999), QStringLiteral("x"), login, password);
        terminate.SetBool("Terminate", true);
        // The procedure runs inside the window's timer and pumps events while it waits, so
        // the command arrives the way the channel delivers it: as an event.
        QTimer watch;
        watch.setInterval(100);
        QObject::connect(&watch, &QTimer::timeout, [&] {
            if (w.form->VkLoginTried && w.form->PageBusy[0]) {
                watch.stop();
                QTimer::singleShot(2000, w.form.get(), [&] { w.form->OnCommand(terminate); });
            }
        });
        watch.start();
        w.form->OnCommand(GreetingCommand(5001, 1, Friend(999), QStringLiteral("x"), login, password));
        QElapsedTimer timer;
        timer.start();
        QVERIFY(QTest::qWaitFor([&] { return w.form->Closing; }, 30000));
        QVERIFY(timer.elapsed() < 30000);
        QTest::qWait(1500);
        QVERIFY(w.sink.outcomes.empty());
        QVERIFY(!w.form->isVisible());
        qputenv("ORLINDA_CONTACT_PAGE_TIMEOUT", "10000");
    }

    // Closing the window by the user only minimises it.
    void closeOnlyMinimises()
    {
        DataFolder data;
        ContactWindow w;
        w.form->show();
        w.form->close();
        QVERIFY(!w.form->Closing);
        QVERIFY(w.form->isVisible());
        QCOMPARE(w.form->windowTitle(), QStringLiteral("Orlinda - Контакт"));
        QVERIFY(w.form->minimumWidth() == 640 && w.form->minimumHeight() == 460);
    }
};

QTEST_MAIN(TestVkontakteSubmit)
#include "test_VkontakteSubmit.moc"
