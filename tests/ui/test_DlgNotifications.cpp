// The notification window: button specs, the fade and growth steps, the placement at
// each panel edge, the buttons and snooze menu the project's events give, the sound with
// its repeat count and pause, the answers, and the WAV duration.
#include "core/Clock.h"
#include "core/DateTime.h"
#include "core/OptionsList.h"
#include "core/Utf8.h"
#include "model/NotificationTexts.h"
#include "model/NextAlarm.h"
#include "model/Project.h"
#include "model/SnoozeMenu.h"
#include "ui/dialogs/DlgNotifications.h"
#include "ui/dialogs/NotificationStack.h"
#include "ui/widgets/HtmlView.h"
#include "ui/shell/SoundPlayer.h"
#include "ui/shell/TaskBar.h"

#include <QAccessible>
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

#include <memory>
#include <stdexcept>

using namespace orlinda;

namespace {

struct TFakePlayer : TSoundPlayer {
    int* plays;
    int* stops;
    TFakePlayer(int* p, int* s) : plays(p), stops(s) {}
    void Play(const QString&) override { ++*plays; }
    void Stop() override { ++*stops; }
};

// A canonical 44-byte WAV header with the given byte rate and data size.
QByteArray WavHeader(uint32_t byteRate, uint32_t dataSize)
{
    QByteArray h(44, '\0');
    auto put = [&h](int at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            h[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
    };
    h.replace(0, 4, "RIFF");
    put(4, 36 + dataSize);
    h.replace(8, 8, "WAVEfmt ");
    put(16, 16);
    h[20] = 1;
    h[22] = 1;
    put(24, byteRate);
    put(28, byteRate);
    h[32] = 1;
    h[34] = 8;
    h.replace(36, 4, "data");
    put(40, dataSize);
    return h;
}

QString WriteFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes)
{
    const QString path = dir.filePath(name);
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    return path;
}

// A screen of 1920 x 1080 with the panel inset at one edge.
std::function<void(TTaskBar&)> Panel(int edge)
{
    return [edge](TTaskBar& tb) {
        TScreenArea s;
        s.Geometry = {0, 0, 1920, 1080};
        s.Available = s.Geometry;
        switch (edge) {
        case TTaskBar::EdgeLeft: s.Available.Left = 48; break;
        case TTaskBar::EdgeTop: s.Available.Top = 32; break;
        case TTaskBar::EdgeRight: s.Available.Right = 1920 - 48; break;
        default: s.Available.Bottom = 1080 - 40; break;
        }
        tb.Refresh({s}, 0);
    };
}

TNotification ReminderNotice(int id, const std::string& sound = "")
{
    TNotification n;
    n.FID = id;
    n.Caption = u"Напоминание";
    n.Text = u"<font size=+1>Позвонить</font>";
    n.CloseCode = 2;
    n.Sound = sound;
    n.Buttons = {u"2|15|ОК", u"4|24|Отключить", u"3|14|Редактировать...", u"5|16|Удалить...", u"6|26|Помощь..."};
    return n;
}

// Codes of the entries shown by a menu, submenus after their parent.
QList<int> MenuCodes(const QMenu& menu)
{
    QList<int> codes;
    for (QAction* a : menu.actions()) {
        if (a->isSeparator() || !a->isVisible())
            continue;
        codes << a->data().toInt();
        if (a->menu())
            codes << MenuCodes(*a->menu());
    }
    return codes;
}

void RunFadeIn(TdlgNotifications& w)
{
    for (int i = 0; i < 20 && w.FadingIn(); ++i)
        w.TimerStep();
}

} // namespace

class TestDlgNotifications : public QObject {
    Q_OBJECT

    TFixedClock clock_{EncodeDateTime(2026, 3, 10, 14, 30, 0), 50000};

    std::unique_ptr<TdlgNotifications> MakeWindow(int* plays = nullptr, int* stops = nullptr, int edge = 3)
    {
        auto w = std::make_unique<TdlgNotifications>();
        static int dummyPlays = 0, dummyStops = 0;
        w->SetSoundPlayer(std::make_unique<TFakePlayer>(plays ? plays : &dummyPlays, stops ? stops : &dummyStops));
        w->SetTaskBarReader(Panel(edge));
        return w;
    }

private slots:
    void noticesStackWithoutCoveringEachOtherAndAnswerForEveryHolidayTheyList()
    {
        auto first = MakeWindow();
        TNotificationStack stack(first.get());
        stack.SetWindowFactory([this] { return MakeWindow(); });
        std::vector<std::pair<int32_t, int>> answers;
        stack.SetOnAction([&answers](int32_t id, int code) {
            answers.emplace_back(id, code);
            return true;
        });
        TNotificationStack::InstallAccessibility();

        TNotification holidays;
        holidays.FID = 7;
        holidays.Members = {7, 9};
        holidays.Caption = u"Напоминание о праздниках";
        holidays.Text = u"<p>Анна <a href=\"orlinda:congratulate:7\">Поздравить...</a></p><p>Борис</p>";
        holidays.CloseCode = 7;
        holidays.Buttons = {u"7|15|ОК", u"9|26|Помощь...", u"", u"", u""};
        QVERIFY(!stack.ShowNotification(holidays));
        QVERIFY(!stack.ShowNotification(ReminderNotice(3)));
        const std::vector<TdlgNotifications*> windows = stack.Windows();
        QCOMPARE(windows.size(), size_t(2));
        for (TdlgNotifications* w : windows)
            RunFadeIn(*w);
        QVERIFY(windows[0]->isVisible() && windows[1]->isVisible());
        QVERIFY(!windows[0]->geometry().intersects(windows[1]->geometry()));
        QVERIFY(stack.IsShowing(9) && stack.IsShowing(3) && !stack.IsShowing(4));

        // Each notice is an alert named by its title, its text readable.
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(windows[1]);
        QVERIFY(a);
        QCOMPARE(a->role(), QAccessible::AlertMessage);
        QCOMPARE(a->text(QAccessible::Name), QStringLiteral("Напоминание"));
        QCOMPARE(a->text(QAccessible::Description), QStringLiteral("Позвонить"));

        // "Поздравить..." answers for its own holiday and leaves the notice up; "ОК" answers for both.
        emit windows[0]->Body()->anchorClicked(QUrl(QStringLiteral("orlinda:congratulate:7")));
        QCOMPARE(answers, (std::vector<std::pair<int32_t, int>>{{7, 8}}));
        QVERIFY(stack.IsShowing(7));
        windows[0]->ActionPressed(7);
        QCOMPARE(answers, (std::vector<std::pair<int32_t, int>>{{7, 8}, {7, 7}, {9, 7}}));

        // The notice left closes up to the panel; the next one stands after it, in the
        // window the closed one leaves once faded out.
        QCOMPARE(windows[1]->StackOffset(), 0);
        for (int i = 0; i < 20 && windows[0]->FadingOut(); ++i)
            windows[0]->TimerStep();
        QVERIFY(!stack.ShowNotification(ReminderNotice(4)));
        QCOMPARE(windows[0]->CurrentID(), 4);
        QCOMPARE(windows[0]->StackOffset(), windows[1]->DesignHeight() + 4);
    }

    void fiftyNoticesStandAsTheScreenHoldsAndTheRestComeUpInTurn()
    {
        // 1080 pixels less a 40-pixel panel at the bottom: six notices of 160 pixels and
        // their gaps fit; forty-four wait.
        auto first = MakeWindow();
        TNotificationStack stack(first.get());
        stack.SetWindowFactory([this] { return MakeWindow(); });
        std::vector<std::pair<int32_t, int>> answers;
        stack.SetOnAction([&answers](int32_t id, int code) {
            answers.emplace_back(id, code);
            return true;
        });
        for (int id = 1; id <= 50; ++id)
            QVERIFY(!stack.ShowNotification(ReminderNotice(id)));
        std::vector<TdlgNotifications*> windows = stack.Windows();
        QCOMPARE(windows.size(), size_t(6));
        QCOMPARE(stack.WaitingCount(), 44);
        const QRect screen(0, 0, 1920, 1040);
        auto standing = [&] {
            std::vector<TdlgNotifications*> up;
            for (TdlgNotifications* w : stack.Windows())
                if (!w->Available() && !w->FadingOut())
                    up.push_back(w);
            std::sort(up.begin(), up.end(), [](auto* a, auto* b) { return a->StackOffset() < b->StackOffset(); });
            return up;
        };
        for (TdlgNotifications* w : windows)
            RunFadeIn(*w);
        std::vector<TdlgNotifications*> up = standing();
        QCOMPARE(up.size(), size_t(6));
        for (size_t i = 0; i < up.size(); ++i) {
            QVERIFY2(screen.contains(up[i]->geometry()), qPrintable(QStringLiteral("notice %1").arg(i)));
            QCOMPARE(up[i]->StackOffset(), int(i) * 164);
            QCOMPARE(up[i]->CurrentID(), int32_t(i + 1));
            if (i > 0)
                QVERIFY(!up[i]->geometry().intersects(up[i - 1]->geometry()));
            // Only the last one that fits says how many more wait.
            QCOMPARE(up[i]->MoreLabel()->isVisibleTo(up[i]), i == 5);
        }
        QCOMPARE(up[5]->MoreLabel()->text(), QStringLiteral("ещё 44 напоминания"));
        QVERIFY(up[5]->accessibleDescription().endsWith(QStringLiteral("ещё 44 напоминания")));
        // The waiting ones count as shown: the scan does not hand them over again.
        QVERIFY(stack.IsShowing(50));

        // Answering the second: the ones above close up at once, the seventh comes up last.
        up[1]->ActionPressed(2);
        QCOMPARE(answers, (std::vector<std::pair<int32_t, int>>{{2, 2}}));
        up = standing();
        QCOMPARE(up.size(), size_t(6));
        const std::vector<int32_t> ids{1, 3, 4, 5, 6, 7};
        for (size_t i = 0; i < up.size(); ++i) {
            QCOMPARE(up[i]->CurrentID(), ids[i]);
            QCOMPARE(up[i]->StackOffset(), int(i) * 164);
            QCOMPARE(up[i]->MoreLabel()->isVisibleTo(up[i]), i == 5);
        }
        QCOMPARE(up[5]->MoreLabel()->text(), QStringLiteral("ещё 43 напоминания"));
        QCOMPARE(stack.Windows().size(), size_t(7));  // the answered one still fades out

        // A waiting notice whose reminder is closed elsewhere leaves the count.
        stack.CloseNotification(50);
        QVERIFY(!stack.IsShowing(50));
        QCOMPARE(stack.WaitingCount(), 42);
        QCOMPARE(standing()[5]->MoreLabel()->text(), QStringLiteral("ещё 42 напоминания"));

        // Answering every notice in turn shows each of the others once, and none is lost.
        for (TdlgNotifications* w : stack.Windows())
            for (int i = 0; i < 20 && w->FadingOut(); ++i)
                w->TimerStep();
        for (int guard = 0; guard < 100 && !standing().empty(); ++guard) {
            TdlgNotifications* lowest = standing().front();
            RunFadeIn(*lowest);
            lowest->ActionPressed(2);
            for (TdlgNotifications* w : stack.Windows())
                for (int i = 0; i < 20 && w->FadingOut(); ++i)
                    w->TimerStep();
        }
        QVERIFY(standing().empty());
        QCOMPARE(stack.WaitingCount(), 0);
        QCOMPARE(answers.size(), size_t(49));
        std::vector<int32_t> answered;
        for (auto [id, code] : answers)
            answered.push_back(id);
        std::sort(answered.begin(), answered.end());
        for (int32_t id = 1; id <= 49; ++id)
            QCOMPARE(answered[size_t(id - 1)], id);
        QCOMPARE(stack.Windows().size(), size_t(7));  // windows are used again
    }

    void init()
    {
        clock_.Set(EncodeDateTime(2026, 3, 10, 14, 30, 0));
        clock_.SetTick(50000);
        SetClock(&clock_);
    }
    void cleanup() { SetClock(nullptr); }

    void buttonSpecs_data()
    {
        QTest::addColumn<QString>("spec");
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("image");
        QTest::addColumn<QString>("hint");
        QTest::newRow("reminder OK") << "2|15|ОК" << 2 << 15 << "ОК";
        QTest::newRow("snooze") << "1|17|Напомнить позже..." << 1 << 17 << "Напомнить позже...";
        QTest::newRow("not numbers") << "x|y|z" << -1 << -1 << "z";
        QTest::newRow("code only") << "7" << 7 << -1 << "";
        QTest::newRow("empty") << "" << -1 << -1 << "";
    }

    void buttonSpecs()
    {
        QFETCH(QString, spec);
        const TButtonSpec s = ParseButtonSpec(spec.toStdU16String());
        QTEST(s.code, "code");
        QTEST(s.image, "image");
        QTEST(s.hint, "hint");
    }

    void fadeAndGrowthSteps()
    {
        QList<int> in;
        for (int o = 0; o != 255;) {
            o = FadeInStep(o);
            in << o;
        }
        QCOMPARE(in, (QList<int>{30, 60, 90, 120, 150, 180, 210, 240, 255}));
        QList<int> out;
        for (int o = 255; o != 0;) {
            o = FadeOutStep(o);
            out << o;
        }
        QCOMPARE(out, (QList<int>{225, 195, 165, 135, 105, 75, 45, 15, 0}));
        // The height starts at 10 % and follows the opacity as a percentage.
        QCOMPARE(NotificationHeight(160, 0), 16);
        QCOMPARE(NotificationHeight(160, 30), 19);    // 12 %
        QCOMPARE(NotificationHeight(160, 128), 80);   // 50 %
        QCOMPARE(NotificationHeight(160, 240), 150);  // 94 %
        QCOMPARE(NotificationHeight(160, 255), 160);
    }

    void placementAtEachPanelEdge_data()
    {
        QTest::addColumn<int>("edge");
        QTest::addColumn<QRect>("start");  // at 10 %
        QTest::addColumn<QRect>("shown");
        QTest::newRow("bottom") << 3 << QRect(1620, 1040 - 16, 300, 16) << QRect(1620, 880, 300, 160);
        // Below the panel at the right edge, growing downwards.
        QTest::newRow("top") << 1 << QRect(1620, 32, 300, 16) << QRect(1620, 32, 300, 160);
        QTest::newRow("left") << 0 << QRect(48, 1080 - 16, 300, 16) << QRect(48, 920, 300, 160);
        QTest::newRow("right") << 2 << QRect(1872 - 300, 1080 - 16, 300, 16) << QRect(1572, 920, 300, 160);
    }

    void placementAtEachPanelEdge()
    {
        QFETCH(int, edge);
        QFETCH(QRect, start);
        QFETCH(QRect, shown);
        auto w = MakeWindow(nullptr, nullptr, edge);
        QVERIFY(!w->ShowNotification(ReminderNotice(1)));
        QCOMPARE(w->geometry(), start);
        RunFadeIn(*w);
        QVERIFY(w->FullyShown());
        QCOMPARE(w->geometry(), shown);
        QCOMPARE(w->Opacity(), 255);
    }

    void showCloseAndBusy()
    {
        auto w = MakeWindow();
        QVERIFY(w->Available());
        QVERIFY(!w->ShowNotification(ReminderNotice(5)));
        QVERIFY(!w->Available());
        QCOMPARE(w->CurrentID(), 5);
        QCOMPARE(w->Header()->text(), QStringLiteral(" Напоминание"));
        QVERIFY(w->TimerActive());
        // Busy: a second event waits for a later scan.
        QVERIFY(w->ShowNotification(ReminderNotice(6)));
        QCOMPARE(w->CurrentID(), 5);
        // Closed while coming up: it fades out from where it was.
        w->TimerStep();
        w->TimerStep();
        QCOMPARE(w->Opacity(), 60);
        w->CloseNotification();
        QVERIFY(w->FadingOut());
        QVERIFY(!w->FadingIn());
        w->TimerStep();
        QCOMPARE(w->Opacity(), 30);
        w->TimerStep();
        QCOMPARE(w->Opacity(), 0);
        QVERIFY(w->Available());
        QVERIFY(!w->isVisible());
        QVERIFY(!w->TimerActive());
    }

    void answersReachTheHandler()
    {
        auto w = MakeWindow();
        QList<QPair<int, int>> calls;
        bool keep = false;
        bool raise = false;
        w->OnAction = [&](int32_t id, int code) {
            calls << qMakePair(static_cast<int>(id), code);
            if (raise)
                throw std::runtime_error("handler failed");
            return !keep;
        };
        w->ShowNotification(ReminderNotice(9));
        RunFadeIn(*w);
        QCOMPARE(w->ActionCode(0), 2);
        QCOMPARE(w->ActionButton(4)->toolTip(), QStringLiteral("Помощь..."));
        // "Помощь..." answered false: the window stays.
        keep = true;
        w->ActionButton(4)->click();
        QCOMPARE(calls.last(), qMakePair(9, 6));
        QVERIFY(w->FullyShown());
        // Code 0 of a button reports nothing.
        w->ActionPressed(0);
        QCOMPARE(calls.size(), 1);
        // An exception in the handler closes the window.
        raise = true;
        w->ClosePressed();
        QCOMPARE(calls.last(), qMakePair(9, 2)); // the close code
        QVERIFY(w->FadingOut());
    }

    // Made the active window, a notice works from the keyboard: Tab walks its labelled
    // buttons with the focus drawn, Enter presses the focused one (the first action at
    // first), Esc closes it as "ОК" does.
    void keyboardAnswersTheNotice_data()
    {
        QTest::addColumn<bool>("holiday");
        QTest::addColumn<int>("firstCode");
        QTest::addColumn<int>("closeCode");
        QTest::newRow("occasion: Поздравить...") << true << 8 << 7;
        QTest::newRow("reminder: ОК") << false << 2 << 2;
    }

    void keyboardAnswersTheNotice()
    {
        QFETCH(bool, holiday);
        QFETCH(int, firstCode);
        QFETCH(int, closeCode);
        TNotification n = ReminderNotice(11);
        if (holiday) {
            n.Caption = u"Праздник";
            n.CloseCode = 7;
            n.Buttons = {u"8|27|Поздравить...", u"7|15|ОК", u"9|26|Помощь...", u"", u""};
        }
        auto w = MakeWindow();
        QList<int> codes;
        w->OnAction = [&](int32_t, int code) {
            codes << code;
            return false; // keeps the notice for the next key
        };
        w->ShowNotification(n);
        RunFadeIn(*w);
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w.get()));

        // Every button is named by its hint, the picture ones by a tooltip too.
        auto* first = w->findChild<QToolButton*>(QStringLiteral("btnNoticeAction1"));
        auto* second = w->findChild<QToolButton*>(QStringLiteral("btnNoticeAction2"));
        auto* close = w->findChild<QToolButton*>(QStringLiteral("btnNoticeClose"));
        QVERIFY(first && second && close);
        for (QToolButton* b : w->findChildren<QToolButton*>()) {
            if (b->isHidden())
                continue;
            QVERIFY2(!b->accessibleName().isEmpty(), qPrintable(b->objectName()));
            QCOMPARE(b->toolTip(), b->accessibleName());
        }
        QCOMPARE(first->accessibleName(), holiday ? QStringLiteral("Поздравить...") : QStringLiteral("ОК"));

        // Enter before any Tab: the first action.
        QTest::keyClick(w.get(), Qt::Key_Return);
        QCOMPARE(codes, QList<int>{firstCode});

        // Tab goes to the buttons left to right, and the focus is drawn.
        if (!first->hasFocus())
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : w.get(), Qt::Key_Tab);
        QVERIFY(first->hasFocus());
        const QImage focused = first->grab().toImage();
        QTest::keyClick(first, Qt::Key_Tab);
        QVERIFY(second->hasFocus());
        QVERIFY(first->grab().toImage() != focused);
        // Enter and Space press the focused button.
        QTest::keyClick(second, Qt::Key_Enter, Qt::KeypadModifier);
        QTest::keyClick(second, Qt::Key_Space);
        QCOMPARE(codes.mid(1), (QList<int>{w->ActionCode(1), w->ActionCode(1)}));
        // Shift+Tab from the first button goes round to the "x".
        QTest::keyClick(second, Qt::Key_Backtab, Qt::ShiftModifier);
        QTest::keyClick(first, Qt::Key_Backtab, Qt::ShiftModifier);
        QVERIFY(close->hasFocus());

        // Esc closes it as "ОК" does.
        codes.clear();
        w->OnAction = [&](int32_t, int code) {
            codes << code;
            return true;
        };
        QTest::keyClick(close, Qt::Key_Escape);
        QCOMPARE(codes, QList<int>{closeCode});
        QVERIFY(w->FadingOut());
        // While it fades out keys do nothing more.
        QTest::keyClick(w.get(), Qt::Key_Return);
        QCOMPARE(codes.size(), 1);
    }

    // A notice of several holidays: Tab reaches each one's "Поздравить..." link in the text,
    // and Enter on it greets that holiday while the notice stays for the others.
    void theLinksOfSeveralHolidaysAreReachedByTab()
    {
        TNotification n;
        n.FID = 21;
        n.Members = {21, 22};
        n.Caption = u"Праздники";
        const std::u16string link = Utf8DecodeWide(kCongratulateLink);
        n.Text = u"<p>Свадьба <a href=\"" + link + u"21\">Поздравить...</a></p><p>Именины <a href=\"" + link +
                 u"22\">Поздравить...</a></p>";
        n.CloseCode = 7;
        n.Buttons = {u"7|15|ОК", u"9|26|Помощь...", u"", u"", u""};
        auto w = MakeWindow();
        QList<QPair<int, int>> calls;
        w->OnAction = [&](int32_t id, int code) {
            calls << qMakePair(static_cast<int>(id), code);
            return true;
        };
        w->ShowNotification(n);
        RunFadeIn(*w);
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
        QVERIFY(w->ActionButton(0)->hasFocus());
        // Back from the first button: the text; Tab goes from link to link in it.
        QTest::keyClick(w->ActionButton(0), Qt::Key_Backtab, Qt::ShiftModifier);
        QVERIFY(w->Body()->hasFocus());
        QTest::keyClick(w->Body(), Qt::Key_Return);
        QVERIFY(calls.isEmpty()); // no link has the focus yet
        QTest::keyClick(w->Body(), Qt::Key_Tab);
        QTest::keyClick(w->Body(), Qt::Key_Tab);
        QTest::keyClick(w->Body(), Qt::Key_Return);
        QCOMPARE(calls, (QList<QPair<int, int>>{qMakePair(22, 8)}));
        QVERIFY(w->FullyShown());
        // Tab after the last link leaves the text for the buttons.
        QTest::keyClick(w->Body(), Qt::Key_Tab);
        QVERIFY(w->ActionButton(0)->hasFocus());
        // A notice without links keeps the text out of the way.
        w->CloseNotification();
        for (int i = 0; i < 20 && !w->Available(); ++i)
            w->TimerStep();
        w->ShowNotification(ReminderNotice(3));
        QCOMPARE(w->Body()->focusPolicy(), Qt::NoFocus);
    }

    void buttonsAndSnoozeMenuOfTheProjectsEvents()
    {
        QTemporaryDir dir;
        TOptionsList settings;
        TProject project(TProjectFiles::InFolder(dir.path().toStdString()), {}, &settings);
        TSnoozeMenu snooze;
        project.SetDelayMenu(&snooze);
        auto w = MakeWindow();
        project.SetNotificationWindow(w.get());

        auto reminder = std::make_unique<TReminder>();
        reminder->FName = "R1";
        reminder->FText = u"Позвонить";
        reminder->FStart = reminder->FNext = Now() - 0.01;
        reminder->FEnabled = 1;
        reminder->FKind = ReminderOnce;
        project.Reminders().Add(std::move(reminder));
        TReminder* r = project.Reminders().Get(0);
        r->FNext = Now() - 0.01;

        // At 14:30 "После обеда" of today is gone, "Вечером" is there.
        project.ScanTick();
        QVERIFY(!w->Available());
        QCOMPARE(w->CurrentID(), r->FID);
        QList<int> codes;
        for (int i = 0; i < 5; ++i)
            codes << w->ActionCode(i);
        QCOMPARE(codes, (QList<int>{2, 4, 3, 5, 6}));
        QVERIFY(w->MenuButton()->isVisibleTo(w.get()));
        QCOMPARE(w->MenuButton()->toolTip(), QStringLiteral("Напомнить позже..."));
        QList<int> menu = MenuCodes(*w->Menu());
        QVERIFY(!menu.contains(170));
        QVERIFY(menu.contains(180));
        QVERIFY(menu.contains(220) && menu.contains(340) && menu.contains(800));
        w->CloseNotification();
        RunFadeIn(*w);
        for (int i = 0; i < 10 && !w->Available(); ++i)
            w->TimerStep();

        // At 16:00 both are gone; a daily reminder has no "Завтра", "Послезавтра", week or month.
        clock_.Set(EncodeDateTime(2026, 3, 10, 16, 0, 0));
        r->FKind = ReminderDaily;
        project.ShowReminderNotification(r);
        menu = MenuCodes(*w->Menu());
        QCOMPARE(menu, (QList<int>{100, 110, 130, 160}));
        w->CloseNotification();
        for (int i = 0; i < 10 && !w->Available(); ++i)
            w->TimerStep();

        // A holiday before its day: OK and help; on the day "Поздравить..." comes first.
        auto binding = std::make_unique<THoliminder>();
        binding->FName = "1";
        binding->FTitle = u"День рождения";
        binding->FDate = DateOf(Now()) + 2;
        binding->FNames = u"Анна";
        project.Bindings().Add(std::move(binding));
        THoliminder* b = project.Bindings().Get(0);
        project.ShowHolidayNotification(b);
        QVERIFY(!w->MenuButton()->isVisibleTo(w.get()));
        QCOMPARE(w->CloseCode(), 7);
        QCOMPARE((QList<int>{w->ActionCode(0), w->ActionCode(1)}), (QList<int>{7, 9}));
        QVERIFY(!w->ActionButton(2)->isVisibleTo(w.get()));
        w->CloseNotification();
        for (int i = 0; i < 10 && !w->Available(); ++i)
            w->TimerStep();
        clock_.Set(b->FDate + 0.5);
        project.ShowHolidayNotification(b);
        QCOMPARE((QList<int>{w->ActionCode(0), w->ActionCode(1), w->ActionCode(2)}), (QList<int>{8, 7, 9}));
        project.SetNotificationWindow(nullptr);
    }

    void soundRepeatsWithItsCountAndPause()
    {
        QTemporaryDir dir;
        // 800 bytes at 8000 bytes a second: 100 ms.
        const QString wav = WriteFile(dir, "ring.wav", WavHeader(8000, 800) + QByteArray(800, '\x80'));
        int plays = 0, stops = 0;
        auto w = MakeWindow(&plays, &stops);
        const std::string path = wav.toStdString();

        // Three plays, a second's pause after each end.
        w->ShowNotification(ReminderNotice(1, "1|3|1|" + path));
        QCOMPARE(w->SoundDurationMs(), 100);
        QCOMPARE(plays, 1);
        RunFadeIn(*w);
        clock_.SetTick(50000 + 1099);
        w->TimerStep();
        QCOMPARE(plays, 1);
        clock_.SetTick(50000 + 1100);
        w->TimerStep();
        QCOMPARE(plays, 2);
        clock_.SetTick(50000 + 2200);
        w->TimerStep();
        QCOMPARE(plays, 3);
        clock_.SetTick(50000 + 3300);
        w->TimerStep();
        QCOMPARE(plays, 3);
        QVERIFY(!w->SoundRepeating());
        QVERIFY(!w->TimerActive());
        w->CloseNotification();
        for (int i = 0; i < 10 && !w->Available(); ++i)
            w->TimerStep();

        // Until answered: "Помощь..." stops it and the window stays.
        plays = 0;
        clock_.SetTick(60000);
        w->OnAction = [](int32_t, int code) { return code != 6; };
        w->ShowNotification(ReminderNotice(2, "1|0|0|" + path));
        for (int i = 1; i <= 5; ++i) {
            clock_.SetTick(60000 + 100 * i);
            w->TimerStep();
        }
        QCOMPARE(plays, 6);
        const int stopsBefore = stops;
        w->ActionPressed(6);
        QVERIFY(!w->SoundRepeating());
        QVERIFY(stops > stopsBefore);
        QVERIFY(!w->Available());
        clock_.SetTick(70000);
        w->TimerStep();
        QCOMPARE(plays, 6);
        w->CloseNotification();
        for (int i = 0; i < 10 && !w->Available(); ++i)
            w->TimerStep();

        // Switched off: nothing plays although the file is there.
        plays = 0;
        w->ShowNotification(ReminderNotice(3, "0|3|1|" + path));
        QCOMPARE(plays, 0);
        QVERIFY(!w->SoundRepeating());
        w->CloseNotification();
        for (int i = 0; i < 10 && !w->Available(); ++i)
            w->TimerStep();

        // A file deleted between plays ends the repetition.
        clock_.SetTick(80000);
        w->ShowNotification(ReminderNotice(4, "1|0|0|" + path));
        QCOMPARE(plays, 1);
        QFile::remove(wav);
        clock_.SetTick(80200);
        w->TimerStep();
        QCOMPARE(plays, 1);
        QVERIFY(!w->SoundRepeating());
    }

    void wavDuration_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("ms");
        QTest::newRow("one second") << WavHeader(44100 * 2, 44100 * 2) << 1000;
        QTest::newRow("2.5 seconds") << WavHeader(1000, 2500) << 2500000 / 1000;
        QTest::newRow("half a millisecond rounds to even (0)") << WavHeader(2000, 1) << 0;
        QTest::newRow("1.5 ms rounds to even (2)") << WavHeader(2000, 3) << 2;
        QTest::newRow("byte rate 0") << WavHeader(0, 100) << -1;
        QTest::newRow("shorter than the header") << WavHeader(8000, 800).left(43) << -1;
    }

    void wavDuration()
    {
        QFETCH(QByteArray, bytes);
        QTemporaryDir dir;
        QTEST(WavDurationMs(WriteFile(dir, "x.wav", bytes)), "ms");
        QCOMPARE(WavDurationMs(dir.filePath("missing.wav")), -1);
    }
};

QTEST_MAIN(TestDlgNotifications)
#include "test_DlgNotifications.moc"
