// The system look: the setting's values, the forced light and dark palettes, the other
// skins left as they are, and the desktop's scheme read from a stand-in portal on a
// private session bus, followed live when the portal's value changes.
#include "PrivateSessionBus.h"

#include "model/NotificationWindow.h"
#include "ui/dialogs/DlgNotifications.h"
#include "ui/lists/ImageLists.h"
#include "ui/shell/DesktopScheme.h"
#include "ui/shell/SchemeSkin.h"
#include "ui/shell/Skins.h"
#include "ui/widgets/CheckListView.h"
#include "ui/widgets/DateField.h"
#include "ui/widgets/HtmlView.h"

#include <QApplication>
#include <QDBusMessage>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QtTest>

using namespace orlinda;

namespace {

test::TPrivateSessionBus* bus = nullptr;

// The lightness scale runs 0 to 255, and this check counts below 100 as dark. Values from 100 to
// 160 pass neither Dark nor Light, so a mid-grey fails both ways in ExpectPalette.
bool Dark(const QColor& c)
{
    return c.lightness() < 100;
}

// Counts lightness above 160 as light. The gap below it and above Dark's 100 means a colour near
// the middle is never taken as either.
bool Light(const QColor& c)
{
    return c.lightness() > 160;
}

// The portal stand-in changes its value and tells whoever listens.
void PortalSays(unsigned scheme)
{
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.portal.Desktop"),
                                                       QStringLiteral("/org/freedesktop/portal/desktop"),
                                                       QStringLiteral("org.orlinda.Test"), QStringLiteral("SetColorScheme"));
    call << scheme;
    const QDBusMessage reply = QDBusConnection::sessionBus().call(call);
    // An error reply fails the test with the bus's message. QVERIFY2 then returns from this helper
    // only, so the caller's later checks still run.
    QVERIFY2(reply.type() == QDBusMessage::ReplyMessage, qPrintable(reply.errorMessage()));
}

// Windows, lists, text boxes and tips of the application's palette are dark (or light),
// with text that reads on them.
void ExpectPalette(bool dark)
{
    // A fresh dialog takes the application palette when it is built, so it shows whatever the skin
    // manager set last.
    QDialog window;
    const QPalette p = window.palette();
    // Every ground role must sit on one side and every text role on the other. A palette that
    // darkens grounds but leaves text dark fails the second loop.
    for (auto role : {QPalette::Window, QPalette::Base, QPalette::Button, QPalette::ToolTipBase}) {
        const QColor ground = p.color(role);
        QVERIFY2(dark ? Dark(ground) : Light(ground), qPrintable(ground.name()));
    }
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText, QPalette::ToolTipText}) {
        const QColor text = p.color(role);
        QVERIFY2(dark ? Light(text) : Dark(text), qPrintable(text.name()));
    }
}

} // namespace

class TestColorScheme : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Image lists and the built-in skins are loaded before any skin is looked up or applied.
        // The slots below use the skins without registering them again.
        TImageLists::Instance().Load();
        TSkinManager::Instance().RegisterBuiltIns();
        if (!bus->Ready())
            QSKIP("dbus-daemon or /usr/bin/python3 is missing");
        // The desktop asks for dark windows before the program first looks.
        portal_ = bus->StartStandIn(QStringLiteral("desktop_portal.py"), {QStringLiteral("--scheme"), QStringLiteral("1")},
                                    QStringLiteral("org.freedesktop.portal.Desktop"));
        QVERIFY(portal_);
    }

    // Each row holds the stored text, the scheme it must read as, and the text written back. Empty
    // and unknown text fall back to System, and "Dark" shows reading ignores case while writing
    // gives lower case.
    void settingValues_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("scheme");
        QTest::addColumn<QString>("written");
        QTest::newRow("missing") << "" << int(TColorScheme::System) << "system";
        QTest::newRow("system") << "system" << int(TColorScheme::System) << "system";
        QTest::newRow("light") << "light" << int(TColorScheme::Light) << "light";
        QTest::newRow("dark, any case") << "Dark" << int(TColorScheme::Dark) << "dark";
        QTest::newRow("unknown") << "purple" << int(TColorScheme::System) << "system";
    }

    void settingValues()
    {
        QFETCH(QString, stored);
        QFETCH(int, scheme);
        QCOMPARE(int(ColorSchemeFromSetting(stored.toStdString())), scheme);
        // QTEST compares against the "written" column of the current row, so reading then writing
        // normalises the value, for example "Dark" to Dark to "dark".
        QTEST(QString::fromStdString(ColorSchemeSetting(static_cast<TColorScheme>(scheme))), "written");
    }

    void portalValues()
    {
        // The portal's codes read as 0 no preference (empty), 1 dark and 2 light. Any other value,
        // 7 here, is treated like 0.
        QCOMPARE(PortalSchemeIsDark(0), std::optional<bool>());
        QCOMPARE(PortalSchemeIsDark(1), std::optional<bool>(true));
        QCOMPARE(PortalSchemeIsDark(2), std::optional<bool>(false));
        QCOMPARE(PortalSchemeIsDark(7), std::optional<bool>());
    }

    void theSystemLookIsTheDefault()
    {
        TSkinManager& skins = TSkinManager::Instance();
        QCOMPARE(skins.Names().constFirst(), QString::fromLatin1(kSystemSkin));
        QCOMPARE(TSkinManager::DisplayName(QString::fromLatin1(kSystemSkin)), QStringLiteral("Системное"));
        // Apply returns the name it actually applied. An unknown name falls back to the system
        // skin instead of failing.
        QCOMPARE(skins.Apply(QStringLiteral("No Such Skin")), QString::fromLatin1(kSystemSkin));
    }

    void forcedDarkAndLight()
    {
        TSkinManager& skins = TSkinManager::Instance();
        // The forced schemes are tested on the system skin. Slot order alone does not guarantee
        // which skin is current here.
        skins.Apply(QString::fromLatin1(kSystemSkin));
        skins.SetColorScheme(TColorScheme::Dark);
        ExpectPalette(true);
        // The notice and its text.
        TdlgNotifications notice;
        TNotification n;
        n.FID = 1;
        n.Caption = u"Напоминание";
        n.Text = u"<font size=+1>Купить <a href=\"x\">хлеб</a></font>";
        notice.ShowNotification(n);
        QVERIFY(Dark(notice.Body()->palette().color(QPalette::Base)));
        QVERIFY(Light(notice.Body()->palette().color(QPalette::Text)));
        QVERIFY(Dark(notice.palette().color(QPalette::Window)));
        // A date that cannot be: its warning reads on the dark ground.
        TDateField field;
        // The label is made before the bad date is entered, so its style sheet is set by
        // validation, not by creation.
        QLabel* reason = field.MakeReasonLabel(&field);
        field.findChild<QLineEdit*>()->setText(QStringLiteral("31.02.2020"));
        // Emitting editingFinished runs the check as if the user had left the field. 31.02.2020 is
        // not a real date, so the warning is shown.
        emit field.findChild<QLineEdit*>()->editingFinished();
        QVERIFY(reason->styleSheet().contains(skins.Current().WarningColour().name()));
        // In the dark scheme the warning colour must be light, above 150, to read on the dark
        // ground.
        QVERIFY(skins.Current().WarningColour().lightness() > 150);

        // A check list open while the scheme changes follows it.
        TCheckListView list;
        list.AddRow(QStringLiteral("Новый год"), 1, false);
        // Colours are applied once by hand. The checks after the switch to Light show the list
        // recolours itself without another call.
        list.ApplySkinColours();
        QVERIFY(Dark(list.palette().color(QPalette::Base)));

        skins.SetColorScheme(TColorScheme::Light);
        ExpectPalette(false);
        QVERIFY(Light(list.palette().color(QPalette::Base)));
        QVERIFY(Light(notice.Body()->palette().color(QPalette::Base)));
        // After the switch back to light, the label's style carries the light warning colour
        // #b00020 again.
        QVERIFY2(reason->styleSheet().contains(QStringLiteral("#b00020")), qPrintable(reason->styleSheet()));
        notice.CloseNotification();
    }

    void otherSkinsKeepTheirColours()
    {
        TSkinManager& skins = TSkinManager::Instance();
        skins.SetColorScheme(TColorScheme::Dark);
        // The forced scheme is set before Apply to a named skin, and the skin's own palette still
        // wins. Office2007 Blue keeps a white base under Dark, and Graphite Dark stays dark under
        // Light.
        skins.Apply(QStringLiteral("Office2007 Blue (internal)"));
        QCOMPARE(QApplication::palette().color(QPalette::Base), QColor(Qt::white));
        skins.SetColorScheme(TColorScheme::Light);
        skins.Apply(QStringLiteral("Graphite Dark (internal)"));
        QVERIFY(Dark(QApplication::palette().color(QPalette::Window)));
    }

    void followsThePortalLive()
    {
        if (!bus->Ready())
            QSKIP("no private session bus");
        TSkinManager& skins = TSkinManager::Instance();
        skins.SetColorScheme(TColorScheme::System);
        skins.Apply(QString::fromLatin1(kSystemSkin));
        QVERIFY(skins.Desktop().PortalSeen());
        ExpectPalette(true);

        // Each portal change the program acts on emits AfterChange once. The count therefore steps
        // 1, 2, 3 as the portal says 2, 1 and 0.
        QSignalSpy changes(&skins, &TSkinManager::AfterChange);
        PortalSays(2);
        // The signal arrives through the event loop, so QTRY keeps processing events until it has
        // been handled.
        QTRY_VERIFY(!changes.isEmpty());
        ExpectPalette(false);
        PortalSays(1);
        QTRY_COMPARE(changes.size(), 2);
        ExpectPalette(true);
        // No preference: the platform's palette decides (the test platform's is light).
        PortalSays(0);
        QTRY_COMPARE(changes.size(), 3);
        ExpectPalette(false);
        // A forced scheme does not follow.
        skins.SetColorScheme(TColorScheme::Dark);
        PortalSays(2);
        // Waiting gives the ignored signal time to arrive, so the dark palette after it shows it
        // was really ignored.
        QTest::qWait(200);
        ExpectPalette(true);
        skins.SetColorScheme(TColorScheme::System);
        // Going back to System picks up the portal's latest value, 0 (no preference), so the
        // platform's light palette decides again.
        ExpectPalette(false);
    }

    void anOlderPortalIsReadThroughRead()
    {
        if (!bus->Ready())
            QSKIP("no private session bus");
        bus->Stop(portal_);
        portal_ = bus->StartStandIn(QStringLiteral("desktop_portal.py"),
                                    {QStringLiteral("--scheme"), QStringLiteral("1"), QStringLiteral("--no-read-one")},
                                    QStringLiteral("org.freedesktop.portal.Desktop"));
        QVERIFY(portal_);
        // The constructor argument is the platform's own darkness. The withoutAPortal slot shows
        // it decides only when no portal answers, so here a dark result can only come from the
        // portal's 1.
        TDesktopScheme scheme(false);
        QVERIFY(scheme.PortalSeen());
        QVERIFY(scheme.Dark());
    }

    void withoutAPortalThePlatformDecides()
    {
        if (!bus->Ready())
            QSKIP("no private session bus");
        bus->Stop(portal_);
        portal_ = nullptr;
        // Stopping the process does not drop the name at once. Waiting until the bus forgets it
        // stops the next TDesktopScheme from finding a dying portal.
        QTRY_VERIFY(!QDBusConnection::sessionBus().interface()->isServiceRegistered(
            QStringLiteral("org.freedesktop.portal.Desktop")));
        // With no portal, the result follows the argument: false gives light and true gives dark.
        TDesktopScheme light(false);
        QVERIFY(!light.PortalSeen());
        QVERIFY(!light.Dark());
        TDesktopScheme dark(true);
        QVERIFY(dark.Dark());
    }

private:
    QProcess* portal_ = nullptr;
};

int main(int argc, char** argv)
{
    // The bus comes first: the program opens the session bus once, with this address.
    test::TPrivateSessionBus privateBus;
    // The global is set before any slot runs. privateBus is declared first in main, so it outlives
    // the application and the test object.
    bus = &privateBus;
    QApplication app(argc, argv);
    TestColorScheme test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "test_ColorScheme.moc"
