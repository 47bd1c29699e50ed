/*
 * Presents the recipient rows of a TMultiOptions to a Qt view as a flat table of three columns:
 * state icon, channel icon, and name with a tick. Each cell's text, icon, tick and accessible text
 * are read from the row's named values when the view asks. A row can be ticked only while its
 * "Status" value is empty; only then does the name column get a check box, accept setData and
 * count for FirstTickable. The model holds only a reference to the rows, so any change to them
 * must go through Reload (all rows) or RowChanged (one row) to keep attached views in step.
 */
#include "ui/dialogs/RecipientListModel.h"

#include "core/MultiOptions.h"
#include "core/OptionsList.h"
#include "model/ChooserRecipients.h"
#include "ui/lists/ImageLists.h"
#include "ui/dialogs/ChooseGreetsCommon.h"
#include "ui/lists/ImageIndex.h"

namespace orlinda {

using namespace choose_greets;

namespace {

// Any status at all, whether sending, sent or otherwise, ends a row's tick.
bool Tickable(const TOptionsList& row)
{
    return row.GetValue("Status").empty();
}

// The state icon: being sent, sent, or something in the way (no address, a failure).
QVariant StateIcon(const TOptionsList& row)
{
    TImageList& main = TImageLists::Instance().Main;
    const std::string status = row.GetValue("Status");
    // Sending and Sent are tested before the catch-all below, so any other non-empty status, or an
    // empty status with a Failure value, shows the warning icon. An empty status with no failure
    // shows no icon.
    if (status == RecipientStatus::Sending)
        return main.Icon(img::Snooze);
    if (status == RecipientStatus::Sent)
        return main.Icon(img::Ok);
    if (!status.empty() || !row.GetValue("Failure").empty())
        return main.Icon(img::Warning);
    return {};
}

QVariant TypeIcon(const TOptionsList& row)
{
    // Indexed by RowCongratType in channel order; a type outside 0..4 gets no icon instead of
    // reading past the table.
    static constexpr int kTypeImages[5] = {img::Email, img::VkMessage, img::VkWall, img::OkMessage, img::OkForum};
    const int32_t type = RowCongratType(row);
    if (type < 0 || type >= 5)
        return {};
    return TImageLists::Instance().Main.Icon(kTypeImages[type]);
}

} // namespace

TRecipientListModel::TRecipientListModel(TMultiOptions& rows, std::function<QString(const TOptionsList&, int)> hint,
                                         QObject* parent)
    : QAbstractTableModel(parent), rows_(rows), hint_(std::move(hint))
{
}

void TRecipientListModel::Reload(const std::function<void()>& replace)
{
    beginResetModel();
    // If replace throws, the reset is still ended before rethrowing, so the view is never left
    // inside an unfinished reset.
    try {
        replace();
    } catch (...) {
        endResetModel();
        throw;
    }
    endResetModel();
}

void TRecipientListModel::RowChanged(int row)
{
    // Out-of-range rows are ignored; the signal covers the cells from kColumnState to kColumnName
    // of that row.
    if (row >= 0 && row < rowCount())
        emit dataChanged(index(row, kColumnState), index(row, kColumnName));
}

int TRecipientListModel::FirstTickable() const
{
    for (int i = 0; i < rows_.Count(); ++i)
        if (Tickable(*rows_.Get(i)))
            return i;
    return -1;
}

int TRecipientListModel::rowCount(const QModelIndex& parent) const
{
    // A valid parent gets no rows or columns, so the view sees a flat table and never a tree.
    return parent.isValid() ? 0 : rows_.Count();
}

int TRecipientListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : 3;
}

const TOptionsList* TRecipientListModel::Row(const QModelIndex& index) const
{
    // An invalid index gives null, which every caller treats as a cell with no data.
    return index.isValid() ? rows_.Get(index.row()) : nullptr;
}

QVariant TRecipientListModel::data(const QModelIndex& index, int role) const
{
    const TOptionsList* row = Row(index);
    if (!row)
        return {};
    const int column = index.column();
    switch (role) {
    case Qt::DisplayRole:
        // Only the name column has text; the other two show icons only.
        return column == kColumnName ? FromUtf8Wide(row->GetValue("Name")) : QVariant();
    case Qt::DecorationRole:
        return column == kColumnState ? StateIcon(*row) : column == kColumnType ? TypeIcon(*row) : QVariant();
    case Qt::CheckStateRole:
        // Untickable rows return no check state at all, so the view draws no box rather than an
        // empty one.
        if (column != kColumnName || !Tickable(*row))
            return {};
        return row->GetBool("IsChecked") ? Qt::Checked : Qt::Unchecked;
    case Qt::AccessibleTextRole: {
        // Each cell says what it shows, for a screen reader too.
        if (column == kColumnName)
            return FromUtf8Wide(row->GetValue("Name"));
        // Icon columns take their text from hint_ with the column number, or an empty string when
        // no hint function was given.
        const QString hint = hint_ ? hint_(*row, column) : QString();
        return hint;
    }
    default:
        return {};
    }
}

bool TRecipientListModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    // Only tick changes in the name column are accepted; any other edit is refused.
    if (role != Qt::CheckStateRole || index.column() != kColumnName || !index.isValid())
        return false;
    TOptionsList* row = rows_.Get(index.row());
    if (!row || !Tickable(*row))
        return false;
    // Any value other than Qt::Checked, including partly checked, stores false.
    row->SetBool("IsChecked", value.toInt() == Qt::Checked);
    // Limited to the check-state role, so views refresh only the tick.
    emit dataChanged(index, index, {Qt::CheckStateRole});
    return true;
}

Qt::ItemFlags TRecipientListModel::flags(const QModelIndex& index) const
{
    const TOptionsList* row = Row(index);
    if (!row)
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    // Matches data(): a row loses the checkable flag and its check state together once it gets a
    // status.
    if (index.column() == kColumnName && Tickable(*row))
        f |= Qt::ItemIsUserCheckable;
    return f;
}

} // namespace orlinda
