#pragma once
// "Экспорт в календарь...": the user chooses what to export and where, and the program's
// occasions are written as an iCalendar file.
#include <QObject>
#include <QString>

#include <functional>

class QAction;
class QWidget;

namespace orlinda {

class TProject;
struct TCalendarExportOptions;

class TCalendarExport : public QObject {
    Q_OBJECT
public:
    TCalendarExport(TProject& project, QWidget* window);

    // The action for the people section and the lists' menus.
    QAction* Action() const { return action_; }

    // The choices (false: cancelled), the save dialog (empty: cancelled), and the message
    // at the end (error: true for a failure).
    std::function<bool(QWidget* parent, TCalendarExportOptions& options)> chooseOptions;
    std::function<QString(QWidget* parent)> chooseFile;
    std::function<void(const QString& message, bool error)> report;

    // The whole way; true when a file was written.
    bool Run();

private:
    TProject& project_;
    QWidget* window_;
    QAction* action_;
};

} // namespace orlinda
