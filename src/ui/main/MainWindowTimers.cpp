// The main window's timers: the project's scan, the dialog timer that runs what waits for
// the window (a second start's hand-over, a restart for an update, an editor or the greeting
// chooser asked for from a notification, the delayed update check), the animation and the
// midnight refresh.
#include "ui/main/MainWindow.h"

#include "core/Clock.h"
#include "model/Project.h"
#include "model/Settings.h"
#include "model/SettingsKeys.h"
#include "ui/dialogs/AlphaDialog.h"
#include "ui/main/AutoGreetings.h"
#include "ui/main/StatusIndicators.h"
#include "ui/main/UpdateFlow.h"
#include "ui/shell/SingleInstance.h"
#include "ui/support/IdleMemoryRelease.h"

#include <QTimer>

#include <algorithm>
#include <cmath>

namespace orlinda {

namespace {

namespace text {
const QString Information = QStringLiteral("Информация");
const QString RestartNeeded = QStringLiteral("Необходимо перезапустить Орлинду для установки этого обновления");
const QString Restart = QStringLiteral("Перезапустить");
} // namespace text

constexpr int kDialogTimerMs = 50;
// A single-instance block without a doorbell has to be looked at from time to time; a
// second start waits about a second for its string to be taken.
constexpr int kDialogPollMs = 250;

} // namespace

void TfrmMain::RestartScanTimer()
{
    if (shutDown_ || !project_->TimerEnabled())
        return;
    scanTimer_->start(project_->TimerInterval());
}

void TfrmMain::ScanTimerTick()
{
    // What the start built and dropped, and what this scan's notification does (the
    // names of thousands greeted on one day), goes back to the system, not kept for later.
    ReleaseFreeMemoryWhenIdle();
    try {
        project_->ScanTick();
    } catch (...) {
    }
    // The automatic greetings due now go (also right after a resume from suspend).
    try {
        if (autoGreetings_)
            autoGreetings_->Tick();
    } catch (...) {
    }
    RestartScanTimer();
}

int TfrmMain::DialogTimerInterval() const
{
    if (restartPending_ || pendingReminderEdit_ || pendingCongratulation_ || handOverWaiting_)
        return kDialogTimerMs;
    if (instance_ && instance_->NeedsPolling())
        return kDialogPollMs;
    if (updateDue_ != 0)
        return std::max(kDialogTimerMs, static_cast<int>(static_cast<int32_t>(updateDue_ - TickCount())));
    return -1; // nothing waits: an idle program does not wake for it
}

bool TfrmMain::DialogTimerActive() const
{
    return dialogTimer_ && dialogTimer_->isActive();
}

void TfrmMain::RestartDialogTimer()
{
    // While the handler runs the timer stays off; the handler arms it when it ends.
    if (reallyClosing_ || shutDown_ || !dialogTimer_ || inDialogTick_)
        return;
    const int interval = DialogTimerInterval();
    if (interval < 0)
        dialogTimer_->stop();
    else
        dialogTimer_->start(interval);
}

void TfrmMain::HandOverRung()
{
    if (instance_)
        instance_->TakeRings();
    handOverWaiting_ = true;
    RestartDialogTimer();
}

void TfrmMain::DialogTimerTick()
{
    // The timer is off while the handler runs, so a dialog opened here does not let it
    // fire again underneath.
    dialogTimer_->stop();
    inDialogTick_ = true;
    struct TTickEnd { // also when a step ends the program or throws
        bool& flag;
        ~TTickEnd() { flag = false; }
    } tickEnd{inDialogTick_};
    // 1. A second start asks for the window.
    handOverWaiting_ = false;
    if (instance_) {
        if (std::optional<std::string> message = instance_->TakeMessage()) {
            if (*message == kShowMainForm)
                ShowFromTray();
        }
    }
    // 2. An update waits for a restart.
    if (restartPending_) {
        const bool notify = Settings().GetValue(SettingsKey::OnUpdateAction) == "Notify";
        if (!notify) {
            if (!isVisible()) {
                if (hooks_.restartForUpdate)
                    hooks_.restartForUpdate();
                ShowFromTray();
                reallyClosing_ = true;
                close();
                return;
            }
        } else {
            ShowFromTray();
            AskButtons(text::Information, text::RestartNeeded, DialogInformation, text::Restart);
            if (hooks_.restartForUpdate)
                hooks_.restartForUpdate();
            reallyClosing_ = true;
            close();
            return;
        }
    }
    // 3. The reminder editor asked for from a notification.
    if (pendingReminderEdit_)
        RunPendingReminderEdit();
    // 4. The greeting chooser asked for from a notification.
    if (pendingCongratulation_)
        RunPendingCongratulation();
    // 5. The update check, ten minutes after the start.
    if (updateDue_ != 0 && static_cast<int32_t>(TickCount() - updateDue_) >= 0) {
        updateDue_ = 0;
        CheckForUpdates();
    }
    inDialogTick_ = false;
    RestartDialogTimer();
}

void TfrmMain::RunPendingReminderEdit()
{
    const int32_t id = *pendingReminderEdit_;
    try {
        HideHints();
        ShowFromTray();
        if (TReminder* reminder = project_->Reminders().FindByID(id))
            EditReminder(reminder);
    } catch (...) {
    }
    pendingReminderEdit_.reset();
}

void TfrmMain::RunPendingCongratulation()
{
    const int32_t id = *pendingCongratulation_;
    pendingCongratulation_.reset();
    try {
        HideHints();
        ShowFromTray();
        if (THoliminder* binding = project_->Bindings().FindByID(id))
            Congratulate(binding);
    } catch (...) {
    }
}

void TfrmMain::CheckForUpdates()
{
    RunUpdateCheck(hooks_);
}

void TfrmMain::AnimationTimerTick()
{
    indicators_->AnimationTimerTick();
}

bool TfrmMain::AnimationTimerActive() const
{
    return indicators_->AnimationTimerActive();
}

void TfrmMain::ScheduleMidnight()
{
    // A second after the next midnight.
    const TDateTime now = Now();
    const double ms = (std::floor(now) + 1 - now) * 86400000.0 + 1000;
    midnightTimer_->start(static_cast<int>(std::clamp(ms, 1000.0, 86401000.0)));
}

} // namespace orlinda
