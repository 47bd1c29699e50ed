#pragma once
// The reminder list's actions and flows: add, edit and delete a reminder (notifications
// held back while the editor is open), the context menu, and the "Напоминания" section
// with its filter box.
#include <QObject>

class QAction;
class QComboBox;
class QMenu;
class QPoint;
class QWidget;

namespace orlinda {

class TfrmMain;
class TListView;
class TReminder;

class TRemindersList : public QObject {
    Q_OBJECT
public:
    TRemindersList(TfrmMain& window, TListView* view);

    TListView* View() const { return view_; }
    QAction* AddAction() const { return add_; }
    QAction* EditAction() const { return edit_; }
    QAction* DeleteAction() const { return delete_; }
    // The section's filter box (null until the section is made).
    QComboBox* FilterBox() const { return filter_; }

    QWidget* MakeSection(QWidget* parent);
    void UpdateActions();

    void Add();
    // null: the selected reminder.
    void Edit(TReminder* reminder = nullptr);
    void Delete();

private:
    void ShowMenu(const QPoint& globalPos);

    TfrmMain& window_;
    TListView* view_;
    QAction* add_;
    QAction* edit_;
    QAction* delete_;
    QMenu* menu_;
    QComboBox* filter_ = nullptr;
};

} // namespace orlinda
