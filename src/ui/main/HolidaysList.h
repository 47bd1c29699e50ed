#pragma once
// The holiday list's actions and flows: the congratulate flow (the greeting chooser and
// what its result leads to), the holiday recipients dialog, the context menu, and the
// "Ближайшие праздники" section with its filter box.
#include "ui/main/ListController.h"

#include <string>

class QAction;
class QMenu;

namespace orlinda {

class THoliminder;

class THolidaysList : public TListController {
    Q_OBJECT
public:
    THolidaysList(TfrmMain& window, TListView* view);

    QAction* CongratulateAction() const { return congratulate_; }
    QAction* RecipientsAction() const { return recipients_; }
    // "Поздравлять автоматически": the holiday's greeting goes by itself to its people.
    QAction* AutoAction() const { return auto_; }

    void UpdateActions() override;

    // "Кого поздравлять..." for the selected binding (ordinary holidays only).
    void ChooseRecipients();
    // The congratulate flow for a binding (null: the selected one).
    void Congratulate(THoliminder* binding = nullptr);

    // The holiday number of a binding key, or 0 when the binding has no recipients to
    // choose (birthdays 1, anniversaries 2, keys that are not numbers).
    static int RecipientsHoliday(const std::string& bindingKey);

private:
    // The holiday's notice days from the menu's ticks, into the settings.
    void StoreNotifyDays();
    // The greetings of the holiday that failed go again.
    void RetryFailed();
    // Switches the automatic greeting of the selected holiday on or off for its people.
    void SwitchAuto(bool on);

    QAction* congratulate_;
    QAction* congratulateMenu_;
    QAction* recipients_;
    QMenu* notifyMenu_ = nullptr;
    QAction* retry_ = nullptr;
    QAction* auto_ = nullptr;
    bool fillingNotifyMenu_ = false;
    bool fillingAuto_ = false;
};

} // namespace orlinda
