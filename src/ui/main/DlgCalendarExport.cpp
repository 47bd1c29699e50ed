#include "ui/main/DlgCalendarExport.h"

#include "model/CalendarExport.h"
#include "ui/support/DialogButtons.h"
#include "ui/support/TabChain.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace orlinda {

namespace text {
namespace {
const QString Caption = QStringLiteral("Экспорт в календарь");
const QString Intro = QStringLiteral(
    "Программа сохранит события в файл календаря (iCalendar, .ics), который понимают Google Календарь, "
    "Яндекс Календарь, Thunderbird, Outlook и календари телефонов. При повторном импорте файла события "
    "обновятся, а не повторятся.");
const QString People = QStringLiteral("Дни рождения и годовщины свадеб");
const QString Holidays = QStringLiteral("Праздники");
const QString Year = QStringLiteral("Период:");
const QString NextMonths = QStringLiteral("ближайшие 12 месяцев");
const QString Ok = QStringLiteral("Сохранить...");
const QString Cancel = QStringLiteral("Отмена");
} // namespace
} // namespace text

TdlgCalendarExport::TdlgCalendarExport(const TCalendarExportOptions& options, QWidget* parent) : QDialog(parent)
{
    setWindowTitle(text::Caption);
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    auto* intro = new QLabel(text::Intro, this);
    intro->setWordWrap(true);
    intro->setMinimumWidth(380);
    layout->addWidget(intro);

    people_ = new QCheckBox(text::People, this);
    people_->setChecked(options.people);
    people_->setAccessibleName(text::People);
    layout->addWidget(people_);
    holidays_ = new QCheckBox(text::Holidays, this);
    holidays_->setChecked(options.holidays);
    holidays_->setAccessibleName(text::Holidays);
    layout->addWidget(holidays_);

    auto* form = new QFormLayout;
    year_ = new QSpinBox(this);
    // Below the first year stands "ближайшие 12 месяцев": the twelve months from today.
    year_->setRange(1899, kLastCalendarYear);
    year_->setSpecialValueText(text::NextMonths);
    year_->setPrefix(QString());
    year_->setValue(options.year == 0 ? 1899 : options.year);
    year_->setAccessibleName(text::Year);
    auto* yearLabel = new QLabel(text::Year, this);
    yearLabel->setBuddy(year_);
    form->addRow(yearLabel, year_);
    layout->addLayout(form);

    const TDialogButtonRow buttons =
        MakeDialogButtonRow(this, text::Ok, QStringLiteral("btnOK"), text::Cancel, [this] { accept(); });
    ok_ = buttons.accept;
    layout->addLayout(buttons.layout);

    connect(people_, &QCheckBox::toggled, this, &TdlgCalendarExport::UpdateState);
    connect(holidays_, &QCheckBox::toggled, this, &TdlgCalendarExport::UpdateState);
    UpdateState();
    SetTabChain({people_, holidays_, year_, ok_, buttons.cancel});
    people_->setFocus();
}

void TdlgCalendarExport::UpdateState()
{
    ok_->setEnabled(people_->isChecked() || holidays_->isChecked());
    year_->setEnabled(holidays_->isChecked() || people_->isChecked());
}

void TdlgCalendarExport::Read(TCalendarExportOptions& options) const
{
    options.people = people_->isChecked();
    options.holidays = holidays_->isChecked();
    options.year = year_->value() == year_->minimum() ? 0 : year_->value();
}

} // namespace orlinda
