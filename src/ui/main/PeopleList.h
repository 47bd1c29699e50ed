#pragma once
// The people list's actions and flows: add, edit and delete a person (with the spouse
// links kept two-sided), the context menu with its clipboard and page entries, and the
// "Люди" section of the frame bar.
#include <QObject>

class QAction;
class QMenu;
class QPoint;
class QWidget;

namespace orlinda {

class TfrmMain;
class TCalendarExport;
class TContactsImport;
class TIdentity;
class TListView;

class TPeopleList : public QObject {
    Q_OBJECT
public:
    TPeopleList(TfrmMain& window, TListView* view);

    TListView* View() const { return view_; }
    QAction* AddAction() const { return add_; }
    QAction* EditAction() const { return edit_; }
    QAction* DeleteAction() const { return delete_; }
    QAction* CopyEmailAction() const { return copyEmail_; }
    QAction* OpenVkontakteAction() const { return openVkontakte_; }
    // "Импорт из vCard..." and "Экспорт в календарь...".
    TContactsImport* ContactsImport() const { return contactsImport_; }
    TCalendarExport* CalendarExport() const { return calendarExport_; }

    QWidget* MakeSection(QWidget* parent);
    void UpdateActions();

    void Add();
    // null: the selected person.
    void Edit(TIdentity* person = nullptr);
    void Delete();

private:
    void ShowMenu(const QPoint& globalPos);

    TfrmMain& window_;
    TListView* view_;
    QAction* add_;
    QAction* edit_;
    QAction* delete_;
    QAction* copyEmail_;
    QAction* openVkontakte_;
    QMenu* menu_;
    TContactsImport* contactsImport_;
    TCalendarExport* calendarExport_;
};

} // namespace orlinda
