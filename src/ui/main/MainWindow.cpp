#include "ui/main/MainWindow.h"
#include "ui/support/CoalescedCall.h"
#include "ui/support/FirstPaintFilter.h"

#include "core/Clock.h"
#include "core/OptionsList.h"
#include "model/GreetingQueue.h"
#include "model/NotificationTexts.h"
#include "model/Paths.h"
#include "model/Settings.h"
#include "model/SettingsKeys.h"
#include "model/SnoozeMenu.h"
#include "ui/dialogs/AlphaDialog.h"
#include "ui/dialogs/DlgNotifications.h"
#include "ui/dialogs/NotificationStack.h"
#include "ui/widgets/FrameBar.h"
#include "ui/help/HtmlHelp.h"
#include "ui/widgets/HtmlView.h"
#include "ui/lists/ImageIndex.h"
#include "ui/lists/ImageLists.h"
#include "ui/lists/ListModels.h"
#include "ui/lists/ListView.h"
#include "core/Log.h"
#include "ui/main/AutoGreetings.h"
#include "ui/main/FeedbackFlow.h"
#include "ui/main/HolidaysList.h"
#include "ui/main/ListLayout.h"
#include "ui/main/PeopleList.h"
#include "ui/main/RemindersList.h"
#include "ui/main/ScheduleList.h"
#include "ui/main/Sections.h"
#include "ui/main/StatusIndicators.h"
#include "ui/main/TrayOccasions.h"
#include "ui/main/UpdateFlow.h"
#include "ui/support/Text.h"
#include "ui/shell/DesktopNotices.h"
#include "ui/shell/SingleInstance.h"
#include "ui/shell/Skins.h"
#include "ui/widgets/TextBoxMenu.h"
#include "ui/shell/TrayIcon.h"
#include "ui/prefs/PreferencePages.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QSocketNotifier>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <malloc.h>

#include <algorithm>

namespace orlinda {

namespace {

// The window's texts, in one place.
namespace text {
const QString Caption = QStringLiteral("Орлинда — не забудь поздравить близких");
const QString People = QStringLiteral("Люди");
const QString Reminders = QStringLiteral("Напоминания");
const QString Holidays = QStringLiteral("Ближайшие праздники");
const QString Settings = QStringLiteral("Настройки программы");
const QString Feedback = QStringLiteral("Связь с разработчиками...");
const QString Help = QStringLiteral("Справка");
const QString Schedule = QStringLiteral("Запланированные поздравления");
const QString Ok = QStringLiteral("OK");
const QString Yes = QStringLiteral("Да");
const QString No = QStringLiteral("Нет");
const QString Information = QStringLiteral("Информация");
const QString Attention = QStringLiteral("Внимание");
const QString CloseAnyway = QStringLiteral("Закрыть всё равно");
const QString DontClose = QStringLiteral("Не закрывать");
const QString Updated = QStringLiteral("Компоненты программы успешно обновлены");
const QString HelpNotFound = QStringLiteral("Запрашиваемая страница справки не найдена");
const QString DialogOpen = QStringLiteral("Пока открыт диалог редактирования напоминаний или диалог подбора "
                                          "поздравлений, новые уведомления появляться не будут.");
// Stand-ins for the windows that are not part of this build.
const QString NotInThisVersion = QStringLiteral("Это окно не входит в эту версию программы.");
const QString PageNotInThisVersion = QStringLiteral("Эта страница настроек не входит в эту версию программы.");
} // namespace text

constexpr uint32_t kUpdateCheckDelayMs = 600000;
constexpr char kDocontact[] = "docontact.htm";

// The window's rectangle as the settings keep it (left, top, right, bottom).
TWindowPlacement PlacementOf(const QRect& r, bool maximized)
{
    TWindowPlacement placement;
    placement.Maximized = maximized;
    placement.Left = r.left();
    placement.Top = r.top();
    placement.Right = r.left() + r.width();
    placement.Bottom = r.top() + r.height();
    return placement;
}

} // namespace

// --- creation ------------------------------------------------------------------------------

TfrmMain::TfrmMain(TOptions options, QWidget* parent) : QMainWindow(parent), hooks_(std::move(options.hooks))
{
    instance_ = options.instance;
    // 1. Flags.
    firstActivation_ = true;
    reallyClosing_ = false;
    restartPending_ = false;

    setWindowTitle(text::Caption);
    setObjectName(QStringLiteral("frmMain"));
    QFont tahoma(QStringLiteral("Tahoma"));
    setFont(tahoma);
    resize(720, 585);
    setMinimumSize(585, 585);
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        move(area.center() - QPoint(360, 292));
    }

    // 3, 4. Skins and pictures.
    InitOrlindaResources();
    TSkinManager::Instance().RegisterBuiltIns();
    TImageLists::Instance().Load();
    setWindowIcon(ProgramIcon());

    // 6, 7. The update check's moment; the captions of the message dialogs.
    updateDue_ = TickCount() + kUpdateCheckDelayMs;
    if (updateDue_ == 0)
        updateDue_ = 1;
    SetRussianDialogCaptions();

    // 8. The help and the snooze menu.
    help_ = std::make_unique<THTMLHelp>();
    snooze_ = std::make_unique<TSnoozeMenu>();

    // 9. The text boxes' menu.
    textBoxMenu_ = new TTextBoxMenu(this);
    textBoxMenu_->Install();

    // 10. The skins of the skins folder.
    TSkinManager::Instance().SetSkinsFolder(QString::fromStdString(AppPaths().SkinsFolder));

    // 11. The notification window.
    notifications_ = std::make_unique<TdlgNotifications>();
    notifications_->SetButtonImages(&TImageLists::Instance().Main);
    noticeStack_ = std::make_unique<TNotificationStack>(notifications_.get());
    noticeStack_->SetButtonImages(&TImageLists::Instance().Main);
    noticeStack_->SetOnAction([this](int32_t id, int code) { return OnNotificationAction(id, code); });
    TNotificationStack::InstallAccessibility();
    // The desktop's notifications, where the user prefers them, show the same notices.
    desktopNotices_ = std::make_unique<TDesktopNotices>(noticeStack_.get());
    desktopNotices_->OnAction = [this](int32_t id, int code) { return OnNotificationAction(id, code); };

    tray_ = new TTrayIcon(this);

    // 12. The project and the lists.
    project_ = std::make_unique<TProject>(options.files, std::move(options.workers));
    project_->OnGreetingStarted = [this] { GreetingStarted(); };
    project_->OnQueueDone = [this] { QueueDone(); };
    project_->OnDialogOpenChanged = [this](bool open) { tray_->SetDialogOpen(open); };
    TProject* p = project_.get();
    peopleModel_ = new TRecordListModel(p->Identities(), TListKind::People, [p] { return p->IsLoadingIdentities(); }, this);
    remindersModel_ =
        new TRecordListModel(p->Reminders(), TListKind::Reminders, [p] { return p->IsLoadingReminders(); }, this);
    holidaysModel_ = new TRecordListModel(p->Bindings(), TListKind::Holidays,
                                          [p] { return p->IsLoadingBindings() || p->IsLoadingHolidays(); }, this);

    autoGreetings_ = new TAutoGreetings(*project_, this, this);
    CreatePages();
    CreateBar();
    indicators_ = new TStatusIndicators(*this, statusBar());

    auto* central = new QWidget(this);
    auto* row = new QHBoxLayout(central);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(bar_);
    row->addWidget(pages_, 1);
    setCentralWidget(central);
    setTabOrder(bar_, pages_);
    // 2. The first page.
    pages_->setCurrentIndex(PagePeople);

    // The skin, before the lists are filled: a change of style lays out every row again.
    connect(&TSkinManager::Instance(), &TSkinManager::BeforeChange, this, [this] {
        if (statusBar())
            statusBar()->setSizeGripEnabled(false);
    });
    connect(&TSkinManager::Instance(), &TSkinManager::AfterChange, this, [this](const QString& name) {
        ApplySkinColours();
        if (helpTree_)
            helpTree_->viewport()->update();
        if (statusBar())
            statusBar()->setSizeGripEnabled(true);
        SuppressHints();
        Settings().SetValue(SettingsKey::Skin, ToCp1251(name));
        SaveSettings();
    });
    TSkinManager::Instance().SetColorScheme(ColorSchemeFromSetting(Settings().GetValue(SettingsKey::ColorScheme)));
    TSkinManager::Instance().Apply(FromCp1251(Settings().GetValue(SettingsKey::Skin)));
    ApplySkinColours();

    // The bindings follow changes of the people once the event loop gets to them; those of
    // the start are built once the window is painted (its first page shows the people), and
    // whatever reads them sooner has them built first. A flush with nothing out of date does
    // nothing.
    auto* rebuild = new TCoalescedCall([this] { project_->FlushBindings(); }, this);
    project_->SetBindingsRebuildRequest([this, rebuild] {
        if (startPainted_)
            rebuild->Request();
    });
    auto startWorkDone = [this, rebuild] {
        if (!std::exchange(startPainted_, true))
            rebuild->Request();
    };
    installEventFilter(new TFirstPaintFilter(startWorkDone, this));
    // Not shown at start (in the tray), or never painted: at once, or after a second at the latest.
    QTimer::singleShot(0, this, [this, startWorkDone] {
        if (!isVisible())
            startWorkDone();
    });
    QTimer::singleShot(1000, this, startWorkDone);

    // 13. Loading, each list inside an update bracket so that it paints once.
    peopleModel_->BeginUpdate();
    project_->LoadIdentities();
    peopleModel_->EndUpdate();
    remindersModel_->BeginUpdate();
    project_->LoadReminders();
    remindersModel_->EndUpdate();
    holidaysModel_->BeginUpdate();
    project_->LoadBindings();
    project_->LoadHolidays();
    holidaysModel_->EndUpdate();
    // The greetings the last run did not send: they go now, or wait with their reason. A
    // change of the queue is written once the event loop gets to it (once for a hundred
    // greetings sent again); a greeting goes to a sender only with the queue on disk.
    auto* queueSave = new TCoalescedCall([this] { project_->SaveQueue(); }, this);
    project_->SetQueueSaveRequest([queueSave] { queueSave->Request(); });
    project_->LoadQueue();
    // Queued greetings that could not be read: the user is told where the file's copy is.
    if (const std::u16string damage = project_->QueueDamage(); !damage.empty())
        QTimer::singleShot(0, this, [damage] { ShowError(QString::fromStdU16String(damage), QStringLiteral("OK")); });
    holidaysModel_->SetNotes([this](const TNamedObject& record) {
        const auto* binding = dynamic_cast<const THoliminder*>(&record);
        return binding ? QString::fromStdU16String(BindingFailureText(project_->Greetings(), *binding)) : QString();
    });

    // The automatic greetings: the program holds the data folder, so it sends them itself.
    autoGreetings_->ChooseBelated = [this](THoliminder& binding) {
        if (!hooks_.chooseBelatedGreetings)
            return ChooserResult::Failed;
        TModalScope scope(ModalHints(), project_.get());
        return hooks_.chooseBelatedGreetings(this, binding);
    };
    autoGreetings_->Start();

    // 14. The snooze menu and the notification window to the project; the help.
    project_->SetDelayMenu(snooze_.get());
    project_->SetNotificationWindow(desktopNotices_.get());
    help_->BindView(helpView_);
    help_->BindTree(helpTree_);
    help_->Variables().SetText(project_->Help().FVariables.Text());
    help_->OnBeforeShow = [this](const QString& page) { return HelpBeforeShow(page); };
    help_->OnNotFound = [this](const QString& page) { HelpNotFound(page); };
    help_->Load(QString::fromStdString(options.helpFile.empty() ? AppPaths().HelpFile : options.helpFile));

    // 16. The proxies (the skin came before the lists were filled).
    project_->ApplyProxySettings();

    // The timers.
    scanTimer_ = new QTimer(this);
    scanTimer_->setSingleShot(true);
    connect(scanTimer_, &QTimer::timeout, this, &TfrmMain::ScanTimerTick);
    RestartScanTimer();
    dialogTimer_ = new QTimer(this);
    dialogTimer_->setSingleShot(true);
    connect(dialogTimer_, &QTimer::timeout, this, &TfrmMain::DialogTimerTick);
    if (instance_ && instance_->WakeHandle() >= 0) {
        handOverNotifier_ = new QSocketNotifier(instance_->WakeHandle(), QSocketNotifier::Read, this);
        connect(handOverNotifier_, &QSocketNotifier::activated, this, &TfrmMain::HandOverRung);
    }
    // One look at the block at the start, for a string written before the doorbell was there.
    handOverWaiting_ = instance_ != nullptr;
    RestartDialogTimer();
    midnightTimer_ = new QTimer(this);
    midnightTimer_->setSingleShot(true);
    connect(midnightTimer_, &QTimer::timeout, this, [this] {
        // A new day: the day counts, the filters and the tray's text change.
        peopleModel_->RefreshAll();
        remindersModel_->RefreshAll();
        holidaysModel_->RefreshAll();
        reminders_->Proxy()->Refilter();
        holidays_->Proxy()->Refilter();
        ScheduleMidnight();
    });
    ScheduleMidnight();

    // The tray.
    connect(tray_, &TTrayIcon::openRequested, this, &TfrmMain::ShowFromTray);
    connect(tray_, &TTrayIcon::addReminderRequested, this, [this] { AddReminder(); });
    connect(tray_, &TTrayIcon::exitRequested, this, &TfrmMain::Exit);
    connect(tray_, &TTrayIcon::balloonClicked, this, &TfrmMain::BalloonClicked);
    connect(tray_, &TTrayIcon::todayBalloonRequested, this, &TfrmMain::ShowTodayBalloon);
    WireTrayOccasions(*this, *tray_, *project_);
    if (options.trayIcon)
        tray_->Show();

    connect(qApp, &QGuiApplication::commitDataRequest, this, [this](QSessionManager&) { SystemShutdown(); });
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state != Qt::ApplicationActive)
            HideHints();
    });

    UpdateActions();

    // 17. Give back the memory that loading and the lists' first sort used for a moment,
    // once the first pass of the event loop has let go of it (not before the window shows).
    QTimer::singleShot(0, this, [] { ::malloc_trim(0); });

    // 18.
    if (options.updatedOnStart)
        ShowBalloon(text::Information, text::Updated, QSystemTrayIcon::Information, 10, BalloonNothing);
}

TfrmMain::~TfrmMain()
{
    // What was changed last is saved before the program lets go of it.
    TCoalescedCall::FlushAll();
    shutDown_ = true;
    reallyClosing_ = true;
    for (QTimer* t : {scanTimer_, dialogTimer_, midnightTimer_})
        if (t)
            t->stop();
    if (indicators_)
        indicators_->Stop();
    // Each step is tried; a failure goes on with the freeing.
    try {
        if (layoutRestored_)
            SaveLayout();
        SaveSettings();
    } catch (...) {
    }
    peopleModel_->Detach();
    remindersModel_->Detach();
    holidaysModel_->Detach();
    if (project_)
        project_->SetNotificationWindow(nullptr);
    desktopNotices_.reset();
    noticeStack_.reset();
    notifications_.reset();
    help_.reset();
    project_.reset();
}

void TfrmMain::UpdateActions()
{
    peopleList_->UpdateActions();
    remindersList_->UpdateActions();
    holidaysList_->UpdateActions();
}

QAction* TfrmMain::ActionAddPerson() const { return peopleList_->AddAction(); }
QAction* TfrmMain::ActionEditPerson() const { return peopleList_->EditAction(); }
QAction* TfrmMain::ActionDeletePerson() const { return peopleList_->DeleteAction(); }
QAction* TfrmMain::ActionAddReminder() const { return remindersList_->AddAction(); }
QAction* TfrmMain::ActionEditReminder() const { return remindersList_->EditAction(); }
QAction* TfrmMain::ActionDeleteReminder() const { return remindersList_->DeleteAction(); }
QAction* TfrmMain::ActionRecipients() const { return holidaysList_->RecipientsAction(); }
QAction* TfrmMain::ActionCongratulate() const { return holidaysList_->CongratulateAction(); }

void TfrmMain::CreatePages()
{
    pages_ = new QStackedWidget(this);
    people_ = new TListView(peopleModel_, pages_);
    reminders_ = new TListView(remindersModel_, pages_);
    holidays_ = new TListView(holidaysModel_, pages_);
    pages_->addWidget(people_);
    pages_->addWidget(reminders_);
    pages_->addWidget(holidays_);
    for (int i = 0; i < PrefCount; ++i) {
        auto* holder = new QWidget(pages_);
        new QVBoxLayout(holder);
        holder->layout()->setContentsMargins(0, 0, 0, 0);
        prefHolders_[static_cast<size_t>(i)] = holder;
        pages_->addWidget(holder);
    }
    helpView_ = new THTMLView(pages_);
    helpView_->setFrameShape(QFrame::NoFrame);
    pages_->addWidget(helpView_);
    scheduleList_ = new TScheduleList(*project_, *autoGreetings_, pages_, this);
    pages_->addWidget(scheduleList_->View());
    connect(pages_, &QStackedWidget::currentChanged, this, [this](int page) {
        if (page == PageSchedule)
            scheduleList_->Refresh();
    });
    connect(autoGreetings_, &TAutoGreetings::showRequested, this, &TfrmMain::ShowSchedule);
    helpTree_ = new QTreeWidget(this);
    helpTree_->hide();

    TImageList* images = &TImageLists::Instance().Main;
    for (TListView* v : {people_, reminders_, holidays_})
        v->SetImages(images);
    // Each list and the help are known by the caption of their frame-bar entry.
    people_->setAccessibleName(text::People);
    reminders_->setAccessibleName(text::Reminders);
    holidays_->setAccessibleName(text::Holidays);
    helpView_->setAccessibleName(text::Help);
    helpTree_->setAccessibleName(text::Help);
    peopleList_ = new TPeopleList(*this, people_);
    remindersList_ = new TRemindersList(*this, reminders_);
    holidaysList_ = new THolidaysList(*this, holidays_);
    listLayout_ = new TListLayout(pages_, {people_, reminders_, holidays_}, this);
}

void TfrmMain::CreateBar()
{
    bar_ = new TFrameBar(this);
    TImageList& menu = TImageLists::Instance().Menu;
    bar_->AddEntry(text::People, menu.Icon(img::MenuPeople), [this](QWidget* p) { return peopleList_->MakeSection(p); });
    bar_->AddEntry(text::Reminders, menu.Icon(img::MenuReminders),
                   [this](QWidget* p) { return remindersList_->MakeSection(p); });
    bar_->AddEntry(text::Holidays, menu.Icon(img::MenuHolidays), [this](QWidget* p) { return holidaysList_->MakeSection(p); });
    bar_->AddEntry(text::Settings, menu.Icon(img::MenuSettings), [this](QWidget* p) { return MakeSettingsSection(p); });
    bar_->AddEntry(text::Feedback, menu.Icon(img::MenuFeedback), {});
    bar_->AddEntry(text::Help, menu.Icon(img::MenuHelp), [this](QWidget* p) { return MakeHelpSection(p); });
    bar_->AddEntry(text::Schedule, menu.Icon(img::MenuHolidays), [this](QWidget* p) { return scheduleList_->MakeSection(p); });
    connect(bar_, &TFrameBar::titleClicked, this, &TfrmMain::EntryClicked);
    bar_->Expand(EntryPeople);
}

QWidget* TfrmMain::MakeSettingsSection(QWidget* parent)
{
    QVBoxLayout* l = nullptr;
    QWidget* w = NewSection(parent, &l);
    TImageList& main = TImageLists::Instance().Main;
    // The buttons come from the table of preference pages, in its order.
    std::vector<QPushButton*> buttons;
    for (const TPreferencePageInfo& info : PreferencePageTable()) {
        const int i = info.id;
        auto* a = new QAction(main.Icon(info.image), info.button, w);
        connect(a, &QAction::triggered, this, [this, i] { ShowPreferencePage(i); });
        QPushButton* b = SectionButton(w, a);
        buttons.push_back(b);
        l->addWidget(b);
    }
    AlignLater(w, buttons);
    return w;
}

QWidget* TfrmMain::MakeHelpSection(QWidget* parent)
{
    QVBoxLayout* l = nullptr;
    QWidget* w = NewSection(parent, &l);
    helpTree_->setParent(w);
    helpTree_->setMinimumHeight(220);
    helpTree_->show();
    l->addWidget(helpTree_);
    return w;
}

QComboBox* TfrmMain::ReminderFilterBox()
{
    bar_->EnsureSection(EntryReminders);
    return remindersList_->FilterBox();
}

QComboBox* TfrmMain::HolidayFilterBox()
{
    bar_->EnsureSection(EntryHolidays);
    return holidaysList_->FilterBox();
}

// --- pages and the window ------------------------------------------------------------------

TListView* TfrmMain::ListOfPage(int page) const
{
    switch (page) {
    case PagePeople: return people_;
    case PageReminders: return reminders_;
    case PageHolidays: return holidays_;
    default: return nullptr;
    }
}

void TfrmMain::ShowPage(int page)
{
    if (page >= PagePreferences && page < PageHelp) {
        ShowPreferencePage(page - PagePreferences);
        return;
    }
    pages_->setCurrentIndex(page);
}

int TfrmMain::CurrentPage() const
{
    return pages_->currentIndex();
}

void TfrmMain::EntryClicked(int entry)
{
    switch (entry) {
    case EntryPeople:
        ShowPage(PagePeople);
        break;
    case EntryReminders:
        ShowPage(PageReminders);
        break;
    case EntryHolidays:
        ShowPage(PageHolidays);
        break;
    case EntrySettings:
        ShowPreferencePage(lastPrefPage_);
        break;
    case EntryFeedback:
        OpenFeedback();
        break;
    case EntryHelp:
        pages_->setCurrentIndex(PageHelp);
        help_->FocusFirstTopicIfNone();
        break;
    case EntrySchedule:
        ShowPage(PageSchedule);
        break;
    default:
        break;
    }
}

QWidget* TfrmMain::PreferencePage(int page)
{
    QWidget*& made = prefPages_[static_cast<size_t>(page)];
    if (made)
        return made;
    QWidget* holder = prefHolders_[static_cast<size_t>(page)];
    if (hooks_.preferencePage)
        made = hooks_.preferencePage(page, holder);
    if (!made) {
        auto* label = new QLabel(text::PageNotInThisVersion, holder);
        label->setAlignment(Qt::AlignCenter);
        label->setWordWrap(true);
        made = label;
    }
    holder->layout()->addWidget(made);
    return made;
}

void TfrmMain::ShowPreferencePage(int page)
{
    if (page < 0 || page >= PrefCount)
        return;
    bar_->Expand(EntrySettings);
    lastPrefPage_ = page;
    PreferencePage(page);
    pages_->setCurrentIndex(PagePreferences + page);
}

void TfrmMain::ShowFromTray()
{
    if (isMinimized())
        setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
    activateWindow();
}

void TfrmMain::HideToTray()
{
    HideHints();
    hide();
}

void TfrmMain::ShowSchedule()
{
    ShowFromTray();
    bar_->Expand(EntrySchedule);
    ShowPage(PageSchedule);
    scheduleList_->View()->setFocus();
}

bool TfrmMain::ConfirmQuit()
{
    if (quitConfirmed_ || !autoGreetings_)
        return true;
    const QString question = autoGreetings_->QuitQuestion();
    if (question.isEmpty())
        return true;
    HideHints();
    const QString answer =
        AskButtons(text::Attention, question, DialogWarning, text::CloseAnyway + QStringLiteral("|") + text::DontClose);
    SuppressHints();
    quitConfirmed_ = answer == text::CloseAnyway;
    return quitConfirmed_;
}

void TfrmMain::Exit()
{
    if (!ConfirmQuit())
        return;
    reallyClosing_ = true;
    close();
    QCoreApplication::quit();
}

void TfrmMain::SystemShutdown()
{
    if (shutDown_)
        return;
    TCoalescedCall::FlushAll();
    if (autoGreetings_) {
        const QString due = autoGreetings_->QuitQuestion();
        if (!due.isEmpty())
            Log("The desktop session ends with automatic greetings due: " + due.toStdString());
    }
    try {
        if (layoutRestored_)
            SaveLayout();
        SaveSettings();
    } catch (...) {
    }
    reallyClosing_ = true;
    quitConfirmed_ = true;
    QCoreApplication::quit();
}

void TfrmMain::closeEvent(QCloseEvent* event)
{
    if (Settings().GetBool(SettingsKey::CloseToTray) && !reallyClosing_) {
        HideToTray();
        event->ignore();
        return;
    }
    if (!ConfirmQuit()) {
        reallyClosing_ = false;
        event->ignore();
        return;
    }
    event->accept();
    QCoreApplication::quit();
}

void TfrmMain::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (firstActivation_) {
        firstActivation_ = false;
        RestoreLayout();
    }
}

void TfrmMain::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange && isMinimized() && isVisible()) {
        // Minimizing sends the window to the tray.
        QTimer::singleShot(0, this, [this] {
            if (isMinimized())
                HideToTray();
        });
    } else if (event->type() == QEvent::ActivationChange && !isActiveWindow()) {
        HideHints();
    }
}

// --- actions -------------------------------------------------------------------------------

void TfrmMain::Information(const QString& message)
{
    HideHints();
    InfoBox(message, text::Ok);
    SuppressHints();
}

void TfrmMain::ShowStandIn()
{
    Information(text::NotInThisVersion);
}

TModalScope::THints TfrmMain::ModalHints()
{
    return {[this] { HideHints(); }, [this] { SuppressHints(); }};
}

void TfrmMain::AddPerson()
{
    peopleList_->Add();
}

void TfrmMain::EditPerson(TIdentity* person)
{
    peopleList_->Edit(person);
}

void TfrmMain::DeletePerson()
{
    peopleList_->Delete();
}

void TfrmMain::AddReminder()
{
    remindersList_->Add();
}

void TfrmMain::EditReminder(TReminder* reminder)
{
    remindersList_->Edit(reminder);
}

void TfrmMain::DeleteReminder()
{
    remindersList_->Delete();
}

void TfrmMain::ChooseRecipients()
{
    holidaysList_->ChooseRecipients();
}

void TfrmMain::Congratulate(THoliminder* binding)
{
    holidaysList_->Congratulate(binding);
}

void TfrmMain::OpenFeedback()
{
    RunFeedbackFlow(*this);
}

void TfrmMain::AutoFitList(TListView* view)
{
    listLayout_->AutoFit(view);
}

// --- notifications -------------------------------------------------------------------------

bool TfrmMain::OnNotificationAction(int32_t id, int code)
{
    emit notificationAnswered(id, code);
    const TNotificationAnswer answer = project_->AnswerNotification(id, code);
    if (answer.confirmDelete) {
        const bool yes = ConfirmBox(Q(notify::kConfirmDeleteReminder), text::Yes, text::No);
        SuppressHints();
        if (!yes)
            return false;
        project_->DeleteReminder(id);
        TCoalescedCall::FlushAll();
        return true;
    }
    if (!answer.helpPage.empty()) {
        ShowHelpPage(answer.helpPage);
        return false;
    }
    if (answer.editReminder)
        pendingReminderEdit_ = answer.editReminder;
    if (answer.congratulate)
        pendingCongratulation_ = answer.congratulate;
    if (answer.editReminder || answer.congratulate)
        RestartDialogTimer();
    return answer.close;
}

int TfrmMain::ShowHelpPage(const std::string& pageName)
{
    return help_->ShowPage(QString::fromStdString(pageName));
}

bool TfrmMain::HelpBeforeShow(const QString& page)
{
    if (page == QLatin1String(kDocontact)) {
        OpenFeedback();
        return false;
    }
    ShowFromTray();
    bar_->Expand(EntryHelp);
    pages_->setCurrentIndex(PageHelp);
    return true;
}

void TfrmMain::HelpNotFound(const QString& page)
{
    if (page == QLatin1String(kDocontact)) {
        OpenFeedback();
        return;
    }
    if (OpenOutsideLink(page))
        return;
    ShowFromTray();
    ErrorBox(text::HelpNotFound, text::Ok);
    SuppressHints();
}

// --- tray and balloons ---------------------------------------------------------------------

void TfrmMain::ShowBalloon(const QString& title, const QString& message, QSystemTrayIcon::MessageIcon icon,
                           int seconds, int target)
{
    tray_->ShowBalloon(title, PlatformText(message), icon, seconds, target);
}

void TfrmMain::BalloonClicked(int target)
{
    if (shutDown_)
        return;
    switch (target) {
    case BalloonGeneralSettings:
        ShowFromTray();
        ShowPreferencePage(PrefGeneral);
        break;
    case BalloonHolidays:
        ShowFromTray();
        bar_->Expand(EntryHolidays);
        ShowPage(PageHolidays);
        break;
    case BalloonMailSettings:
        ShowFromTray();
        ShowPreferencePage(PrefMail);
        break;
    case BalloonSocialSettings:
        ShowFromTray();
        ShowPreferencePage(PrefSocial);
        break;
    default:
        break;
    }
}

void TfrmMain::ShowTodayBalloon()
{
    if (project_->DialogOpen()) {
        ShowBalloon(text::Attention, text::DialogOpen, QSystemTrayIcon::Warning, 10, BalloonNothing);
        return;
    }
    const TTodayBalloon b = TodayBalloon(project_->Bindings(), Now());
    ShowBalloon(b.title, b.text, QSystemTrayIcon::Information, 10, BalloonHolidays);
}

// --- status indicators ---------------------------------------------------------------------

TTarvellImage* TfrmMain::SendingIndicator() const
{
    return indicators_->Sending();
}

TTarvellImage* TfrmMain::UpdatesIndicator() const
{
    return indicators_->Updates();
}

TTarvellImage* TfrmMain::FeedbackIndicator() const
{
    return indicators_->Feedback();
}

void TfrmMain::GreetingStarted()
{
    indicators_->GreetingStarted();
}

void TfrmMain::QueueDone()
{
    indicators_->QueueDone();
    // Greetings that failed show in the holiday list.
    holidaysModel_->RefreshAll();
}

void TfrmMain::FeedbackStarted()
{
    indicators_->FeedbackStarted();
}

void TfrmMain::FeedbackSent()
{
    indicators_->FeedbackSent();
}

void TfrmMain::FeedbackFailed(bool cancelled)
{
    indicators_->FeedbackFailed(cancelled);
}

void TfrmMain::UpdaterStarted(bool installing)
{
    indicators_->UpdaterStarted(installing);
}

void TfrmMain::UpdaterFinished(bool restartNeeded, int filesUpdated)
{
    if (restartNeeded) {
        restartPending_ = true;
        RestartDialogTimer();
    }
    indicators_->UpdaterFinished(restartNeeded ? 0 : filesUpdated);
}

void TfrmMain::UpdaterError(const std::string& errorText)
{
    indicators_->UpdaterError(errorText);
}

bool TfrmMain::DecideUpdate(const std::function<void(bool checked)>& setOptionalChecked)
{
    return DecideFoundUpdate(*this, setOptionalChecked);
}

// --- layout --------------------------------------------------------------------------------

void TfrmMain::RestoreLayout()
{
    TOptionsList& settings = Settings();
    bool changed = false;
    const std::string layout = settings.GetValue(SettingsKey::Layout);
    if (layout.empty()) {
        // The first start: maximized, the columns fitted, and the placement written at once.
        setWindowState(windowState() | Qt::WindowMaximized);
        const QRect r = normalGeometry().isValid() ? normalGeometry() : geometry();
        settings.SetValue(SettingsKey::Layout, FormatWindowPlacement(PlacementOf(r, true)));
        changed = true;
    } else {
        const TWindowPlacement p = ParseWindowPlacement(layout, PlacementOf(geometry(), false));
        if (p.Right > p.Left && p.Bottom > p.Top)
            setGeometry(QRect(p.Left, p.Top, p.Right - p.Left, p.Bottom - p.Top));
        if (p.Maximized)
            setWindowState(windowState() | Qt::WindowMaximized);
    }
    listLayout_->Restore(layout.empty());
    layoutRestored_ = true;
    if (changed)
        SaveSettings();
}

void TfrmMain::SaveLayout()
{
    TOptionsList& settings = Settings();
    const QRect r = isMaximized() || isMinimized() ? normalGeometry() : geometry();
    settings.SetValue(SettingsKey::Layout, FormatWindowPlacement(PlacementOf(r, isMaximized())));
    listLayout_->Save();
    SaveSettings();
}

void TfrmMain::SuppressHints()
{
    if (listLayout_)
        listLayout_->SuppressHints();
}

void TfrmMain::HideHints()
{
    if (listLayout_)
        listLayout_->HideHints();
}

void TfrmMain::ApplySkinColours()
{
    const TSkin& skin = TSkinManager::Instance().Current();
    listLayout_->ApplyColours(skin.WindowColour(), skin.ListTextColour());
    helpView_->ApplySkinColours();
    if (help_)
        help_->ReShowFocused();
}

} // namespace orlinda
