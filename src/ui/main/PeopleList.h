#pragma once
// The people list's actions and flows: add, edit and delete a person (with the spouse
// links kept two-sided), the context menu with its clipboard and page entries, and the
// "Люди" section of the frame bar.
#include "ui/main/ListController.h"

class QAction;

namespace orlinda {

class TCalendarExport;
class TContactsImport;
class TIdentity;

class TPeopleList : public TListController {
    Q_OBJECT
public:
    TPeopleList(TfrmMain& window, TListView* view);

    QAction* CopyEmailAction() const { return copyEmail_; }
    QAction* OpenVkontakteAction() const { return openVkontakte_; }
    // "Импорт из vCard..." and "Экспорт в календарь...".
    TContactsImport* ContactsImport() const { return contactsImport_; }
    TCalendarExport* CalendarExport() const { return calendarExport_; }

    void UpdateActions() override;

    void Add();
    // null: the selected person.
    void Edit(TIdentity* person = nullptr);
    void Delete();

private:
    QAction* copyEmail_;
    QAction* openVkontakte_;
    TContactsImport* contactsImport_;
    TCalendarExport* calendarExport_;
};

} // namespace orlinda
