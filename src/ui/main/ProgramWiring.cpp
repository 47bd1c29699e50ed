/*
 * Builds what the desktop program plugs into the main window and its project. ProgramWorkers
 * stacks the greeting workers, then the submission workers, then the updater proxy setter.
 * ProgramHooks fills the hooks that do not capture the window: the reminder editor, the choosers,
 * feedback, the update dialog and the restart. ConnectProgramEvents then adds the updater and
 * feedback callbacks and the hooks that hold the window or its project. ConfirmUpdate puts the
 * index into a file-level pointer for the length of DecideUpdate, so that the updateDialog hook
 * can read it.
 */
#include "ui/main/ProgramWiring.h"

#include "ui/main/FeedbackFlow.h"

#include "core/MultiOptions.h"
#include "core/OptionsList.h"
#include "core/Version.h"
#include "greetings/FeedbackThread.h"
#include "greetings/GreetingThread.h"
#include "greetings/GreetingWorkers.h"
#include "model/Paths.h"
#include "model/Project.h"
#include "model/Settings.h"
#include "model/SettingsKeys.h"
#include "net/AutoUpdater.h"
#include "net/ResultText.h"
#include "net/UpdateIndex.h"
#include "net/UpdateStartUp.h"
#include "submission/worker/WorkerThread.h"
#include "ui/main/MainWindow.h"
#include "ui/dialogs/DlgAutoUpdate.h"
#include "ui/dialogs/DlgCheckIdentities.h"
#include "ui/dialogs/DlgChooseGreets.h"
#include "ui/dialogs/DlgFeedback.h"
#include "ui/editors/DlgEditIdentity.h"
#include "ui/editors/DlgEditReminder.h"
#include "ui/prefs/PreferencePages.h"

#include <QPointer>

namespace orlinda {

namespace {
// The index the updater asks about while its confirmation runs (the update dialog's).
TMultiOptions* confirmingIndex = nullptr;
} // namespace

TProjectWorkers ProgramWorkers()
{
    TProjectWorkers workers = GreetingWorkers();
    // The set built from the greeting layer is moved into SubmissionWorkers, and what it returns
    // becomes the set that gets the proxy setter.
    workers = SubmissionWorkers(std::move(workers));
    workers.updaterProxy = [](const TProxySettings& proxy) { SetProgramUpdaterProxy(proxy); };
    return workers;
}

TMainWindowHooks ProgramHooks()
{
    TMainWindowHooks hooks;
    // The reminder editor (the main window marks the dialog open around it).
    hooks.editReminder = [](QWidget* parent, TReminder& reminder, bool adding) {
        // Only a dialog result of 1 counts as accepted. Any other value gives false.
        return TdlgEditReminder::Execute(parent, nullptr, reminder, adding) == 1;
    };
    hooks.reloadSkinList = &ReloadSkinLists;
    hooks.checkForUpdates = [] {
        if (TAutoUpdater* updater = ProgramUpdater())
            updater->Check();
    };
    hooks.abortUpdater = [] {
        if (TAutoUpdater* updater = ProgramUpdater())
            updater->Abort();
    };
    // --- the greeting chooser, the feedback and the update dialogs ---
    auto chooser = [](bool belated) {
        return [belated](QWidget* parent, THoliminder& binding) {
            auto* window = qobject_cast<TfrmMain*>(parent);
            // The hook needs the parent to be the main window, because the context is filled from
            // its project and greeting thread.
            if (!window)
                return ChooserResult::Failed;
            TdlgChooseGreets::TContext context;
            context.project = &window->Project();
            context.greeter = GreetingThreadOf(window->Project());
            context.belated = belated;
            // The feedback callback holds a QPointer. If the window is gone by the time it runs,
            // it does nothing.
            QPointer<TfrmMain> w(window);
            context.openFeedback = [w] {
                if (w)
                    w->OpenFeedback();
            };
            return TdlgChooseGreets::ChooseGreetings(parent, context, binding);
        };
    };
    hooks.chooseGreetings = chooser(false);
    hooks.chooseBelatedGreetings = chooser(true);
    hooks.feedbackDialog = &TdlgFeedback::Execute;
    hooks.updateDialog = [](QWidget* parent) {
        // Outside a ConfirmUpdate call there is no index to show, and the hook returns -1 without
        // a dialog.
        if (!confirmingIndex)
            return -1;
        // The current build number is passed as text, together with the UpdateOptional setting and
        // the language name.
        return TdlgAutoUpdate::ShowUpdateDialog(parent, *confirmingIndex, std::to_string(ORLINDA_BUILD_NUMBER),
                                                Settings().GetBool(SettingsKey::UpdateOptional), "Russian");
    };
    // ---
    hooks.restartForUpdate = [] {
        const TAppPaths& paths = AppPaths();
        // Starts the executable from the program paths again, with "/autoupdate" and the program
        // folder as arguments.
        TAutoUpdater::RestartProgram(paths.ExecutablePath, "/autoupdate", paths.ProgramFolder);
    };
    return hooks;
}

void ConnectProgramEvents(TfrmMain& window)
{
    // Every callback below captures w as a raw pointer. They are only valid while the window
    // exists, which is why DisconnectProgramEvents detaches the updater's callbacks.
    TfrmMain* w = &window;
    if (TAutoUpdater* updater = ProgramUpdater()) {
        // OnStart tells the window whether the updater runs in install mode. OnDone tells it
        // whether the restart-needed phase was reached, and how many items were installed.
        updater->OnStart = [w, updater] { w->UpdaterStarted(updater->Mode() == TAutoUpdater::ModeInstall); };
        updater->OnConfirm = [w](TMultiOptions& index) { return ConfirmUpdate(*w, index); };
        updater->OnDone = [w, updater] {
            w->UpdaterFinished(updater->PhaseReached() == TAutoUpdater::PhaseRestartNeeded, updater->InstalledCount());
        };
        updater->OnError = [w, updater] { w->UpdaterError(updater->ResultMessage()); };
    }
    // The preference pages, which hand proxy changes to the project's workers.
    window.Hooks().preferencePage = [w](int page, QWidget* parent) -> QWidget* {
        TPrefContext context;
        context.applyProxy = [w] { w->Project().ApplyProxySettings(); };
        return MakePreferencePage(page, parent, context);
    };
    // The feedback callbacks and the send and cancel hooks are set only when the project has a
    // feedback thread. Otherwise this function leaves them unset.
    if (TFeedbackThread* feedback = FeedbackThreadOf(window.Project())) {
        feedback->SetOnSendStarted([w](TFeedbackThread&) { w->FeedbackStarted(); });
        feedback->SetOnAllSent([w](TFeedbackThread&) {
            FeedbackDelivered();
            w->FeedbackSent();
        });
        feedback->SetOnSendFailed([w](TFeedbackThread&, int kind, int number, const std::string&) {
            FeedbackNotDelivered();
            // Only a General result with number 2 is passed to the window as true. Every other
            // failure passes false.
            w->FeedbackFailed(kind == ResultKind::General && number == 2);
        });
        TMainWindowHooks& hooks = window.Hooks();
        hooks.sendFeedback = [feedback](const TFeedbackRequest& request) {
            // A message that failed was shown again in the dialog from its kept copy: what
            // the user sends now stands for it.
            feedback->DropFailed();
            // The request's QStrings reach the thread as UTF-16 strings, and the debug flag goes
            // through unchanged.
            feedback->SendFeedback(request.message.toStdU16String(), request.senderName.toStdU16String(),
                                   request.attachDebug,
                                   request.senderEmail.toStdU16String());
        };
        hooks.cancelFeedback = [feedback] { feedback->CancelFeedback(); };
    }
    TProject* project = &window.Project();
    // This captures the project rather than the window, and stops the project's mail worker.
    window.Hooks().abortMail = [project] { project->Mail().Abort(); };
    // The person editor and the holiday recipients dialog, on the project's lists.
    window.Hooks().editIdentity = [w](QWidget* parent, TIdentity& person, bool adding) {
        // Only a result of 1 counts as saved. The editor gets the project's identities, holidays
        // and name days.
        return TdlgEditIdentity::Execute(parent, w->Project().Identities(), w->Project().Holidays(), person, adding,
                                         &w->Project().NameDays(), w->Project().NameDaysForAll()) == 1;
    };
    window.Hooks().chooseRecipients = [w](QWidget* parent, int32_t holidayID) {
        TdlgCheckIdentities::Execute(parent, w->Project(), holidayID);
    };
}

void DisconnectProgramEvents()
{
    if (TAutoUpdater* updater = ProgramUpdater())
        updater->DetachEvents();
}

bool ConfirmUpdate(TfrmMain& window, TMultiOptions& index)
{
    // The index is published before DecideUpdate runs. The Reset guard clears it on every exit,
    // including an exception, so updateDialog finds no index once this call has ended.
    confirmingIndex = &index;
    struct Reset {
        ~Reset() { confirmingIndex = nullptr; }
    } reset;
    // The callback sets or clears Checked on each section that both IsUpdateSection and
    // SectionOptional accept. Null sections are skipped.
    return window.DecideUpdate([&index](bool checked) {
        for (int i = 0; i < index.Count(); ++i) {
            TOptionsList* section = index.Get(i);
            if (section && IsUpdateSection(*section) && SectionOptional(*section))
                section->SetBool("Checked", checked);
        }
    });
}

bool StagedUpdateSucceeded()
{
    TAutoUpdater* updater = ProgramUpdater();
    // Gives false when there is no updater at all.
    return updater && updater->ResultKind() == ResultKind::Success;
}

} // namespace orlinda
