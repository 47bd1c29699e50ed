#include "ui/main/CalendarExport.h"

#include "core/Clock.h"
#include "model/CalendarExport.h"
#include "model/DateRules.h"
#include "model/Project.h"
#include "ui/dialogs/AlphaDialog.h"
#include "ui/lists/ImageIndex.h"
#include "ui/lists/ImageLists.h"
#include "ui/main/DlgCalendarExport.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileDialog>

namespace orlinda {

namespace text {
namespace {
const QString Action = QStringLiteral("Экспорт в календарь...");
const QString Hint = QStringLiteral("Сохранить дни рождения, годовщины и праздники в файл календаря (.ics)");
const QString SaveCaption = QStringLiteral("Экспорт в календарь");
const QString Filter = QStringLiteral("Календарь iCalendar (*.ics);;Все файлы (*)");
const QString DefaultName = QStringLiteral("orlinda.ics");
const QString Done = QStringLiteral("Календарь сохранён в файл %1.\r\nСобытий: %2 (дни рождения: %3, годовщины свадеб: %4, праздники: %5).");
const QString Failed = QStringLiteral("Не удалось сохранить календарь в файл %1.\r\n%2");
const QString Ok = QStringLiteral("OK");
} // namespace
} // namespace text

TCalendarExport::TCalendarExport(TProject& project, QWidget* window)
    : QObject(window), project_(project), window_(window)
{
    action_ = new QAction(TImageLists::Instance().Main.Icon(img::Today), text::Action, this);
    action_->setToolTip(text::Hint);
    connect(action_, &QAction::triggered, this, [this] { Run(); });

    chooseOptions = [](QWidget* parent, TCalendarExportOptions& options) {
        TdlgCalendarExport dialog(options, parent);
        if (dialog.exec() != QDialog::Accepted)
            return false;
        dialog.Read(options);
        return true;
    };
    chooseFile = [](QWidget* parent) {
        QString file = QFileDialog::getSaveFileName(parent, text::SaveCaption,
                                                    QDir::home().filePath(text::DefaultName), text::Filter);
        if (!file.isEmpty() && !file.endsWith(QStringLiteral(".ics"), Qt::CaseInsensitive) && !QFile::exists(file))
            file += QStringLiteral(".ics");
        return file;
    };
    report = [](const QString& message, bool error) {
        if (error)
            ShowError(message, text::Ok);
        else
            InfoBox(message, text::Ok);
    };
}

bool TCalendarExport::Run()
{
    TCalendarExportOptions options;
    options.year = 0;  // the twelve months from today
    if (!chooseOptions || !chooseOptions(window_, options) || (!options.people && !options.holidays))
        return false;
    const QString file = chooseFile ? chooseFile(window_) : QString();
    if (file.isEmpty())
        return false;
    options.nameDays = &project_.NameDays();
    options.nameDaysForAll = project_.NameDaysForAll();
    try {
        const TCalendarExportCounts counts =
            ExportCalendar(project_.Identities(), project_.Holidays(), options, QFile::encodeName(file).toStdString());
        if (report)
            report(text::Done.arg(QDir::toNativeSeparators(file))
                       .arg(counts.Events())
                       .arg(counts.birthdays)
                       .arg(counts.anniversaries)
                       .arg(counts.holidays),
                   false);
        return true;
    } catch (const std::exception& e) {
        if (report)
            report(text::Failed.arg(QDir::toNativeSeparators(file), QString::fromUtf8(e.what())), true);
        return false;
    }
}

} // namespace orlinda
