#include "ui/main/TrayOccasions.h"

#include "core/Clock.h"
#include "model/Holiminder.h"
#include "model/Identity.h"
#include "model/NextOccasions.h"
#include "model/Project.h"
#include "ui/main/MainWindow.h"
#include "ui/shell/TrayIcon.h"

namespace orlinda {

void RefreshTrayOccasions(TTrayIcon& tray, TProject& project)
{
    tray.SetOccasions(NextOccasions(project.Bindings(), project.Identities(), Now(), kTrayOccasions));
}

void WireTrayOccasions(TfrmMain& window, TTrayIcon& tray, TProject& project)
{
    QObject::connect(&tray, &TTrayIcon::menuAboutToShow, &window, [&tray, &project] { RefreshTrayOccasions(tray, project); });
    QObject::connect(&tray, &TTrayIcon::occasionChosen, &window, [&window, &project](int bindingID, int personID, bool today) {
        if (window.ShuttingDown())
            return;
        THoliminder* binding = project.Bindings().FindByID(bindingID);
        if (!binding)
            return;  // gone since the menu was filled
        if (today) {
            window.Congratulate(binding);
        } else if (TIdentity* person = personID >= 0 ? project.Identities().FindByID(personID) : nullptr) {
            window.ShowFromTray();
            window.EditPerson(person);
        } else {
            window.BalloonClicked(BalloonHolidays);
        }
    });
}

} // namespace orlinda
