#pragma once
// The reminder list's actions and flows: add, edit and delete a reminder (notifications
// held back while the editor is open), the context menu, and the "Напоминания" section
// with its filter box.
#include "ui/main/ListController.h"

class QAction;

namespace orlinda {

class TReminder;

class TRemindersList : public TListController {
    Q_OBJECT
public:
    TRemindersList(TfrmMain& window, TListView* view);

    void UpdateActions() override;

    void Add();
    // null: the selected reminder.
    void Edit(TReminder* reminder = nullptr);
    void Delete();
};

} // namespace orlinda
