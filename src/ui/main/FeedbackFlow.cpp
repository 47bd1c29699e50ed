#include "ui/main/FeedbackFlow.h"

#include "core/Log.h"
#include "core/OptionsList.h"
#include "model/FeedbackDraft.h"
#include "model/Paths.h"
#include "model/Settings.h"
#include "model/SettingsKeys.h"
#include "net/ServiceHost.h"
#include "ui/dialogs/AlphaDialog.h"
#include "ui/main/MainWindow.h"
#include "ui/support/ModalScope.h"
#include "ui/support/Text.h"

namespace orlinda {

namespace {

// Texts handed to the sender and not delivered yet (the user-interface thread's).
std::vector<std::u16string>& Handed()
{
    static std::vector<std::u16string> handed;
    return handed;
}

// Keeps the typed message; a failure is logged (the message itself still goes).
void KeepDraft(const QString& message)
{
    try {
        TFeedbackDraft(FeedbackDraftFile()).Keep(message.toStdU16String());
    } catch (const std::exception& e) {
        Log(std::string("Feedback: the typed message is not kept: ") + e.what());
    }
}

} // namespace

std::string FeedbackDraftFile()
{
    return AppPaths().UserFolder.empty() ? std::string() : AppPaths().UserFolder + "feedback.txt";
}

void FeedbackDelivered()
{
    const TFeedbackDraft draft(FeedbackDraftFile());
    for (const std::u16string& text : Handed())
        if (!draft.Sent(text))
            Log("Feedback: the kept copy of a delivered message could not be removed");
    Handed().clear();
}

void FeedbackNotDelivered()
{
    Handed().clear();
}

void RunFeedbackFlow(TfrmMain& window)
{
    try {
        TMainWindowHooks& hooks = window.Hooks();
        if (!hooks.feedbackDialog) {
            window.ShowStandIn();
            return;
        }
        TOptionsList& settings = Settings();
        // No address is built in: without a service of the user's the message would go
        // nowhere, so the user is told before writing it.
        if (ServiceBaseUrl(&settings).empty()) {
            window.ShowFromTray();
            TModalScope scope(window.ModalHints());
            InfoBox(QStringLiteral("Адрес для сообщений разработчикам не задан, поэтому отправить сообщение "
                                   "нельзя. Если у вас есть сервис Орлинды, укажите его адрес в настройках "
                                   "программы, на странице «Проверка обновлений»."),
                    QStringLiteral("OK"));
            return;
        }
        TFeedbackRequest request;
        if (settings.GetBool(SettingsKey::SaveSenderInfo)) {
            request.senderName = FromCp1251(settings.GetValue(SettingsKey::SenderName));
            request.senderEmail = FromCp1251(settings.GetValue(SettingsKey::SenderEmail));
            request.keepSenderInfo = true;
        }
        // The message typed before and not delivered (none while one is on its way: it
        // would go twice).
        const bool showDraft = Handed().empty();
        if (showDraft)
            request.message = QString::fromStdU16String(TFeedbackDraft(FeedbackDraftFile()).Text());
        bool sent = false;
        {
            TModalScope scope(window.ModalHints());
            sent = hooks.feedbackDialog(&window, request);
        }
        // Kept until it has gone, also when the dialog was closed without sending.
        if (sent || showDraft || !request.message.isEmpty())
            KeepDraft(request.message);
        if (!sent)
            return;
        if (request.keepSenderInfo) {
            settings.SetValue(SettingsKey::SenderName, ToCp1251(request.senderName));
            settings.SetValue(SettingsKey::SenderEmail, ToCp1251(request.senderEmail));
            settings.SetBool(SettingsKey::SaveSenderInfo, true);
        } else {
            settings.SetValue(SettingsKey::SenderName, "");
            settings.SetValue(SettingsKey::SenderEmail, "");
            settings.SetBool(SettingsKey::SaveSenderInfo, false);
        }
        if (hooks.sendFeedback) {
            Handed().push_back(request.message.toStdU16String());
            hooks.sendFeedback(request);
        }
        SaveSettings();
    } catch (...) {
    }
}

} // namespace orlinda
