#include "ui/main/ListFollowing.h"

#include "ui/MainWindow.h"
#include "ui/lists/ListModels.h"
#include "ui/lists/ListView.h"

namespace orlinda {

void FollowListChanges(QObject* owner, TfrmMain& window, TListView* view, std::function<void()> save)
{
    TRecordListModel* model = view->RecordModel();
    QObject::connect(model, &TRecordListModel::recordAdded, owner, [&window, view](TNamedObject* record) {
        if (!window.ShuttingDown())
            view->SelectRecord(record);
    });
    if (!save)
        return;
    auto saveUnlessClosing = [&window, save = std::move(save)] {
        if (!window.ShuttingDown())
            save();
    };
    QObject::connect(model, &TRecordListModel::listAdded, owner, saveUnlessClosing);
    QObject::connect(model, &TRecordListModel::listRemoved, owner, saveUnlessClosing);
    QObject::connect(model, &TRecordListModel::listChanged, owner, saveUnlessClosing);
}

} // namespace orlinda
