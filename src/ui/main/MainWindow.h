#pragma once
// The main window's frame: the frame bar on the left, the page area on the right (the
// three lists, the preference pages and the help), the status strip; it owns the project,
// the notification window and the tray icon, drives the timers (event scan, dialogs),
// applies the user's answers to notifications, and keeps its placement in the settings.
// The lists' actions and flows live in their controllers (ui/main/), which the window
// creates and forwards to.
#include "model/LayoutFormats.h"
#include "model/Project.h"
#include "ui/main/MainWindowHooks.h"
#include "ui/support/ModalScope.h"

#include <QMainWindow>
#include <QPointer>
#include <QString>
#include <QSystemTrayIcon>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class QComboBox;
class QLabel;
class QMenu;
class QStackedWidget;
class QSocketNotifier;
class QTimer;
class QToolButton;
class QTreeWidget;

namespace orlinda {

class TdlgNotifications;
class TNotificationStack;
class TDesktopNotices;
class TAutoGreetings;
class TScheduleList;
class TFrameBar;
class THolidaysList;
class THTMLHelp;
class THTMLView;
class TListLayout;
class TListView;
class TPeopleList;
class TRecordListModel;
class TRemindersList;
class TSingleInstance;
class TSnoozeMenu;
class TStatusIndicators;
class TTarvellImage;
class TTextBoxMenu;
class TTrayIcon;

class TfrmMain : public QMainWindow {
    Q_OBJECT
public:
    // Pages of the page area.
    enum Page : int {
        PagePeople = 0,
        PageReminders = 1,
        PageHolidays = 2,
        PagePreferences = 3, // + TPreferencePage
        PageHelp = PagePreferences + PrefCount,
        PageSchedule,
        PageCount,
    };
    // Entries of the frame bar.
    enum Entry : int {
        EntryPeople = 0,
        EntryReminders = 1,
        EntryHolidays = 2,
        EntrySettings = 3,
        EntryFeedback = 4,
        EntryHelp = 5,
        EntrySchedule = 6,
    };

    struct TOptions {
        TProjectFiles files = TProjectFiles::FromAppPaths();
        TProjectWorkers workers;
        TMainWindowHooks hooks;
        // The single-instance guard whose block the dialog timer reads (may be null).
        TSingleInstance* instance = nullptr;
        // The program was restarted by the updater with "/autoupdate" and its last
        // update succeeded.
        bool updatedOnStart = false;
        // The help file (empty: the folders' help.dat).
        std::string helpFile;
        // Show the tray icon (tests leave it off).
        bool trayIcon = true;
    };

    explicit TfrmMain(TOptions options, QWidget* parent = nullptr);
    ~TfrmMain() override;

    TProject& Project() { return *project_; }
    TdlgNotifications& Notifications() { return *notifications_; }
    TNotificationStack& NoticeStack() { return *noticeStack_; }
    TDesktopNotices& DesktopNotices() { return *desktopNotices_; }
    TTrayIcon& Tray() { return *tray_; }
    TFrameBar* Bar() const { return bar_; }
    QStackedWidget* Pages() const { return pages_; }
    TListView* PeopleView() const { return people_; }
    TListView* RemindersView() const { return reminders_; }
    TListView* HolidaysView() const { return holidays_; }
    TListView* ListOfPage(int page) const;
    THTMLHelp& Help() { return *help_; }
    THTMLView* HelpView() const { return helpView_; }
    QTreeWidget* HelpTree() const { return helpTree_; }
    TSnoozeMenu& SnoozeMenu() { return *snooze_; }
    TMainWindowHooks& Hooks() { return hooks_; }
    QComboBox* ReminderFilterBox();
    QComboBox* HolidayFilterBox();

    // The lists' controllers.
    TPeopleList& PeopleList() { return *peopleList_; }
    TRemindersList& RemindersList() { return *remindersList_; }
    THolidaysList& HolidaysList() { return *holidaysList_; }
    TListLayout& ListLayout() { return *listLayout_; }
    TStatusIndicators& Indicators() { return *indicators_; }
    TAutoGreetings& AutoGreetings() { return *autoGreetings_; }
    TScheduleList& ScheduleList() { return *scheduleList_; }
    // "Запланированные поздравления": the page and its section.
    void ShowSchedule();

    // The actions of the lists, as the buttons and menus call them.
    QAction* ActionAddPerson() const;
    QAction* ActionEditPerson() const;
    QAction* ActionDeletePerson() const;
    QAction* ActionAddReminder() const;
    QAction* ActionEditReminder() const;
    QAction* ActionDeleteReminder() const;
    QAction* ActionRecipients() const;
    QAction* ActionCongratulate() const;
    void UpdateActions();

    // --- pages and the window ---------------------------------------------------------
    void ShowPage(int page);
    int CurrentPage() const;
    // Clicks on the frame bar's titles. "Настройки программы" reopens the preference page
    // opened last (the general page at first).
    void EntryClicked(int entry);
    void ShowPreferencePage(int page);
    int LastPreferencePage() const { return lastPrefPage_; }
    void ShowFromTray();
    void HideToTray();
    bool ReallyClosing() const { return reallyClosing_; }
    // The window is being destroyed: list events change nothing any more.
    bool ShuttingDown() const { return shutDown_; }
    // "Выход": ends the program.
    void Exit();
    // The desktop session ends or the program was told to stop (SIGTERM): the layout and
    // the settings are written, then the program ends.
    void SystemShutdown();
    // Quitting with automatic greetings due within 12 hours asks first: true goes on.
    bool ConfirmQuit();

    // --- the actions ------------------------------------------------------------------
    void AddPerson();
    void EditPerson(TIdentity* person = nullptr);
    void DeletePerson();
    void AddReminder();
    void EditReminder(TReminder* reminder = nullptr);
    void DeleteReminder();
    void ChooseRecipients();
    // The congratulate flow for a binding (null: the selected one).
    void Congratulate(THoliminder* binding = nullptr);
    void OpenFeedback();
    // "Выровнять колонки по ширине" for one list.
    void AutoFitList(TListView* view);

    // --- notifications -----------------------------------------------------------------
    // The notification window's answer: true closes it.
    bool OnNotificationAction(int32_t id, int code);
    std::optional<int32_t> PendingReminderEdit() const { return pendingReminderEdit_; }
    std::optional<int32_t> PendingCongratulation() const { return pendingCongratulation_; }
    // Shows a help page by name (the notifications' "Помощь...").
    int ShowHelpPage(const std::string& pageName);

    // --- timers ------------------------------------------------------------------------
    void ScanTimerTick();
    void DialogTimerTick();
    void AnimationTimerTick();
    bool AnimationTimerActive() const;
    // The dialog timer's next interval: 50 ms while something waits for it, until the
    // update check when nothing does; -1 when it stays off.
    int DialogTimerInterval() const;
    bool DialogTimerActive() const;
    uint32_t UpdateCheckDue() const { return updateDue_; }
    void CheckForUpdates();

    // --- tray and balloons -------------------------------------------------------------
    void ShowBalloon(const QString& title, const QString& text, QSystemTrayIcon::MessageIcon icon, int seconds,
                     int target);
    void BalloonClicked(int target);
    void ShowTodayBalloon();

    // --- status indicators -------------------------------------------------------------
    TTarvellImage* SendingIndicator() const;
    TTarvellImage* UpdatesIndicator() const;
    TTarvellImage* FeedbackIndicator() const;
    void GreetingStarted();
    void QueueDone();
    void FeedbackStarted();
    void FeedbackSent();
    // cancelled: the user stopped it (the indicator just goes).
    void FeedbackFailed(bool cancelled);
    // installing: the updater installs what it fetched (else it checks and downloads).
    void UpdaterStarted(bool installing);
    // restartNeeded: the update is waiting for a restart; filesUpdated: files were replaced.
    void UpdaterFinished(bool restartNeeded, int filesUpdated);
    void UpdaterError(const std::string& errorText);
    // The updater found an update: true goes on. setOptionalChecked is given the
    // "Checked" value of every optional section when the decision is automatic.
    bool DecideUpdate(const std::function<void(bool checked)>& setOptionalChecked);
    bool RestartPending() const { return restartPending_; }

    // --- layout ------------------------------------------------------------------------
    // The first activation: window placement, column layouts and sorts from the settings.
    void RestoreLayout();
    bool LayoutRestored() const { return layoutRestored_; }
    // Writes "Layout" and the columns' orders and widths (then SaveSettings).
    void SaveLayout();
    // Hover hints are off for a second (after a modal dialog or a skin change).
    void SuppressHints();
    void HideHints();
    // What a modal dialog opened from the window does with the hints (see TModalScope).
    TModalScope::THints ModalHints();
    // An information dialog with "OK", hints hidden around it.
    void Information(const QString& text);
    // Says that a window is not part of this build (a hook left empty).
    void ShowStandIn();
    // Colours of the lists and HTML views from the skin.
    void ApplySkinColours();

signals:
    void notificationAnswered(int32_t id, int code);

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void CreateBar();
    void CreatePages();
    QWidget* MakeSettingsSection(QWidget* parent);
    QWidget* MakeHelpSection(QWidget* parent);
    QWidget* PreferencePage(int page);
    void RunPendingReminderEdit();
    void RunPendingCongratulation();
    void RestartDialogTimer();
    void HandOverRung();
    void RestartScanTimer();
    void ScheduleMidnight();
    bool HelpBeforeShow(const QString& page);
    void HelpNotFound(const QString& page);

    TMainWindowHooks hooks_;
    TSingleInstance* instance_ = nullptr;
    std::unique_ptr<TSnoozeMenu> snooze_;
    std::unique_ptr<TProject> project_;
    std::unique_ptr<TdlgNotifications> notifications_;
    std::unique_ptr<TNotificationStack> noticeStack_;
    std::unique_ptr<TDesktopNotices> desktopNotices_;
    std::unique_ptr<THTMLHelp> help_;
    TTrayIcon* tray_ = nullptr;
    TTextBoxMenu* textBoxMenu_ = nullptr;

    TFrameBar* bar_ = nullptr;
    QStackedWidget* pages_ = nullptr;
    TRecordListModel* peopleModel_ = nullptr;
    TRecordListModel* remindersModel_ = nullptr;
    TRecordListModel* holidaysModel_ = nullptr;
    TListView* people_ = nullptr;
    TListView* reminders_ = nullptr;
    TListView* holidays_ = nullptr;
    THTMLView* helpView_ = nullptr;
    QTreeWidget* helpTree_ = nullptr;
    std::array<QWidget*, PrefCount> prefPages_{};
    std::array<QWidget*, PrefCount> prefHolders_{};
    int lastPrefPage_ = PrefGeneral;

    TPeopleList* peopleList_ = nullptr;
    TRemindersList* remindersList_ = nullptr;
    THolidaysList* holidaysList_ = nullptr;
    TListLayout* listLayout_ = nullptr;
    TStatusIndicators* indicators_ = nullptr;
    TAutoGreetings* autoGreetings_ = nullptr;
    TScheduleList* scheduleList_ = nullptr;
    bool quitConfirmed_ = false;

    QTimer* scanTimer_ = nullptr;
    QTimer* dialogTimer_ = nullptr;
    // A second start rings the single-instance doorbell; the dialog timer then takes its string.
    QSocketNotifier* handOverNotifier_ = nullptr;
    bool handOverWaiting_ = false;
    bool inDialogTick_ = false;
    QTimer* midnightTimer_ = nullptr;

    bool firstActivation_ = true;
    bool layoutRestored_ = false;
    bool reallyClosing_ = false;
    bool restartPending_ = false;
    bool shutDown_ = false;
    // The window's first paint has been (start-up work that waited for it may run).
    bool startPainted_ = false;
    uint32_t updateDue_ = 0;
    std::optional<int32_t> pendingReminderEdit_;
    std::optional<int32_t> pendingCongratulation_;
};

} // namespace orlinda
