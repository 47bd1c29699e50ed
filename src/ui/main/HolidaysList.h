#pragma once
// The holiday list's actions and flows: the congratulate flow (the greeting chooser and
// what its result leads to), the holiday recipients dialog, the context menu, and the
// "Ближайшие праздники" section with its filter box.
#include <QObject>

class QAction;
class QComboBox;
class QMenu;
class QPoint;
class QWidget;

namespace orlinda {

class TfrmMain;
class THoliminder;
class TListView;

class THolidaysList : public QObject {
    Q_OBJECT
public:
    THolidaysList(TfrmMain& window, TListView* view);

    TListView* View() const { return view_; }
    QAction* CongratulateAction() const { return congratulate_; }
    QAction* RecipientsAction() const { return recipients_; }
    QComboBox* FilterBox() const { return filter_; }

    QWidget* MakeSection(QWidget* parent);
    void UpdateActions();

    // "Кого поздравлять..." for the selected binding (ordinary holidays only).
    void ChooseRecipients();
    // The congratulate flow for a binding (null: the selected one).
    void Congratulate(THoliminder* binding = nullptr);

    // The holiday number of a binding key, or 0 when the binding has no recipients to
    // choose (birthdays 1, anniversaries 2, keys that are not numbers).
    static int RecipientsHoliday(const std::string& bindingKey);

private:
    void ShowMenu(const QPoint& globalPos);
    // The holiday's notice days from the menu's ticks, into the settings.
    void StoreNotifyDays();
    // The greetings of the holiday that failed go again.
    void RetryFailed();

    TfrmMain& window_;
    TListView* view_;
    QAction* congratulate_;
    QAction* congratulateMenu_;
    QAction* recipients_;
    QMenu* menu_;
    QMenu* notifyMenu_ = nullptr;
    QAction* retry_ = nullptr;
    bool fillingNotifyMenu_ = false;
    QComboBox* filter_ = nullptr;
};

} // namespace orlinda
