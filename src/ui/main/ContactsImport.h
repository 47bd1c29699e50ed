#pragma once
// "Импорт из vCard...": the user picks vCard files, sees what the import would do, and
// only then are the people added, in one step, with one write of users.dat.
#include <QObject>
#include <QStringList>

#include <functional>

class QAction;
class QWidget;

namespace orlinda {

class TProject;
class TRecordListModel;
struct TVCardImportPlan;

class TContactsImport : public QObject {
    Q_OBJECT
public:
    // peopleModel: the people list's model, so that the new rows arrive in one insertion
    // (may be null).
    TContactsImport(TProject& project, TRecordListModel* peopleModel, QWidget* window);

    // The action for the people section and the people list's menu.
    QAction* Action() const { return action_; }

    // The file dialog (the chosen files; none: the user cancelled).
    std::function<QStringList(QWidget* parent)> chooseFiles;
    // The summary before the import, where the user may change the sex of the people to be
    // added: true goes on.
    std::function<bool(QWidget* parent, TVCardImportPlan& plan)> confirm;

    // The whole way: files, summary, import. The number of people added.
    int Run();
    // From the summary on, for files already chosen.
    int ImportFiles(const QStringList& files);

private:
    TProject& project_;
    TRecordListModel* peopleModel_;
    QWidget* window_;
    QAction* action_;
};

} // namespace orlinda
