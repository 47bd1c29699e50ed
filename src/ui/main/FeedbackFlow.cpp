#include "ui/main/FeedbackFlow.h"

#include "core/OptionsList.h"
#include "model/Settings.h"
#include "model/SettingsKeys.h"
#include "net/ServiceHost.h"
#include "ui/dialogs/AlphaDialog.h"
#include "ui/main/MainWindow.h"
#include "ui/support/ModalScope.h"
#include "ui/support/Text.h"

namespace orlinda {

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
        bool sent = false;
        {
            TModalScope scope(window.ModalHints());
            sent = hooks.feedbackDialog(&window, request);
        }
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
        if (hooks.sendFeedback)
            hooks.sendFeedback(request);
        SaveSettings();
    } catch (...) {
    }
}

} // namespace orlinda
