#include "ui/main/UpdateFlow.h"

#include "core/Clock.h"
#include "core/OptionsList.h"
#include "core/Scramble.h"
#include "core/TimeZone.h"
#include "model/Settings.h"
#include "model/SettingsKeys.h"
#include "net/UpdateIndex.h"
#include "ui/main/MainWindow.h"

#include <QString>

#include <string>

namespace orlinda {

void RunUpdateCheck(TMainWindowHooks& hooks)
{
    TOptionsList& settings = Settings();
    // Without an update server (none is built in) there is nothing to ask.
    if (!settings.GetBool(SettingsKey::CheckForUpdates) || UpdateBaseAddress(&settings).empty())
        return;
    int64_t last = 0;
    try {
        const std::string plain = Unscramble(settings.GetValue(SettingsKey::LastUpdateCheck), kPasswordKey);
        bool ok = false;
        const qlonglong v = QString::fromStdString(plain).trimmed().toLongLong(&ok);
        last = ok ? v : 0;
    } catch (...) {
        last = 0;
    }
    // At most about once a day. The moment is kept in UTC seconds and compared as such:
    // read back as local time it would move the check by the UTC offset.
    try {
        if (last != 0 && DateTimeToUnixUtc(Now()) <= last + 86400)
            return;
    } catch (...) {
        // Without the time zone: no check now; the next start tries again.
        return;
    }
    if (hooks.checkForUpdates)
        hooks.checkForUpdates();
    try {
        settings.SetValue(SettingsKey::LastUpdateCheck,
                          Scramble(std::to_string(DateTimeToUnixUtc(Now())), kPasswordKey));
        SaveSettings();
    } catch (...) {
        // Without the time zone the moment is not stored: the next start checks again.
    }
}

bool DecideFoundUpdate(TfrmMain& window, const std::function<void(bool checked)>& setOptionalChecked)
{
    TOptionsList& settings = Settings();
    if (settings.GetValue(SettingsKey::OnUpdateAction) != "Notify") {
        if (setOptionalChecked)
            setOptionalChecked(settings.GetBool(SettingsKey::UpdateOptional));
        return true;
    }
    window.ShowFromTray();
    TMainWindowHooks& hooks = window.Hooks();
    if (!hooks.updateDialog)
        return false;
    int result = 0;
    {
        TModalScope scope(window.ModalHints());
        result = hooks.updateDialog(&window);
    }
    return result == 1;
}

} // namespace orlinda
