// The feedback dialog: its limits and keys, an empty message refused; and through the
// main window with the real feedback sender and the service stand-in: the debug
// information goes only when asked, name and address are kept only when asked, and the
// balloons tell how it went.
#include "ModalHelper.h"

#include "core/Logging.h"
#include "core/MainThread.h"
#include "core/OptionsList.h"
#include "greetings/support/Peers.h"
#include "model/Paths.h"
#include "model/Settings.h"
#include "model/SettingsKeys.h"
#include "ui/dialogs/AlphaDialog.h"
#include "ui/lists/ImageLists.h"
#include "ui/main/FeedbackFlow.h"
#include "ui/main/MainWindow.h"
#include "ui/main/ProgramWiring.h"
#include "ui/support/QtMainThread.h"
#include "ui/widgets/TarvellImage.h"
#include "ui/shell/TrayIcon.h"
#include "ui/dialogs/DlgFeedback.h"

#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include <nlohmann/json.hpp>

#include <memory>

using namespace orlinda;
using orlinda::test::WhenModal;

class TestDlgFeedback : public QObject {
    Q_OBJECT

    // Fills the dialog on screen and presses "Отправить".
    static void Answer(const QString& message, bool attach, const QString& name, const QString& email, bool keep)
    {
        // Captured by value because the handler runs after Answer has returned, when its reference
        // arguments would be gone.
        WhenModal([=](QWidget* w) {
            auto* d = qobject_cast<TdlgFeedback*>(w);
            QVERIFY(d);
            d->findChild<QPlainTextEdit*>(QStringLiteral("memoBugDescription"))->setPlainText(message);
            d->findChild<QCheckBox*>(QStringLiteral("cbAttachDebug"))->setChecked(attach);
            d->findChild<QLineEdit*>(QStringLiteral("editSenderName"))->setText(name);
            d->findChild<QLineEdit*>(QStringLiteral("editSenderEmail"))->setText(email);
            d->findChild<QCheckBox*>(QStringLiteral("cbSaveSenderInfo"))->setChecked(keep);
            // The send button is pressed from inside the modal loop, so OpenFeedback returns only
            // after it.
            d->SendButton()->click();
        });
    }

    // Opens the dialog and closes it without sending: the message it showed.
    static QString ShownMessage(TfrmMain& w)
    {
        // A marker that differs from an empty message, so a dialog that never opened is not taken
        // for an empty one.
        QString shown = QStringLiteral("(no dialog)");
        WhenModal([&shown](QWidget* m) {
            if (auto* d = qobject_cast<TdlgFeedback*>(m)) {
                shown = d->findChild<QPlainTextEdit*>(QStringLiteral("memoBugDescription"))->toPlainText();
                // Rejected so nothing is sent.
                d->reject();
            }
        });
        w.OpenFeedback();
        return shown;
    }

private slots:
    void theDialogItself()
    {
        TdlgFeedback d;
        TFeedbackRequest in;
        in.senderName = QStringLiteral("Иван");
        // With keepSenderInfo set, the save check box starts ticked.
        in.keepSenderInfo = true;
        d.Load(in);
        QCOMPARE(d.windowTitle(), QStringLiteral("Связь с разработчиками"));
        auto* memo = d.findChild<QPlainTextEdit*>(QStringLiteral("memoBugDescription"));
        auto* name = d.findChild<QLineEdit*>(QStringLiteral("editSenderName"));
        QVERIFY(memo && name);
        QCOMPARE(memo->accessibleName(), QStringLiteral("Текст сообщения:"));
        // The log (home folder, user name) goes only when the user asks.
        QVERIFY(!d.findChild<QCheckBox*>(QStringLiteral("cbAttachDebug"))->isChecked());
        QVERIFY(d.findChild<QCheckBox*>(QStringLiteral("cbSaveSenderInfo"))->isChecked());
        QCOMPARE(name->text(), QStringLiteral("Иван"));
        // Sender name and address are cut at 30 characters each.
        QCOMPARE(name->maxLength(), 30);
        QCOMPARE(d.findChild<QLineEdit*>(QStringLiteral("editSenderEmail"))->maxLength(), 30);
        // 10005 characters are set; the memo keeps 10000.
        memo->setPlainText(QString(10005, QLatin1Char('x')));
        QCOMPARE(memo->toPlainText().size(), 10000);

        // An empty message is refused with a message dialog; the dialog stays.
        memo->clear();
        d.show();
        QString said;
        // Registered before the click since the refusal is shown modally; the handler closes it.
        WhenModal([&said](QWidget* w) {
            if (auto* box = qobject_cast<TAlphaDialog*>(w)) {
                said = box->TextLabel()->text();
                box->reject();
            }
        });
        d.SendButton()->click();
        QCOMPARE(said, QStringLiteral("Пожалуйста, введите текст сообщения"));
        QVERIFY(d.isVisible());
        // Ctrl+Enter in the message sends.
        memo->setPlainText(QStringLiteral("Ошибка"));
        // Ctrl+Return in the message accepts the dialog.
        QTest::keyClick(memo, Qt::Key_Return, Qt::ControlModifier);
        QCOMPARE(d.result(), int(QDialog::Accepted));
        TFeedbackRequest out;
        d.Store(out);
        QCOMPARE(out.message, QStringLiteral("Ошибка"));
        QVERIFY(!out.attachDebug);
    }

    // What would be attached is shown before anything goes, read only.
    void theDebugInformationCanBeSeenFirst()
    {
        TdlgFeedback d;
        d.Load(TFeedbackRequest());
        // The text the viewer shows comes from this source, so the test knows what to expect.
        d.SetDebugTextSource([] { return QStringLiteral("14-03-2026 10:00:00 (ivan) /home/ivan/Orlinda"); });
        auto* show = d.findChild<QPushButton*>(QStringLiteral("btnShowDebug"));
        QVERIFY(show);
        QCOMPARE(show->text(), QStringLiteral("Показать отладочную информацию"));
        QString shown;
        bool readOnly = false;
        WhenModal([&](QWidget* w) {
            auto* box = w->findChild<QPlainTextEdit*>(QStringLiteral("memoDebugInformation"));
            if (box) {
                shown = box->toPlainText();
                readOnly = box->isReadOnly();
            }
            // The viewer is closed however it looks, so the click returns.
            qobject_cast<QDialog*>(w)->accept();
        });
        show->click();
        QCOMPARE(shown, QStringLiteral("14-03-2026 10:00:00 (ivan) /home/ivan/Orlinda"));
        QVERIFY(readOnly);
    }

    void throughTheMainWindowToTheService()
    {
        QTemporaryDir root;
        // Every file the program writes, the log and the draft included, goes under this temporary
        // folder.
        SetDataRoot(root.path().toStdString());
        CreateFolders();
        Settings().Clear();
        test::GreetingService service;
        Settings().SetValue("ServiceURL", service.BaseUrl());
        {
            QFile log(QString::fromStdString(AppPaths().LogFile));
            QVERIFY(log.open(QIODevice::WriteOnly));
            // A recognizable line, so the test can tell whether the log was attached.
            log.write("12-03-2026 10:00:00 (user) the log's tail\r\n");
        }
        // The program's log, as the start-up opens it.
        StartLogging();
        OpenLog(AppPaths().LogFile, false, true);
        // Results from the sender's worker come back through this main thread.
        TQtMainThread mainThread;
        SetMainThread(&mainThread);
        {
            TfrmMain::TOptions o;
            o.workers = ProgramWorkers();
            o.hooks = ProgramHooks();
            o.trayIcon = false;
            TfrmMain w(std::move(o));
            ConnectProgramEvents(w);
            // Declared after the window, so it runs first and closes the main thread before the
            // window is destroyed.
            auto closeFirst = qScopeGuard([&mainThread] { mainThread.Close(); });

            // Without the debug information, name and address not kept.
            Answer(QStringLiteral("Без журнала"), false, QStringLiteral("Иван"), QStringLiteral("ivan@example.com"),
                   false);
            w.OpenFeedback();
            // Up to 20 seconds for the service to receive the first message.
            QVERIFY(QTest::qWaitFor([&] { return service.Contacts().size() == 1; }, 20000));
            QVERIFY(QTest::qWaitFor(
                [&] { return w.Tray().LastBalloon().text == QStringLiteral("Отправка сообщения успешно завершена"); },
                20000));
            auto first = nlohmann::json::parse(service.Contacts()[0]);
            QVERIFY(first["MessageText"].get<std::string>().find("Без журнала") != std::string::npos);
            // Without the attach box ticked, the debug information is sent empty.
            QCOMPARE(first["fields"]["DebugInfo"].get<std::string>(), std::string(""));
            // Name and address are not kept when the save box is off.
            QCOMPARE(Settings().GetValue(SettingsKey::SenderName), std::string(""));
            QVERIFY(!Settings().GetBool(SettingsKey::SaveSenderInfo));

            // With it, and kept for next time.
            Answer(QStringLiteral("С журналом"), true, QStringLiteral("Иван"), QStringLiteral("ivan@example.com"), true);
            w.OpenFeedback();
            QVERIFY(QTest::qWaitFor([&] { return service.Contacts().size() == 2; }, 20000));
            auto second = nlohmann::json::parse(service.Contacts()[1]);
            QVERIFY2(second["DebugInfo"].get<std::string>().find("the log's tail") != std::string::npos, service.Contacts()[1].c_str());
            QVERIFY(Settings().GetBool(SettingsKey::SaveSenderInfo));
            QCOMPARE(Settings().GetValue(SettingsKey::SenderEmail), std::string("ivan@example.com"));
            // The next dialog starts with them.
            QString shownName;
            WhenModal([&shownName](QWidget* m) {
                if (auto* d = qobject_cast<TdlgFeedback*>(m)) {
                    shownName = d->findChild<QLineEdit*>(QStringLiteral("editSenderName"))->text();
                    d->reject();
                }
            });
            w.OpenFeedback();
            QCOMPARE(shownName, QStringLiteral("Иван"));

            // The service down: the error balloon, which leads to the connection settings.
            service.SetMode("http500");
            Answer(QStringLiteral("Не дойдёт"), true, {}, {}, false);
            w.OpenFeedback();
            QVERIFY(QTest::qWaitFor([&] { return w.Tray().LastBalloon().icon == QSystemTrayIcon::Critical; }, 20000));
            QVERIFY(w.Tray().LastBalloon().text.startsWith(QStringLiteral("Не удалось отправить сообщение.")));
            // The error balloon leads to the general settings, where the connection is set.
            QCOMPARE(w.Tray().LastBalloon().target, int(BalloonGeneralSettings));
            QVERIFY(!w.FeedbackIndicator()->AnimationEnabled());
            // The message is not lost: the next dialog shows it, also after a restart.
            QCOMPARE(ShownMessage(w), QStringLiteral("Не дойдёт"));
        }
        // After the first window is gone, the unsent message is still on disk.
        QVERIFY(QFile::exists(QString::fromStdString(FeedbackDraftFile())));
        TQtMainThread restarted;
        // A new main thread and window stand for the program started again.
        SetMainThread(&restarted);
        {
            TfrmMain::TOptions o;
            o.workers = ProgramWorkers();
            o.hooks = ProgramHooks();
            o.trayIcon = false;
            TfrmMain w(std::move(o));
            ConnectProgramEvents(w);
            auto closeFirst = qScopeGuard([&restarted] { restarted.Close(); });
            // Counted so the resend can be shown to reach the service once.
            const size_t before = service.Contacts().size();
            QCOMPARE(ShownMessage(w), QStringLiteral("Не дойдёт"));
            // Sent again once the service is back: it goes once, and its copy is dropped.
            service.SetMode("normal");
            WhenModal([](QWidget* m) {
                if (auto* d = qobject_cast<TdlgFeedback*>(m))
                    d->SendButton()->click();
            });
            w.OpenFeedback();
            QVERIFY(QTest::qWaitFor(
                [&] { return w.Tray().LastBalloon().text == QStringLiteral("Отправка сообщения успешно завершена"); },
                20000));
            QCOMPARE(service.Contacts().size(), before + 1);
            QVERIFY(nlohmann::json::parse(service.Contacts().back())["MessageText"].get<std::string>().find(
                        "Не дойдёт") != std::string::npos);
            // After a successful send the saved copy is deleted, and the next dialog starts empty.
            QVERIFY(!QFile::exists(QString::fromStdString(FeedbackDraftFile())));
            QCOMPARE(ShownMessage(w), QString());
        }
        // The global state this test set is cleared before the temporary folder goes.
        SetMainThread(nullptr);
        StopLogging();
        Settings().Clear();
        SetDataRoot("");
    }
};

QTEST_MAIN(TestDlgFeedback)
#include "test_DlgFeedback.moc"
