// The greeting chooser on a project whose greeting client talks to the service stand-in
// on loopback: the results before it opens, the pages of a failed, exhausted and slow
// service, retry and back, block, the hints, the help link to the feedback dialog, and a
// fetch that ends after the dialog has gone.
#include "ModalHelper.h"

#include "core/Clock.h"
#include "core/DateTime.h"
#include "core/MainThread.h"
#include "core/OptionsList.h"
#include "core/Utf8.h"
#include "greetings/GreetingLibrary.h"
#include "greetings/GreetingThread.h"
#include "greetings/GreetingWorkers.h"
#include "greetings/support/Peers.h"
#include "model/ChooserRecipients.h"
#include "model/HelpStore.h"
#include "model/Project.h"
#include "model/Settings.h"
#include "model/SettingsKeys.h"
#include "model/UsageHistory.h"
#include "ui/widgets/FrameBar.h"
#include "ui/help/HtmlHelp.h"
#include "ui/lists/ImageLists.h"
#include "ui/support/QtMainThread.h"
#include "ui/widgets/TarvellImage.h"
#include "ui/dialogs/AlphaDialog.h"
#include "ui/dialogs/DlgChooseGreets.h"
#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>
#include <QLabel>
#include <QTreeView>

#include <set>
#include <QtTest>

#include <memory>

using namespace orlinda;
using orlinda::test::WhenModal;

namespace {

// The fixed "now" for every test. The people's birthdays and the binding's date are set to this
// day.
const TDateTime kToday = EncodeDateTime(2026, 3, 10, 9, 0, 0);

// Now is fixed, but TickCount comes from the system clock, so waits and timeouts measured in ticks
// still move forward.
class DayClock : public TClock {
public:
    TDateTime Now() const override { return kToday; }
    uint32_t TickCount() const override { return system_.TickCount(); }

private:
    TSystemClock system_;
};

// The birthday, 10 March 1990, has the same day and month as kToday.
std::unique_ptr<TIdentity> Person(const std::string& key, const std::u16string& name, const std::string& email,
                                  const std::string& options = "")
{
    auto p = std::make_unique<TIdentity>();
    p->FName = key;
    p->FDisplayName = name;
    p->FEmail = email;
    p->FBirthday = EncodeDate(1990, 3, 10);
    p->FOptions = options;
    return p;
}

} // namespace

// init builds a project whose greeting client uses the GreetingService on loopback, three people,
// a binding dated today and a help file. cleanup takes these down again.
class TestDlgChooseGreets : public QObject {
    Q_OBJECT

    DayClock clock_;
    std::unique_ptr<TQtMainThread> mainThread_;
    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<test::GreetingService> service_;
    TOptionsList settings_;
    std::unique_ptr<TProject> project_;
    std::unique_ptr<THoliminder> binding_;
    // Counts calls to the context's openFeedback. init resets it to 0.
    int feedbackOpened_ = 0;

    // Each call builds a new context around the same project, its greeting thread and the help
    // file written in init.
    TdlgChooseGreets::TContext Context()
    {
        TdlgChooseGreets::TContext c;
        c.project = project_.get();
        c.greeter = GreetingThreadOf(*project_);
        c.openFeedback = [this] { ++feedbackOpened_; };
        c.helpFile = dir_->filePath(QStringLiteral("help.dat"));
        return c;
    }

    // The keys are K1, K2 and so on, in order, with UTF-8 names as values: {u"Анна", u"Борис"}
    // gives K1=Анна and K2=Борис. Recipients are matched by name, and the "Никто" case shows that
    // a name with no person behind it is allowed.
    void Names(const std::vector<std::u16string>& names)
    {
        TOptionsList people;
        int n = 0;
        for (const auto& name : names)
            people.SetValue("K" + std::to_string(++n), Utf8EncodeWide(name));
        binding_->FRecipients = people.Text();
    }

    static bool WaitForPage(TdlgChooseGreets& d, int page)
    {
        // Waits up to 20 seconds and returns false on timeout, so the caller's QVERIFY fails
        // instead of waiting forever.
        return QTest::qWaitFor([&] { return d.CurrentPage() == page; }, 20000);
    }

private slots:
    void init()
    {
        SetClock(&clock_);
        mainThread_ = std::make_unique<TQtMainThread>();
        // The main-thread object is installed globally before the project is built, and cleanup
        // removes it only after the project is gone.
        SetMainThread(mainThread_.get());
        dir_ = std::make_unique<QTemporaryDir>();
        service_ = std::make_unique<test::GreetingService>(3);
        settings_.Clear();
        // The service URL is written into settings_ before the project is built, and the project
        // reads its settings from settings_.
        settings_.SetValue("ServiceURL", service_->BaseUrl());
        project_ = std::make_unique<TProject>(TProjectFiles::InFolder(dir_->path().toStdString()),
                                              GreetingWorkers({}, &settings_), &settings_);
        // The service's pages are tried here: without the library, which would otherwise
        // follow a failing or exhausted service.
        GreetingThreadOf(*project_)->SetLibrary(std::make_shared<TGreetingLibrary>());
        project_->Identities().Add(Person("P1", u"Анна", "a@example.com"));
        project_->Identities().Add(Person("P2", u"Борис", "b@example.com"));
        TOptionsList ok;
        ok.SetValue("CongratType", "3");
        // Вера has no e-mail and carries an options text. The rows test shows her row without a
        // check box.
        project_->Identities().Add(Person("P3", u"Вера", "", ok.Text()));
        binding_ = std::make_unique<THoliminder>();
        binding_->FName = "1";
        binding_->FTitle = u"День рождения";
        binding_->FDate = DateOf(kToday);
        Names({u"Анна", u"Борис", u"Вера"});
        feedbackOpened_ = 0;
        // A help file with the feedback link.
        THelpTopic topic;
        // One help topic whose content links to docontact.htm, a page that is not a topic in the
        // file. The help-link test relies on that.
        topic.id = 1;
        topic.name = "start";
        topic.title = u"Поздравления";
        topic.pageName = "dlg_greetings.htm";
        topic.treePath = "start";
        topic.content = "<p><a href=\"docontact.htm\">write to us</a></p>";
        QFile f(dir_->filePath(QStringLiteral("help.dat")));
        QVERIFY(f.open(QIODevice::WriteOnly));
        const std::string bytes = BuildHelpFile({topic});
        f.write(bytes.data(), static_cast<qint64>(bytes.size()));
    }

    void cleanup()
    {
        // The project, and with it the greeting thread, is freed before the service it talks to.
        // The global main-thread and clock pointers are cleared before the objects they point to
        // are freed.
        mainThread_->Close();
        project_.reset();
        service_.reset();
        binding_.reset();
        dir_.reset();
        SetMainThread(nullptr);
        mainThread_.reset();
        SetClock(nullptr);
    }

    void resultsBeforeTheDialogOpens()
    {
        Names({});
        // Recipients that are nothing but spaces give NobodyToGreet, and no dialog is shown.
        binding_->FRecipients = "   ";
        QCOMPARE(TdlgChooseGreets::ChooseGreetings(nullptr, Context(), *binding_), ChooserResult::NobodyToGreet);
        Names({u"Анна"});
        // Анна, the only recipient, now has a usage record, so ChooseGreetings reports AllGreeted.
        project_->Greeter().History().RecordUsage(IdentityCRC(u"Анна"), 1, 0, 2026);
        QCOMPARE(TdlgChooseGreets::ChooseGreetings(nullptr, Context(), *binding_), ChooserResult::AllGreeted);
        // A recipient name that matches no person also gives AllGreeted, not NobodyToGreet.
        Names({u"Никто"});
        QCOMPARE(TdlgChooseGreets::ChooseGreetings(nullptr, Context(), *binding_), ChooserResult::AllGreeted);
    }

    void rowsImagesAndHints()
    {
        TdlgChooseGreets d(Context(), *binding_);
        // Nothing means Prepare found rows to show. The other results come back from
        // ChooseGreetings before any dialog opens.
        QCOMPARE(d.Prepare(), ChooserResult::Nothing);
        QCOMPARE(d.windowTitle(), QStringLiteral("Подбор поздравлений (День рождения)"));
        QCOMPARE(d.Subject()->text(), QStringLiteral("День рождения"));
        QVERIFY(d.minimumWidth() >= 610 && d.minimumHeight() >= 485);
        QTreeView* users = d.Users();
        QAbstractItemModel* model = users->model();
        QCOMPARE(model->rowCount(), 3);
        // Вера has no Odnoklassniki name: a warning image, no check box.
        QVERIFY(!model->index(2, 2).data(Qt::CheckStateRole).isValid());
        // Column 2 holds the name and the check box, and column 0 holds the warning image. Вера is
        // row 2 and gets neither a box nor the check flag.
        QVERIFY(!(model->flags(model->index(2, 2)) & Qt::ItemIsUserCheckable));
        QVERIFY(!model->index(2, 0).data(Qt::DecorationRole).value<QIcon>().isNull());
        QVERIFY(!model->index(0, 0).data(Qt::DecorationRole).isValid());
        QCOMPARE(model->index(0, 2).data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
        // The accessible text equals the name shown in the cell.
        QCOMPARE(model->index(0, 2).data(Qt::AccessibleTextRole).toString(), model->index(0, 2).data().toString());
        QCOMPARE(users->columnWidth(0), 19);
        QCOMPARE(users->columnWidth(1), 19);
        const TOptionsList& annaRow = *d.Rows().Get(0);
        const TOptionsList& veraRow = *d.Rows().Get(2);
        // RowHint takes a row's options and a column. Column 0 gives the tick or warning text, and
        // column 1 gives the way the greeting is sent.
        QCOMPARE(d.RowHint(annaRow, 0),
                 QStringLiteral("Снимите галочку, если не хотите сейчас поздравлять этого человека"));
        QCOMPARE(d.RowHint(veraRow, 0),
                 QStringLiteral("Не указано имя человека в Одноклассниках. Поздравления не будут отправляться"));
        QCOMPARE(d.RowHint(annaRow, 1), QStringLiteral("Отправлять поздравление по E-mail"));
        QCOMPARE(d.RowHint(veraRow, 1), QStringLiteral("Отправлять поздравительное сообщение в Одноклассниках"));
        // A short name fits its column: no hint.
        QCOMPARE(d.RowHint(annaRow, 2), QString());
        // Unticking a row is remembered in it.
        QVERIFY(model->setData(model->index(1, 2), Qt::Unchecked, Qt::CheckStateRole));
        // Unticking through the model writes IsChecked=false into the row's own options.
        QVERIFY(!d.Rows().Get(1)->GetBool("IsChecked"));
        // Вера is still given to the greeting client.
        QVERIFY(!GreetingThreadOf(*project_)->IsPrevAvailable(IdentityCRC(u"Вера")));
    }

    void theListIsResetBeforeItsRowsAreReplaced()
    {
        TdlgChooseGreets d(Context(), *binding_);
        QAbstractItemModel* model = d.Users()->model();
        QList<int> rowsAtReset;
        // Records the model's row count and the dialog's row count at the moment the reset starts.
        connect(model, &QAbstractItemModel::modelAboutToBeReset, this,
                [&] { rowsAtReset << model->rowCount() << d.Rows().Count(); });
        QCOMPARE(d.Prepare(), ChooserResult::Nothing);
        // When the reset begins the view still sees the old rows (none yet).
        QCOMPARE(rowsAtReset, (QList<int>{0, 0}));
        QCOMPARE(model->rowCount(), 3);
        QCOMPARE(d.Users()->currentIndex().row(), 0);
    }

    void aFailingServiceLeavesTheCursorInTheTextBoxAndNextAsksAgain()
    {
        // In this mode the service answers every request with an HTTP 500 error.
        service_->SetMode("http500");
        TdlgChooseGreets d(Context(), *binding_);
        QCOMPARE(d.Prepare(), ChooserResult::Nothing);
        d.show();
        // While the client fetches: the connecting page and the status bar's image.
        QCOMPARE(d.CurrentPage(), int(TdlgChooseGreets::tsConnect));
        // The failure: the text box with a hint to write one's own.
        QVERIFY(WaitForPage(d, TdlgChooseGreets::tsGreeting));
        // After the failure, the loading image is hidden and the status label shows the failure
        // text.
        QVERIFY(!d.LoadingImage()->isVisible());
        auto* status = d.findChild<QLabel*>(QStringLiteral("lblStatus"));
        QVERIFY(status && status->isVisibleTo(&d));
        QVERIFY(status->text().startsWith(QStringLiteral("Не удалось получить тексты")));
        // QTRY_COMPARE waits, because focus moves to the text box only after the page switch is
        // handled in the event loop.
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(d.MessageText()));
        d.MessageText()->setPlainText(QStringLiteral("Сам напишу"));
        // "Попробовать снова" after the service is back asks again.
        service_->SetMode("normal");
        // Once the service is back, retry fetches again: the focused row gets a WishID and the box
        // gets text.
        d.findChild<QPushButton*>(QStringLiteral("btnRetryService"))->click();
        QTRY_VERIFY(!d.FocusedRow()->GetValue("WishID").empty());
        QVERIFY(!d.MessageText()->toPlainText().isEmpty());
    }

    void nothingMoreOnTheService()
    {
        // In this mode the service has no greetings to give.
        service_->SetMode("empty");
        TdlgChooseGreets d(Context(), *binding_);
        QCOMPARE(d.Prepare(), ChooserResult::Nothing);
        QVERIFY(WaitForPage(d, TdlgChooseGreets::tsNoMoreGreetings));
        // The next person gets the same answer without asking again.
        d.SetFocusedIndex(1);
        // The page is already set right after the focus change, with no connecting step in
        // between.
        QCOMPARE(d.CurrentPage(), int(TdlgChooseGreets::tsNoMoreGreetings));
        // Back returns to the text box, empty because nothing was fetched.
        d.PageButton(QStringLiteral("btnNoMoreBack"))->click();
        QCOMPARE(d.CurrentPage(), int(TdlgChooseGreets::tsGreeting));
        QVERIFY(d.MessageText()->toPlainText().isEmpty());
    }

    void blockedGreetingsAreNotOfferedAgain()
    {
        TdlgChooseGreets d(Context(), *binding_);
        QCOMPARE(d.Prepare(), ChooserResult::Nothing);
        QVERIFY(WaitForPage(d, TdlgChooseGreets::tsGreeting));
        // The page can switch before its text arrives, so the wait is for text as well.
        QVERIFY(QTest::qWaitFor([&] { return !d.MessageText()->toPlainText().isEmpty(); }, 20000));
        const std::string blocked = d.FocusedRow()->GetValue("WishID");
        // Blocking the fetched text makes the dialog fetch another one with a different WishID.
        // "Prev" is disabled, so the blocked text is not offered as the previous one.
        d.ActionBlock()->trigger();
        QVERIFY(WaitForPage(d, TdlgChooseGreets::tsGreeting));
        QVERIFY(d.FocusedRow()->GetValue("WishID") != blocked);
        QVERIFY(!d.ActionPrev()->isEnabled());
        // Blocking a typed text blocks nothing and moves on.
        const std::string before = d.FocusedRow()->GetValue("WishID");
        d.MessageText()->setPlainText(QStringLiteral("свой текст"));
        d.ActionBlock()->trigger();
        // After a typed text is blocked, the dialog moves on, and it may land on the no-more page.
        // That is why the WishID is checked only when it lands on the greeting page.
        QVERIFY(QTest::qWaitFor([&] { return d.CurrentPage() != TdlgChooseGreets::tsConnect; }, 20000));
        if (d.CurrentPage() == TdlgChooseGreets::tsGreeting) {
            QVERIFY(d.FocusedRow()->GetValue("WishID") != before);
            QVERIFY(d.FocusedRow()->GetValue("WishID") != blocked);
        }
        // The other person never gets the blocked one either.
        d.SetFocusedIndex(1);
        QVERIFY(QTest::qWaitFor([&] { return d.CurrentPage() != TdlgChooseGreets::tsConnect; }, 20000));
        // The second person is also never given the blocked WishID.
        QVERIFY(d.FocusedRow()->GetValue("WishID") != blocked);
    }

    void aFetchEndingAfterTheDialogIsGoneReachesNothing()
    {
        // In slow mode the answer is held back. The dialog is destroyed inside the block while the
        // fetch is still running.
        service_->SetMode("slow");
        {
            TdlgChooseGreets d(Context(), *binding_);
            QCOMPARE(d.Prepare(), ChooserResult::Nothing);
            d.show();
            QVERIFY(QTest::qWaitFor([&] { return d.LoadingImage()->isVisible(); }, 5000));
        }
        // The answer comes two seconds later; the client's events find no handler.
        TGreetingThread* g = GreetingThreadOf(*project_);
        // Idle turns true once the fetch has ended. The extra 100 ms let the client's queued
        // events be delivered after the dialog is gone, and the test passes only if nothing
        // breaks.
        QVERIFY(QTest::qWaitFor([&] { return g->Idle(); }, 20000));
        QTest::qWait(100);
        // Reopened, the pool fetched meanwhile is there at once.
        TdlgChooseGreets again(Context(), *binding_);
        QCOMPARE(again.Prepare(), ChooserResult::Nothing);
        // Prepare lands straight on the greeting page with text, without waiting for the
        // connecting page.
        QCOMPARE(again.CurrentPage(), int(TdlgChooseGreets::tsGreeting));
        QVERIFY(!again.MessageText()->toPlainText().isEmpty());
    }

    void theHelpLinkToTheDevelopersOpensTheFeedbackDialog()
    {
        TdlgChooseGreets d(Context(), *binding_);
        QCOMPARE(d.Prepare(), ChooserResult::Nothing);
        // Clicking the help title in the bar switches to the help page.
        d.Bar()->Title(TdlgChooseGreets::EntryHelp)->click();
        QCOMPARE(d.CurrentPage(), int(TdlgChooseGreets::tsHelp));
        // The page is not in the help file; the link opens the feedback dialog instead.
        QCOMPARE(d.Help().ShowPage(QStringLiteral("docontact.htm")), int(THTMLHelp::NotFound));
        // The link is not found as a page and opens the feedback callback exactly once.
        QCOMPARE(feedbackOpened_, 1);
        // Back to the recipients.
        d.Bar()->Title(TdlgChooseGreets::EntryRecipients)->click();
        // The help page is left when the recipients title is clicked.
        QVERIFY(d.CurrentPage() != TdlgChooseGreets::tsHelp);
    }

    void escapeCancelsAndSendingConfirms()
    {
        {
            TdlgChooseGreets d(Context(), *binding_);
            QCOMPARE(d.Prepare(), ChooserResult::Nothing);
            d.show();
            QTest::keyClick(&d, Qt::Key_Escape);
            // Escape cancels at once, while the first fetch may still be running.
            QCOMPARE(d.result(), ChooserResult::Cancelled);
        }
        TdlgChooseGreets d(Context(), *binding_);
        QCOMPARE(d.Prepare(), ChooserResult::Nothing);
        QVERIFY(WaitForPage(d, TdlgChooseGreets::tsGreeting));
        QVERIFY(QTest::qWaitFor([&] { return !d.MessageText()->toPlainText().isEmpty(); }, 20000));
        // Борис has no text yet (never focused): some ticked people lack one.
        Settings().SetValue(SettingsKey::SMTPHost, "127.0.0.1");
        // SMTPHost lives in the global Settings(), not in settings_, so it is set back to empty at
        // the end.
        d.Bar()->Title(TdlgChooseGreets::EntrySend)->click();
        QCOMPARE(d.result(), ChooserResult::QueuedSomeMissing);
        // Only one greeting is queued: Борис has no text and Вера's row has no box.
        QCOMPARE(project_->Greetings().Count(), 1);
        Settings().SetValue(SettingsKey::SMTPHost, "");
    }

    // Ctrl+Enter sends as "Отправить" does, from the text box too; Tab goes down the bar,
    // then through the page from top to bottom as it is laid out.
    void ctrlEnterSendsAndTabFollowsTheScreen()
    {
        TdlgChooseGreets d(Context(), *binding_);
        QCOMPARE(d.Prepare(), ChooserResult::Nothing);
        d.show();
        QVERIFY(QTest::qWaitForWindowActive(&d));
        QVERIFY(WaitForPage(d, TdlgChooseGreets::tsGreeting));
        QVERIFY(QTest::qWaitFor([&] { return !d.MessageText()->toPlainText().isEmpty(); }, 20000));

        // Opening the help makes its topics; close it again.
        d.Bar()->Title(TdlgChooseGreets::EntryHelp)->click();
        // Opening the help creates its topic widgets, and closing it leaves them hidden but still
        // in the focus chain.
        d.Bar()->Title(TdlgChooseGreets::EntryRecipients)->click();
        // (The help's topics stand after its heading; they are hidden while the people are open.)
        QStringList expected = {
            "FrameBarTitle:Выбрать поздравление для", "vtUsers", "FrameBarTitle:Справка",
            "FrameBarTitle:Отправить поздравления", "FrameBarTitle:Отмена", "editSubject", "memoMessageText", "btnPrev",
            "btnNext", "btnBlock", "editSearch", "btnKeep"};
        // A button that cannot be pressed now ("Предыдущее" at the first text) is passed over.
        for (auto* b : d.findChildren<QPushButton*>())
            if (!b->isEnabled())
                expected.removeAll(b->objectName());
        // The walk starts at the recipients title with a tab reason and presses Tab once per
        // expected entry, so widgets after the last one are not checked.
        QStringList walked;
        d.Bar()->Title(TdlgChooseGreets::EntryRecipients)->setFocus(Qt::TabFocusReason);
        for (int i = 0; i < expected.size(); ++i) {
            QWidget* w = QApplication::focusWidget();
            QVERIFY(w);
            // All bar titles share the object name "FrameBarTitle", so each title's text is added
            // to tell them apart.
            walked << (w->objectName() == QLatin1String("FrameBarTitle")
                           ? w->objectName() + QLatin1Char(':') + static_cast<QToolButton*>(w)->text()
                           : w->objectName());
            QTest::keyClick(w, Qt::Key_Tab);
        }
        QCOMPARE(walked, expected);
        // The help section comes straight after its own title in the focus chain, so its topics
        // follow the heading.
        QVERIFY(d.Bar()->Title(TdlgChooseGreets::EntryHelp)->nextInFocusChain() ==
                d.Bar()->Section(TdlgChooseGreets::EntryHelp));

        Settings().SetValue(SettingsKey::SMTPHost, "127.0.0.1");
        d.MessageText()->setFocus();
        // Ctrl+Return inside the text box sends instead of adding a line.
        QTest::keyClick(d.MessageText(), Qt::Key_Return, Qt::ControlModifier);
        QCOMPARE(d.result(), ChooserResult::QueuedSomeMissing);
        QCOMPARE(project_->Greetings().Count(), 1);
        Settings().SetValue(SettingsKey::SMTPHost, "");
    }

    // A holiday that names ten thousand people: every one is listed, and only the ticked
    // ones get a greeting in the queue.
    void tenThousandRecipientsAllShownOnlyTheTickedSent()
    {
        constexpr int kPeople = 10000;
        // With no service URL, texts come from the library alone, as soon as they are asked for.
        GreetingThreadOf(*project_)->SetServiceUrl("");  // the library's texts, at once
        std::vector<TLibraryGreeting> texts;
        for (int i = 0; i < 3; ++i) {
            TLibraryGreeting t;
            // HolidayUID 1 matches the binding's FName "1". Each WishID is derived from the text
            // with LibraryWishID.
            t.HolidayUID = 1;
            t.Text = "С днём рождения! Текст " + std::to_string(i);
            t.WishID = LibraryWishID(1, t.Text);
            texts.push_back(t);
        }
        auto library = std::make_shared<TGreetingLibrary>();
        library->Assign(texts);
        GreetingThreadOf(*project_)->SetLibrary(library);
        project_->Identities().Clear();
        TOptionsList named;
        std::set<QString> names;
        std::vector<std::unique_ptr<TIdentity>> people;
        for (int i = 0; i < kPeople; ++i) {
            // The names run from "Клиент 0" to "Клиент 9999" and are all different, so each name
            // yields its own CRC.
            const std::u16string name = u"Клиент " + Utf8DecodeWide(std::to_string(i));
            people.push_back(Person("C" + std::to_string(i), name, "c" + std::to_string(i) + "@example.org"));
            named.SetValue("C" + std::to_string(i), Utf8EncodeWide(name));
            names.insert(QString::fromStdU16String(name));
        }
        // All 10000 people are added in one call.
        project_->AddIdentities(std::move(people));
        binding_->FRecipients = named.Text();
        Settings().SetValue(SettingsKey::SMTPHost, "127.0.0.1");

        TdlgChooseGreets d(Context(), *binding_);
        QCOMPARE(d.Prepare(), ChooserResult::Nothing);
        QAbstractItemModel* model = d.Users()->model();
        QCOMPARE(model->rowCount(), kPeople);
        std::set<QString> shown;
        for (int i = 0; i < kPeople; ++i)
            shown.insert(model->index(i, 2).data().toString());
        // Set equality means every name appears, and with 10000 rows for 10000 different names,
        // each appears only once.
        QVERIFY(shown == names);
        // Every third person unticked, every row given its text by being focused.
        std::set<int32_t> ticked;
        for (int i = 0; i < kPeople; ++i) {
            // Rows where i % 3 == 0 are unticked: 0, 3, …, 9999, which is 3334 rows, leaving 6666
            // ticked.
            if (i % 3 == 0)
                QVERIFY(model->setData(model->index(i, 2), Qt::Unchecked, Qt::CheckStateRole));
            else
                ticked.insert(IdentityCRC(model->index(i, 2).data().toString().toStdU16String()));
            // Focusing a row fills the box from the library right away. The row number is printed
            // if the box stays empty.
            d.SetFocusedIndex(i);
            QVERIFY2(!d.MessageText()->toPlainText().isEmpty(), qPrintable(QString::number(i)));
        }
        d.Bar()->Title(TdlgChooseGreets::EntrySend)->click();
        // Queued, not QueuedSomeMissing, because every ticked row was given its text.
        QCOMPARE(d.result(), ChooserResult::Queued);
        std::set<int32_t> queued;
        for (int i = 0; i < project_->Greetings().Count(); ++i)
            queued.insert(project_->Greetings().Get(i)->FIdentityCRC);
        QCOMPARE(project_->Greetings().Count(), static_cast<int>(ticked.size()));
        // One greeting is queued per ticked person, matched by identity CRC, and none for unticked
        // rows.
        QVERIFY(queued == ticked);
        Settings().SetValue(SettingsKey::SMTPHost, "");
    }

    void sendingWithoutAMailServerAsksToSetOneUpAndKeepsTheGreetings()
    {
        TdlgChooseGreets d(Context(), *binding_);
        QCOMPARE(d.Prepare(), ChooserResult::Nothing);
        QVERIFY(WaitForPage(d, TdlgChooseGreets::tsGreeting));
        QVERIFY(QTest::qWaitFor([&] { return !d.MessageText()->toPlainText().isEmpty(); }, 20000));
        // This test depends on SMTPHost being empty in the global settings, as the earlier tests
        // leave it.
        QString asked;
        WhenModal([&asked](QWidget* w) {
            asked = w->findChild<QLabel*>(QStringLiteral("AlphaText"))->text();
            // The first button accepts. The result is then QueuedOpenMailSettings.
            QTest::mouseClick(qobject_cast<TAlphaDialog*>(w)->Buttons().at(0), Qt::LeftButton);  // "Да"
        });
        d.Bar()->Title(TdlgChooseGreets::EntrySend)->click();
        QVERIFY2(asked.startsWith(QStringLiteral("Почтовый сервер ещё не настроен")), qPrintable(asked));
        QCOMPARE(d.result(), ChooserResult::QueuedOpenMailSettings);
        // The greeting stays queued even though no mail server was set.
        QCOMPARE(project_->Greetings().Count(), 1);
    }
};

QTEST_MAIN(TestDlgChooseGreets)
#include "test_DlgChooseGreets.moc"
