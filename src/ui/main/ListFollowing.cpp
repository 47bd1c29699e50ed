#include "ui/main/ListFollowing.h"

#include "ui/main/MainWindow.h"
#include "ui/lists/ListModels.h"
#include "ui/lists/ListView.h"
#include "ui/support/CoalescedCall.h"

#include <memory>
#include <utility>

namespace orlinda {

void FollowListChanges(QObject* owner, TfrmMain& window, TListView* view, std::function<void()> save)
{
    TRecordListModel* model = view->RecordModel();
    // The last record gained is selected once the event loop gets to it: selecting each of
    // ten thousand added in one go would lay the whole list out ten thousand times.
    auto latest = std::make_shared<TNamedObject*>(nullptr);
    auto* selecting = new TCoalescedCall(
        [&window, view, model, latest] {
            TNamedObject* record = std::exchange(*latest, nullptr);
            if (record && !window.ShuttingDown() && model->RowOf(record) >= 0)
                view->SelectRecord(record);
        },
        owner);
    QObject::connect(model, &TRecordListModel::recordAdded, owner, [&window, latest, selecting](TNamedObject* record) {
        if (window.ShuttingDown())
            return;
        *latest = record;
        selecting->Request();
    });
    if (!save)
        return;
    // Saved once the event loop gets to it: a thousand changes in one go write the file once.
    auto* saving = new TCoalescedCall(std::move(save), owner);
    auto saveUnlessClosing = [&window, saving] {
        if (!window.ShuttingDown())
            saving->Request();
    };
    QObject::connect(model, &TRecordListModel::listAdded, owner, saveUnlessClosing);
    QObject::connect(model, &TRecordListModel::listRemoved, owner, saveUnlessClosing);
    QObject::connect(model, &TRecordListModel::listChanged, owner, saveUnlessClosing);
}

} // namespace orlinda
