#pragma once
// The greeting chooser's list of recipients as a model over its rows: each cell is made
// when the view paints it, so a holiday with ten thousand recipients opens at once (the
// list holds no widget item per person). Columns: the state icon, the channel icon and the
// name with its tick; the tick is the row's "IsChecked".
#include <QAbstractTableModel>

#include <functional>

namespace orlinda {

class TMultiOptions;
class TOptionsList;

class TRecipientListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // hint gives a cell's hint (what the state or channel icon means), read by screen readers.
    TRecipientListModel(TMultiOptions& rows, std::function<QString(const TOptionsList&, int column)> hint,
                        QObject* parent = nullptr);

    // Makes the rows again through `replace`, inside the model's reset (views let go of the
    // old rows before they are replaced).
    void Reload(const std::function<void()>& replace);
    // A row's values changed.
    void RowChanged(int row);
    // The first row that can be ticked, -1 when none can.
    int FirstTickable() const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    const TOptionsList* Row(const QModelIndex& index) const;
    TMultiOptions& rows_;
    std::function<QString(const TOptionsList&, int)> hint_;
};

} // namespace orlinda
