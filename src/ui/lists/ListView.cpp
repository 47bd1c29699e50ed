/*
 * Implements the icon-cell delegate and the list view that wraps a record model in its own
 * sort-and-filter proxy. The view keeps the sort state in sort_ and pushes it to both the proxy
 * and the header through ApplySort. It watches the proxy's row removals to drop a selection whose
 * row went away, and raises selectionChangedByAnyone for every kind of change. Mouse moves go
 * through UpdateHover, which asks HintAt for the text and shows it in the hover hint. Row layout
 * is put off while the view is hidden and done when it is shown.
 */
#include "ui/lists/ListView.h"
#include "ui/widgets/HoverHint.h"

#include "core/Clock.h"
#include "ui/lists/ImageLists.h"
#include "ui/shell/Skins.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace orlinda {

// --- the icon cell ---------------------------------------------------------------------------

void TIconCellDelegate::SetImages(TImageList* images)
{
    images_ = images;
}

// The style draws the background, selection and focus first. Then the icons listed in IconsRole
// are drawn left to right, each kIconWidth apart and centred vertically. With a cell at left 0 and
// 72 px wide, rect.right() is 71, so icons go at 0, 24 and 48, and a fourth one (x = 72) is not
// drawn. An index with no pixmap still takes its 24 px slot.
void TIconCellDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    // Without these, the style would also paint the display text and decoration under the icons.
    opt.text.clear();
    opt.icon = QIcon();
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);
    if (!images_)
        return;
    const QVariantList icons = index.data(TRecordListModel::IconsRole).toList();
    const QSize size = images_->ImageSize();
    int x = option.rect.left();
    const int y = option.rect.top() + (option.rect.height() - size.height()) / 2;
    for (const QVariant& v : icons) {
        if (x >= option.rect.right())
            break;
        const QPixmap pixmap = images_->Pixmap(v.toInt());
        if (!pixmap.isNull())
            painter->drawPixmap(QRect(QPoint(x, y), size), pixmap);
        x += kIconWidth;
    }
}

QSize TIconCellDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QSize s = QStyledItemDelegate::sizeHint(option, index);
    // Rows are at least 26 px high so the icons are not clipped.
    s.setHeight(std::max(s.height(), kIconWidth + 2));
    return s;
}

// --- the view --------------------------------------------------------------------------------

TListView::TListView(TRecordListModel* model, QWidget* parent)
    : QTreeView(parent), model_(model), proxy_(new TRecordSortFilter(model->Kind(), this)),
      iconDelegate_(new TIconCellDelegate(this)), hint_(new THoverHint(this))
{
    proxy_->setSourceModel(model_);
    // Rows hidden by the filter (or removed) take the selection with them: the view would
    // move it to a neighbour the user never chose.
    connect(proxy_, &QAbstractItemModel::rowsAboutToBeRemoved, this, [this](const QModelIndex&, int first, int last) {
        if (selectionModel())
            for (const QModelIndex& i : selectionModel()->selectedRows())
                if (i.row() >= first && i.row() <= last)
                    selectionLost_ = true;
    });
    // Emitted after every removal, whether or not a selection was lost, because the view may have
    // moved the selection itself.
    connect(proxy_, &QAbstractItemModel::rowsRemoved, this, [this] {
        if (selectionLost_) {
            selectionLost_ = false;
            selectionModel()->clearSelection();
            selectionModel()->clearCurrentIndex();
        }
        emit selectionChangedByAnyone();
    });
    // (connected before the view's own handlers, which move the selection away first)
    setModel(proxy_);
    setRootIsDecorated(false);
    setUniformRowHeights(true);
    setItemsExpandable(false);
    setExpandsOnDoubleClick(false);
    setAllColumnsShowFocus(true);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setAlternatingRowColors(true);
    setMouseTracking(true);
    setTextElideMode(Qt::ElideRight);

    QHeaderView* h = header();
    h->setSectionsMovable(true);
    h->setSectionsClickable(true);
    h->setSortIndicatorShown(true);
    h->setStretchLastSection(false);
    h->setFixedHeight(kHeaderHeight);
    h->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // The icon column has a fixed width from IconColumnWidth. Every other column can be resized by
    // the user.
    const int icons = IconColumn(Kind());
    h->setSectionResizeMode(QHeaderView::Interactive);
    h->setSectionResizeMode(icons, QHeaderView::Fixed);
    h->resizeSection(icons, IconColumnWidth(Kind()));
    setItemDelegateForColumn(icons, iconDelegate_);
    h->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(h, &QHeaderView::customContextMenuRequested, this,
            [this](const QPoint& pos) { emit headerMenuRequested(header()->mapToGlobal(pos)); });
    connect(h, &QHeaderView::sectionClicked, this, &TListView::HeaderClicked);
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { emit selectionChangedByAnyone(); });
    connect(proxy_, &QAbstractItemModel::modelReset, this, [this] { emit selectionChangedByAnyone(); });

    sort_ = DefaultSortState(Kind());
    ApplySort();
}

void TListView::SetImages(TImageList* images)
{
    iconDelegate_->SetImages(images);
    viewport()->update();
}

TNamedObject* TListView::SelectedRecord() const
{
    const QModelIndexList rows = selectionModel()->selectedRows();
    if (rows.isEmpty())
        return nullptr;
    return proxy_->Record(rows.first());
}

// Returns false when the model has no row for the record, or when the filter hides that row
// (mapFromSource gives an invalid index).
bool TListView::SelectRecord(const TNamedObject* record)
{
    const int sourceRow = model_->RowOf(record);
    if (sourceRow < 0)
        return false;
    const QModelIndex index = proxy_->mapFromSource(model_->index(sourceRow, 0));
    if (!index.isValid())
        return false;
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    scrollTo(index);
    return true;
}

std::vector<TNamedObject*> TListView::VisibleRecords() const
{
    std::vector<TNamedObject*> records;
    const int n = proxy_->rowCount();
    records.reserve(static_cast<size_t>(n));
    for (int r = 0; r < n; ++r)
        records.push_back(proxy_->Record(proxy_->index(r, 0)));
    return records;
}

// --- sorting ---

TSortState TListView::DefaultSortState(TListKind kind)
{
    TSortState s;
    s.Column = kind == TListKind::Holidays ? col::HolidayDays : 0;
    s.Reversed = false;
    return s;
}

// A column that cannot be sorted falls back to the default state. A negative column is kept and
// means no sort, which ApplySort handles.
void TListView::SetSortState(const TSortState& state)
{
    sort_ = state;
    if (sort_.Column >= 0 && !IsSortableColumn(Kind(), sort_.Column))
        sort_ = DefaultSortState(Kind());
    ApplySort();
}

void TListView::ApplySort()
{
    const Qt::SortOrder order = sort_.Reversed ? Qt::DescendingOrder : Qt::AscendingOrder;
    // Header signals are blocked, so setting the indicator below does not reach the header's
    // listeners.
    QSignalBlocker block(header());
    if (sort_.Column < 0) {
        // Column -1 makes the proxy show rows in source-model order.
        proxy_->sort(-1);
        header()->setSortIndicator(-1, Qt::AscendingOrder);
        return;
    }
    proxy_->sort(sort_.Column, order);
    header()->setSortIndicator(sort_.Column, order);
}

void TListView::HeaderClicked(int column)
{
    if (!IsSortableColumn(Kind(), column)) {
        ApplySort(); // the header flipped its indicator on its own: put ours back
        return;
    }
    // Clicking the current sort column reverses the order. A new column always starts in normal
    // order.
    if (sort_.Column == column) {
        sort_.Reversed = !sort_.Reversed;
    } else {
        sort_.Column = column;
        sort_.Reversed = false;
    }
    ApplySort();
    emit sortChangedByUser();
}

void TListView::SetFilter(int filterIndex)
{
    proxy_->SetFilter(filterIndex);
}

// --- layout ---

std::vector<TColumnState> TListView::ColumnStates() const
{
    std::vector<TColumnState> columns;
    const int n = ColumnCount(Kind());
    for (int i = 0; i < n; ++i) {
        TColumnState c;
        c.Position = header()->visualIndex(i);
        c.Visible = !isColumnHidden(i);
        c.Width = columnWidth(i);
        c.Resizable = i != IconColumn(Kind());
        columns.push_back(c);
    }
    return columns;
}

void TListView::ApplyColumnStates(const std::vector<TColumnState>& columns)
{
    // Only as many columns as both the saved states and the list have are handled. For each visual
    // position p, in ascending order, the logical column saved at p is moved there. Positions
    // already filled stay put, and a position that no state claims is skipped.
    const int n = std::min<int>(static_cast<int>(columns.size()), ColumnCount(Kind()));
    for (int p = 0; p < n; ++p) {
        for (int i = 0; i < n; ++i) {
            if (columns[static_cast<size_t>(i)].Position == p) {
                const int from = header()->visualIndex(i);
                if (from != p)
                    header()->moveSection(from, p);
                break;
            }
        }
    }
    for (int i = 0; i < n; ++i) {
        const TColumnState& c = columns[static_cast<size_t>(i)];
        setColumnHidden(i, !c.Visible);
        // Saved widths never shrink a column below its caption's width. The icon column is not
        // resizable, so its fixed width stays.
        if (c.Resizable && c.Width > 0)
            setColumnWidth(i, std::max(c.Width, HeaderWidth(i)));
    }
}

int TListView::HeaderWidth(int column) const
{
    // The caption and the sort arrow beside it, at the font in use (any scale).
    const QString caption = model()->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString().trimmed();
    // The 28 px added leave room for the sort arrow beside the caption. An empty caption needs no
    // width.
    return caption.isEmpty() ? 0 : header()->fontMetrics().horizontalAdvance(caption) + 28;
}

void TListView::RestoreColumnLayout(const std::string& order, const std::string& widths)
{
    std::vector<TColumnState> columns = ColumnStates();
    orlinda::RestoreColumnLayout(order, widths, columns);
    ApplyColumnStates(columns);
}

void TListView::AutoFit(int listWidth)
{
    // A negative width means the viewport's current width.
    if (listWidth < 0)
        listWidth = viewport()->width();
    const std::vector<int> widths = AutoFitWidths(Kind(), listWidth);
    const int icons = IconColumn(Kind());
    for (int i = 0; i < static_cast<int>(widths.size()); ++i) {
        if (i != icons)
            setColumnWidth(i, std::max({widths[static_cast<size_t>(i)], 20, i == 0 ? 0 : HeaderWidth(i)}));
    }
}

// --- type-ahead ---

bool TListView::TypeAhead(const QString& text, uint32_t tick)
{
    bool search = false;
    for (QChar c : text)
        search = typeAhead_.Feed(c, tick) || search;
    if (!search)
        return false;
    const QString& buffer = typeAhead_.Buffer();
    const int n = proxy_->rowCount();
    // The search runs over rows in the order shown, from the top. It picks the first row any of
    // whose search fields contains the buffer.
    for (int r = 0; r < n; ++r) {
        const QModelIndex index = proxy_->index(r, 0);
        TNamedObject* record = proxy_->Record(index);
        if (!record)
            continue;
        for (const QString& field : SearchFields(Kind(), *record)) {
            if (field.contains(buffer)) {
                selectionModel()->setCurrentIndex(index,
                                                  QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
                scrollTo(index);
                return true;
            }
        }
    }
    return false;
}

void TListView::keyboardSearch(const QString& search)
{
    // Routes the tree view's built-in keyboard search through the same buffer, using the current
    // tick.
    TypeAhead(search, TickCount());
}

// --- hover hints ---

QString TListView::HintAt(const QPoint& pos) const
{
    const QModelIndex index = indexAt(pos);
    if (!index.isValid())
        return {};
    TNamedObject* record = proxy_->Record(index);
    if (!record)
        return {};
    const int column = index.column();
    if (column == IconColumn(Kind())) {
        const QRect cell = visualRect(index);
        // The icon under the pointer is found by dividing its offset in the cell by the icon
        // width. A pointer at x 53 in a cell starting at 5 gives 48 / 24 = 2, the third letter.
        const int position = (pos.x() - cell.left()) / kIconWidth;
        const QString letters = index.data(TRecordListModel::LettersRole).toString();
        if (position < 0 || position >= letters.size())
            return {};
        return IconHint(Kind(), letters[position], record);
    }
    if (IsHintTextColumn(column)) {
        const QString text = index.data(Qt::DisplayRole).toString();
        const int margin = style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1;
        // The full text is offered only when it, plus the focus margins on both sides, reaches the
        // column width less 3 px, that is, when the cell likely cuts it off.
        if (fontMetrics().horizontalAdvance(text) + 2 * margin >= columnWidth(column) - 3)
            return text;
    }
    return {};
}

bool TListView::IsHintTextColumn(int column) const
{
    // The name or text column, and the holiday list's "Кого поздравляем".
    return column == 0 || (Kind() == TListKind::Holidays && column == col::HolidayNames);
}

void TListView::HideHint()
{
    hint_->Hide();
}

void TListView::SuppressHints(int ms)
{
    // Stores the deadline as a tick. UpdateHover ignores mouse moves until that tick has passed.
    suppressUntil_ = TickCount() + static_cast<uint32_t>(ms);
    suppressing_ = true;
    HideHint();
}

void TListView::ForgetHoveredCell()
{
    hoverRow_ = -1;
    hoverPos_ = -1;
    hoverColumn_ = -1;
}

void TListView::UpdateHover(const QPoint& pos, const QPoint& globalPos)
{
    if (suppressing_) {
        // The signed difference stays correct when the tick counter wraps, as long as the pause is
        // under 2^31 ms.
        if (static_cast<int32_t>(TickCount() - suppressUntil_) < 0)
            return;
        suppressing_ = false;
    }
    const QModelIndex index = indexAt(pos);
    const int column = index.isValid() ? index.column() : -1;
    const bool iconCell = column == IconColumn(Kind());
    // Cells that have no hint hide any hint on show and forget the cell. The next move into a hint
    // cell then shows its hint again.
    if (!index.isValid() || (!iconCell && !IsHintTextColumn(column))) {
        HideHint();
        ForgetHoveredCell();
        return;
    }
    const int row = index.row();
    int position = -1;
    if (iconCell) {
        position = (pos.x() - visualRect(index).left()) / kIconWidth;
        // An icon cell counts as the same only for the same row, column and icon position. Text
        // cells are compared by row and column only, so moving within a cell does not show the
        // hint again.
        if (row == hoverRow_ && position == hoverPos_ && hoverColumn_ == column)
            return;
    } else if (row == hoverRow_ && hoverColumn_ == column) {
        return;
    }
    hoverRow_ = row;
    hoverPos_ = position;
    hoverColumn_ = column;
    hint_->Show(HintAt(pos), globalPos);
}

void TListView::mouseMoveEvent(QMouseEvent* event)
{
    QTreeView::mouseMoveEvent(event);
    UpdateHover(event->position().toPoint(), event->globalPosition().toPoint());
}

void TListView::leaveEvent(QEvent* event)
{
    QTreeView::leaveEvent(event);
    HideHint();
    ForgetHoveredCell();
}

void TListView::doItemsLayout()
{
    // A hidden view only records that layout is owed, and skips the tree view's per-row layout.
    layoutWaits_ = !isVisible();
    if (!layoutWaits_)
        QTreeView::doItemsLayout();
}

void TListView::showEvent(QShowEvent* event)
{
    QTreeView::showEvent(event);
    // Does the owed layout on show and scrolls the current row back into view.
    if (layoutWaits_) {
        doItemsLayout();
        if (currentIndex().isValid())
            scrollTo(currentIndex());
    }
}

void TListView::resizeEvent(QResizeEvent* event)
{
    QTreeView::resizeEvent(event);
    // After a resize the same row and column may lie under another point, so the next move looks
    // up the hint again.
    ForgetHoveredCell();
    // Columns wider than the list (a narrow window): they are fitted in, so that none runs
    // off the edge; with room to spare the user's widths stay.
    int total = 0;
    for (int i = 0; i < header()->count(); ++i)
        total += header()->isSectionHidden(i) ? 0 : columnWidth(i);
    // Views 100 px wide or narrower are left alone. For example, visible columns totalling 600 px
    // in a 500 px view are refitted to 500.
    if (width() > 100 && total > width())
        AutoFit(width());
}

void TListView::contextMenuEvent(QContextMenuEvent* event)
{
    HideHint();
    emit rowMenuRequested(event->globalPos());
    event->accept();
}

void TListView::keyPressEvent(QKeyEvent* event)
{
    // Enter and Delete are taken only with no modifier (or the keypad one) and a selected row.
    // Everything else goes to the tree view.
    if (event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier) {
        TNamedObject* record = SelectedRecord();
        if (record && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
            HideHint();
            emit recordDoubleClicked(record);
            event->accept();
            return;
        }
        if (record && event->key() == Qt::Key_Delete) {
            HideHint();
            emit deleteRequested();
            event->accept();
            return;
        }
    }
    QTreeView::keyPressEvent(event);
}

void TListView::mouseDoubleClickEvent(QMouseEvent* event)
{
    // A left double click is handled here alone: over empty space it does nothing and never
    // reaches the tree view. Other buttons keep the tree view's behaviour.
    if (event->button() != Qt::LeftButton) {
        QTreeView::mouseDoubleClickEvent(event);
        return;
    }
    const QModelIndex index = indexAt(event->position().toPoint());
    TNamedObject* record = index.isValid() ? proxy_->Record(index) : nullptr;
    if (!record)
        return;
    HideHint();
    emit recordDoubleClicked(record);
}

void TListView::ApplyColours(const QColor& window, const QColor& text)
{
    QPalette p = palette();
    p.setColor(QPalette::Base, window);
    // Alternate rows take a colour made from the window colour by ListRowColour.
    p.setColor(QPalette::AlternateBase, ListRowColour(window, 1));
    p.setColor(QPalette::Text, text);
    setPalette(p);
}

} // namespace orlinda
