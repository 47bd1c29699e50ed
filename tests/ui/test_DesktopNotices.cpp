// The desktop's notifications as a second presenter of the program's notices, against a
// stand-in notification server on a private session bus: what reaches the server, the
// actions and what they answer, a notice replacing its earlier one, a server without
// actions, and the program's own windows where the desktop cannot or should not show it.
#include "PrivateSessionBus.h"

#include "core/Clock.h"
#include "core/DateTime.h"
#include "core/OptionsList.h"
#include "model/NotificationTexts.h"
#include "model/NotificationWindow.h"
#include "model/Project.h"
#include "model/Reminder.h"
#include "model/SnoozeMenu.h"
#include "ui/shell/DesktopNotices.h"

#include <QApplication>
#include <QDBusMessage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

using namespace orlinda;

namespace {

test::TPrivateSessionBus* bus = nullptr;

QDBusMessage AskServer(const char* method, const QVariantList& arguments = {})
{
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.Notifications"),
                                                       QStringLiteral("/org/freedesktop/Notifications"),
                                                       QStringLiteral("org.orlinda.Test"), QString::fromLatin1(method));
    call.setArguments(arguments);
    return QDBusConnection::sessionBus().call(call);
}

// The Notify calls the server has had.
QJsonArray Notified()
{
    const QDBusMessage reply = AskServer("Calls");
    // When the server is gone or answers with an error, there is no argument, and this gives an
    // empty array instead of failing.
    if (reply.arguments().isEmpty())
        return {};
    return QJsonDocument::fromJson(reply.arguments().constFirst().toString().toUtf8()).object().value("notify").toArray();
}

// Turns a JSON array into strings. A value that is not an array gives an empty list.
QStringList Strings(const QJsonValue& v)
{
    QStringList out;
    for (const QJsonValue& s : v.toArray())
        out << s.toString();
    return out;
}

// The text mixes markup and an entity, so the tests can see how the body is flattened. The five
// button slots leave unused ones empty, and the on-the-day notice puts congratulate first.
TNotification HolidayNotice(int32_t id, bool onTheDay)
{
    TNotification n;
    n.FID = id;
    n.Caption = notify::kHolidayTitle;
    n.Text = u"<font size=2><center>Сегодня:</center></font><b>День рождения</b> &amp; <i>Анна</i>";
    n.CloseCode = notify::kHolidayCloseCode;
    if (onTheDay)
        n.Buttons = {notify::kHolidayCongratulate, notify::kHolidayOk, notify::kHolidayHelp, u"", u""};
    else
        n.Buttons = {notify::kHolidayOk, notify::kHolidayHelp, u"", u"", u""};
    return n;
}

} // namespace

class TestDesktopNotices : public QObject {
    Q_OBJECT

    QProcess* server_ = nullptr;
    TFixedClock clock_{EncodeDateTime(2026, 12, 25, 10, 0, 0), 50000};

    void StartServer(const QString& capabilities)
    {
        if (server_)
            bus->Stop(server_);
        server_ = bus->StartStandIn(QStringLiteral("notification_server.py"),
                                    {QStringLiteral("--capabilities"), capabilities},
                                    QStringLiteral("org.freedesktop.Notifications"));
        QVERIFY(server_);
    }

private slots:
    void initTestCase()
    {
        if (!bus->Ready())
            QSKIP("dbus-daemon or /usr/bin/python3 is missing");
    }

    // Each slot starts with a fresh server offering body and actions, so its log of calls begins
    // empty.
    void init() { StartServer(QStringLiteral("body,actions")); }

    void theActionsOfANotice()
    {
        TSnoozeMenu snooze;
        TNotification r;
        r.Buttons = {notify::kReminderOk, notify::kReminderDisable, notify::kReminderEdit, notify::kReminderDelete,
                     notify::kReminderHelp};
        r.Menu = &snooze;
        QStringList captions;
        QStringList keys;
        // Of the five buttons, only OK, Disable and Edit become actions (keys 2, 4, 3). The snooze
        // menu's item, key 110, is put right after OK.
        for (const TNoticeAction& a : NoticeActions(r))
            keys << a.key, captions << a.caption;
        QCOMPARE(keys, (QStringList{"2", "110", "4", "3"}));
        QCOMPARE(captions, (QStringList{"ОК", "Напомнить через 10 минут", "Отключить", "Редактировать..."}));
        snooze.Hide(110);
        // Once item 110 is hidden, the action list drops to three.
        QCOMPARE(NoticeActions(r).size(), size_t(3));

        captions.clear();
        for (const TNoticeAction& a : NoticeActions(HolidayNotice(1, true)))
            captions << a.caption;
        QCOMPARE(captions, (QStringList{"Поздравить...", "ОК"}));
        // Without markup, the centred line becomes its own line and &amp; becomes &. With markup
        // allowed, the entity stays.
        QCOMPARE(NoticeBody(HolidayNotice(1, true), false), QStringLiteral("Сегодня:\nДень рождения & Анна"));
        QCOMPARE(NoticeBody(HolidayNotice(1, true), true), QStringLiteral("Сегодня:\nДень рождения &amp; Анна"));
    }

    void aNoticeReachesTheServerAndItsActionAnswers()
    {
        THeadlessNotificationWindow own;
        own.SetStacks(true);
        TDesktopNotices notices(&own);
        // The predicate is asked on each show and chooses the desktop or the program's own window.
        notices.SetWanted([] { return true; });
        QList<QPair<int, int>> answers;
        // Gets the notice's id and the code its window button would give. Returning true closes
        // the notice; anotherAnswer shows false makes it send again.
        notices.OnAction = [&answers](int32_t id, int code) {
            answers << qMakePair(int(id), code);
            return true;
        };
        // Returns false here, where the desktop took the notice and the own window shows nothing.
        QVERIFY(!notices.ShowNotification(HolidayNotice(41, true)));
        QCOMPARE(own.ShownCount(), 0);
        QVERIFY(notices.IsShowing(41));
        QJsonArray calls = Notified();
        QCOMPARE(calls.size(), 1);
        const QJsonObject call = calls[0].toObject();
        QCOMPARE(call["app_name"].toString(), QStringLiteral("Орлинда"));
        QCOMPARE(call["app_icon"].toString(), QStringLiteral("orlinda"));
        QCOMPARE(call["summary"].toString(), QStringLiteral("Напоминание о празднике"));
        QCOMPARE(call["body"].toString(), QStringLiteral("Сегодня:\nДень рождения & Анна"));
        // Actions come as key and caption pairs. Help is left out, and "default" with Открыть is
        // added for a click on the body.
        QCOMPARE(Strings(call["actions"]),
                 (QStringList{"8", "Поздравить...", "7", "ОК", "default", "Открыть"}));
        QVERIFY(Strings(call["hints"]).contains(QStringLiteral("desktop-entry")));
        QVERIFY(!Strings(call["hints"]).contains(QStringLiteral("sound-file")));
        // A timeout of 0 keeps the notice until it is answered.
        QCOMPARE(call["expire_timeout"].toInt(), 0);

        // The same notice again replaces the earlier one.
        notices.ShowNotification(HolidayNotice(41, true));
        calls = Notified();
        QCOMPARE(calls.size(), 2);
        // The second Notify names the first one's id, so the server replaces that notice instead
        // of adding another.
        QCOMPARE(calls[1].toObject()["replaces_id"].toInt(), call["id"].toInt());

        // "ОК" answers as the window's button does.
        AskServer("Invoke", {QVariant::fromValue(uint(call["id"].toInt())), QStringLiteral("7")});
        QTRY_COMPARE(answers.size(), 1);
        QCOMPARE(answers[0], qMakePair(41, 7));
        QVERIFY(!notices.IsShowing(41));
        // The server's closing after the action answers nothing more.
        QTest::qWait(100);
        QCOMPARE(answers.size(), 1);
        QCOMPARE(own.ShownCount(), 0);
    }

    void aClickOpensTheProgramsOwnNotice()
    {
        THeadlessNotificationWindow own;
        own.SetStacks(true);
        TDesktopNotices notices(&own);
        notices.SetWanted([] { return true; });
        int answers = 0;
        notices.OnAction = [&answers](int32_t, int) { return ++answers, true; };
        notices.ShowNotification(HolidayNotice(5, false));
        const int id = Notified()[0].toObject()["id"].toInt();
        // A click on the body answers nothing. It hands the notice to the program's own window,
        // where it goes on showing.
        AskServer("Invoke", {QVariant::fromValue(uint(id)), QStringLiteral("default")});
        QTRY_COMPARE(own.ShownCount(), 1);
        QCOMPARE(own.Last()->FID, 5);
        QCOMPARE(answers, 0);
        QVERIFY(notices.IsShowing(5));  // on the program's own window now

        // Dismissed on the desktop: the window's "x".
        QList<int> codes;
        notices.OnAction = [&codes](int32_t, int code) { return codes << code, true; };
        notices.ShowNotification(HolidayNotice(6, false));
        const int second = Notified().last().toObject()["id"].toInt();
        // Reason 2 is a dismissal by the user. It is answered with the holiday notice's close
        // code, as the window's close button is.
        AskServer("Dismiss", {QVariant::fromValue(uint(second)), QVariant::fromValue(uint(2))});
        QTRY_COMPARE(codes, QList<int>{notify::kHolidayCloseCode});
    }

    void anAnswerThatKeepsTheNoticeSendsItAgain()
    {
        THeadlessNotificationWindow own;
        TDesktopNotices notices(&own);
        notices.SetWanted([] { return true; });
        notices.OnAction = [](int32_t, int) { return false; };
        notices.ShowNotification(HolidayNotice(9, true));
        const int id = Notified()[0].toObject()["id"].toInt();
        // Key "8" is congratulate. The answer returns false, so the notice stays and is sent again
        // as a second Notify.
        AskServer("Invoke", {QVariant::fromValue(uint(id)), QStringLiteral("8")});
        QTRY_COMPARE(Notified().size(), 2);
        QVERIFY(notices.IsShowing(9));
    }

    void aServerThatPlaysSoundsGetsTheRemindersSound()
    {
        StartServer(QStringLiteral("body,actions,sound"));
        THeadlessNotificationWindow own;
        TDesktopNotices notices(&own);
        notices.SetWanted([] { return true; });
        TNotification n = HolidayNotice(30, false);
        // The leading field of the sound setting switches it. With 1, a server with the sound
        // capability gets the file hint; with 0, it gets none.
        n.Sound = "1|3|5|/usr/share/sounds/bell.wav";
        notices.ShowNotification(n);
        QVERIFY(Strings(Notified()[0].toObject()["hints"]).contains(QStringLiteral("sound-file")));
        n.Sound = "0|3|5|/usr/share/sounds/bell.wav";  // switched off
        notices.ShowNotification(n);
        QVERIFY(!Strings(Notified()[1].toObject()["hints"]).contains(QStringLiteral("sound-file")));
    }

    void aServerWithoutActionsGetsTheTextAndAClickOpensTheNotice()
    {
        StartServer(QStringLiteral("body"));
        THeadlessNotificationWindow own;
        TDesktopNotices notices(&own);
        notices.SetWanted([] { return true; });
        int answers = 0;
        notices.OnAction = [&answers](int32_t, int) { return ++answers, true; };
        notices.ShowNotification(HolidayNotice(12, true));
        const QJsonObject call = Notified()[0].toObject();
        // The server has no actions capability, so the notice goes without actions.
        QVERIFY(Strings(call["actions"]).isEmpty());
        // With no buttons to offer, a dismissal opens the own window instead of answering.
        AskServer("Dismiss", {QVariant::fromValue(uint(call["id"].toInt())), QVariant::fromValue(uint(2))});
        QTRY_COMPARE(own.ShownCount(), 1);
        QCOMPARE(own.Last()->FID, 12);
        QCOMPARE(answers, 0);
    }

    void theProgramsWindowsWhenNotWantedOrNoServer()
    {
        THeadlessNotificationWindow own;
        own.SetStacks(true);
        TDesktopNotices notices(&own);
        bool wanted = false;
        notices.SetWanted([&wanted] { return wanted; });
        // When the desktop is not wanted, the own window shows the notice and the server gets no
        // call.
        notices.ShowNotification(HolidayNotice(20, true));
        QCOMPARE(own.ShownCount(), 1);
        QVERIFY(Notified().isEmpty());

        wanted = true;
        bus->Stop(server_);
        server_ = nullptr;
        // Waiting until the bus drops the name makes sure the next show finds no server.
        QTRY_VERIFY(!QDBusConnection::sessionBus().interface()->isServiceRegistered(
            QStringLiteral("org.freedesktop.Notifications")));
        // The desktop is wanted but the server is gone, so the own window takes the notice and
        // CloseNotification closes it there.
        notices.ShowNotification(HolidayNotice(21, true));
        QCOMPARE(own.ShownCount(), 2);
        QVERIFY(notices.IsShowing(21));
        notices.CloseNotification(21);
        QVERIFY(!notices.IsShowing(21));
    }

    void aDueReminderIsAnsweredFromTheDesktopAsFromTheWindow()
    {
        QTemporaryDir dir;
        TOptionsList settings;
        // A project in a temporary folder with its own settings, so answering reminders writes
        // nothing outside it.
        TProject project(TProjectFiles::InFolder(dir.path().toStdString()), {}, &settings);
        TSnoozeMenu snooze;
        project.SetDelayMenu(&snooze);
        THeadlessNotificationWindow own;
        own.SetStacks(true);
        TDesktopNotices notices(&own);
        notices.SetWanted([] { return true; });
        // Desktop actions go to the same AnswerNotification the window uses. Its close flag
        // decides whether the notice closes.
        notices.OnAction = [&project](int32_t id, int code) { return project.AnswerNotification(id, code).close; };
        project.SetNotificationWindow(&notices);
        // Two alike daily reminders, due 0.01 day ago. One is answered from the desktop and the
        // other from the window, so their results can be compared.
        for (const char* name : {"R1", "R2"}) {
            auto reminder = std::make_unique<TReminder>();
            reminder->FName = name;
            reminder->FText = u"Позвонить маме";
            reminder->FStart = reminder->FNext = Now() - 0.01;
            reminder->FEnabled = 1;
            reminder->FKind = ReminderDaily;
            project.Reminders().Add(std::move(reminder));
        }
        TReminder* byDesktop = project.Reminders().Get(0);
        TReminder* byWindow = project.Reminders().Get(1);
        byDesktop->FNext = byWindow->FNext = Now() - 0.01;

        project.ShowReminderNotification(byDesktop);
        const QJsonObject call = Notified()[0].toObject();
        QCOMPARE(call["summary"].toString(), QStringLiteral("Напоминание"));
        QCOMPARE(call["body"].toString(), QStringLiteral("Позвонить маме"));
        QCOMPARE(Strings(call["actions"]).mid(0, 4), (QStringList{"2", "ОК", "110", "Напомнить через 10 минут"}));
        AskServer("Invoke", {QVariant::fromValue(uint(call["id"].toInt())), QStringLiteral("2")});
        // The action arrives through the event loop. OK moves the next time past now.
        QTRY_VERIFY(byDesktop->FNext > Now());
        // The window's "ОК" on the twin reminder does the same.
        project.AnswerNotification(byWindow->FID, 2);
        QCOMPARE(byDesktop->FNext, byWindow->FNext);
        QCOMPARE(byDesktop->FEnabled, byWindow->FEnabled);

        // "Напомнить через 10 минут".
        byDesktop->FNext = Now() - 0.01;
        project.ShowReminderNotification(byDesktop);
        const int id = Notified().last().toObject()["id"].toInt();
        AskServer("Invoke", {QVariant::fromValue(uint(id)), QStringLiteral("110")});
        QTRY_VERIFY(byDesktop->FNext > Now());
        // Key 110 snoozes for 10 minutes, which is 10/1440 of a day. The result must match to
        // within one second, 1/86400 of a day.
        QVERIFY(std::abs(byDesktop->FNext - (Now() + 10.0 / 1440)) < 1.0 / 86400);
        // notices is declared after project and destroyed before it, so the project is detached
        // from it first.
        project.SetNotificationWindow(nullptr);
    }
};

int main(int argc, char** argv)
{
    // The bus comes first: the program opens the session bus once, with this address.
    test::TPrivateSessionBus privateBus;
    // The global is set before any slot runs. privateBus is declared first, so it outlives the
    // application and the test object.
    bus = &privateBus;
    QApplication app(argc, argv);
    TestDesktopNotices test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "test_DesktopNotices.moc"
