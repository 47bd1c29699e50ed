#pragma once
// The choices of "Экспорт в календарь...": what goes into the calendar file (birthdays and
// wedding anniversaries, the holidays) and the holidays' year.
#include <QDialog>

class QCheckBox;
class QPushButton;
class QSpinBox;

namespace orlinda {

struct TCalendarExportOptions;

class TdlgCalendarExport : public QDialog {
    Q_OBJECT
public:
    TdlgCalendarExport(const TCalendarExportOptions& options, QWidget* parent = nullptr);

    // The choices as the dialog shows them.
    void Read(TCalendarExportOptions& options) const;

    QCheckBox* People() const { return people_; }
    QCheckBox* Holidays() const { return holidays_; }
    QSpinBox* Year() const { return year_; }
    QPushButton* OkButton() const { return ok_; }

private:
    void UpdateState();

    QCheckBox* people_ = nullptr;
    QCheckBox* holidays_ = nullptr;
    QSpinBox* year_ = nullptr;
    QPushButton* ok_ = nullptr;
};

} // namespace orlinda
