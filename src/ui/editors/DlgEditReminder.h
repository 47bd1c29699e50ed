#pragma once
// The reminder editor: the text, on/off, the kind with its date, time and weekdays, the
// "Приблизительно" menu of quick times, and on its second page the reminder's sound.
// It works on a copy of the record: Load fills the controls, Store writes them back.
#include "ui/support/DiscardGuard.h"

#include <QDialog>

#include <array>
#include <string>

class QCheckBox;
class QComboBox;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTimeEdit;

namespace orlinda {

class TProject;
class TReminder;
class TDateField;
class TSoundSettingsBox;

class TdlgEditReminder : public QDialog {
    Q_OBJECT
public:
    explicit TdlgEditReminder(QWidget* parent = nullptr);
    ~TdlgEditReminder() override;

    // Runs the editor on the record: 1 when the user pressed OK (the record then holds the
    // result), 0 when cancelled, -1 when the dialog could not be made. While it is open the
    // project (when given) knows that a dialog is open.
    static int Execute(QWidget* parent, TProject* project, TReminder& reminder, bool adding);

    // Fills the controls; adding starts from an empty text, now and the default sound.
    void Load(const TReminder& reminder, bool adding);
    void Store(TReminder& reminder) const;

    // Shows the date, time and weekday controls the kind uses.
    void ApplyKind(int kind);
    // The "Приблизительно" menu.
    QMenu* QuickTimeMenu() const { return quickMenu_; }
    TSoundSettingsBox* SoundBox() const { return soundBox_; }

    void accept() override;
    // Esc or closing the window: a changed record is not thrown away without asking.
    void reject() override;
    // The controls say something else than the record loaded.
    bool Changed() const { return discard_.Changed(); }

protected:
    bool event(QEvent* event) override;

private:
    void SwitchOn();
    void SoundEdited();
    void SetMoment(double moment);
    void BuildQuickTimeMenu();

    QLabel* icon_ = nullptr;
    QTabWidget* tabs_ = nullptr;
    QPlainTextEdit* text_ = nullptr;
    QCheckBox* enabled_ = nullptr;
    QComboBox* kind_ = nullptr;
    TDateField* date_ = nullptr;
    QTimeEdit* time_ = nullptr;
    QPushButton* approx_ = nullptr;
    QMenu* quickMenu_ = nullptr;
    std::array<QCheckBox*, 7> days_{};
    TSoundSettingsBox* soundBox_ = nullptr;
    QPushButton* ok_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QLabel* dateReason_ = nullptr;
    bool loading_ = false;
    // What the editor shows, for the discard guard.
    std::string ShownState() const;
    TDiscardGuard discard_{[this] { return ShownState(); }};
    int rowHeight_ = 26;
    int timeWidth_ = 90;
};

} // namespace orlinda
