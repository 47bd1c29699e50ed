/*
 * A QListWidget of checkable rows with striped backgrounds on the visible rows only, search by
 * typing, the full text of clipped rows shown on hover, and a fixed number of rows per wheel
 * notch. A private delegate paints the check boxes from the skin's image list. The recolouring_
 * flag mutes checkChanged while rows are added or repainted, because those changes also raise
 * itemChanged. SetChecked and a double-click toggle do emit it. After hiding or showing rows the
 * owner calls Recolour so the stripes follow the display order.
 */
#include "ui/widgets/CheckListView.h"

#include "core/Clock.h"
#include "core/TextUtils.h"
#include "ui/lists/ImageLists.h"
#include "ui/shell/Skins.h"
#include "ui/lists/ImageIndex.h"
#include "ui/widgets/HoverHint.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QScrollBar>
#include <QStyle>
#include <QWheelEvent>

namespace orlinda {

namespace {

// Draws the rows' check boxes with the skin's check images (Qt's own indicator when the
// image list has none).
class TSkinCheckDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Paints in three passes: first the row background without text, then the text moved right of
    // the indicator with no background and no focus frame, then the skin image centred in the
    // indicator's rect.
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyleOptionViewItem opt(option);
        initStyleOption(&opt, index);
        const bool checked = opt.checkState == Qt::Checked;
        const bool hot = opt.state & QStyle::State_MouseOver;
        const int image = checked ? (hot ? img::CheckOnHot : img::CheckOn) : (hot ? img::CheckOffHot : img::CheckOff);
        const QPixmap box = TImageLists::Instance().Check.Pixmap(image);
        if (box.isNull() || !(opt.features & QStyleOptionViewItem::HasCheckIndicator)) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        const QWidget* widget = opt.widget;
        QStyle* style = widget ? widget->style() : QApplication::style();
        const QRect check = style->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &opt, widget);
        // Row background, selection and text as usual, the indicator left out.
        QStyleOptionViewItem rest(opt);
        rest.features &= ~QStyleOptionViewItem::HasCheckIndicator;
        // The distance from the row's left edge to just past the indicator; with the row at x 0
        // and the indicator's right edge at 19, the text starts 20 pixels in.
        const int shift = check.right() + 1 - opt.rect.left();
        QStyleOptionViewItem back(rest);
        back.text.clear();
        style->drawControl(QStyle::CE_ItemViewItem, &back, painter, widget);
        rest.rect.setLeft(rest.rect.left() + shift);
        rest.backgroundBrush = Qt::NoBrush;
        rest.state &= ~QStyle::State_HasFocus;
        style->drawControl(QStyle::CE_ItemViewItem, &rest, painter, widget);
        const QSize size = box.deviceIndependentSize().toSize();
        painter->drawPixmap(QRect(check.center() - QPoint(size.width() / 2, size.height() / 2), size), box);
    }
};

} // namespace

TCheckListView::TCheckListView(QWidget* parent) : QListWidget(parent), hint_(new THoverHint(this))
{
    setItemDelegate(new TSkinCheckDelegate(this));
    setSelectionMode(QAbstractItemView::SingleSelection);
    setUniformItemSizes(true);
    setMouseTracking(true);
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    window_ = palette().color(QPalette::Base);
    // itemChanged also fires for background and data changes, so row building and recolouring are
    // filtered out here.
    connect(this, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
        if (!recolouring_)
            emit checkChanged(row(item), item->checkState() == Qt::Checked);
    });
    connect(&TSkinManager::Instance(), &TSkinManager::AfterChange, this, [this] {
        if (followsSkin_)
            ApplySkinColours();
    });
}

int TCheckListView::AddRow(const QString& text, qint64 data, bool checked)
{
    // Setting the check state and the data would otherwise emit checkChanged for a row the owner
    // is still adding.
    recolouring_ = true;
    auto* item = new QListWidgetItem(text, this);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
    item->setData(Qt::UserRole, data);
    recolouring_ = false;
    Recolour();
    return count() - 1;
}

qint64 TCheckListView::RowData(int row) const
{
    const QListWidgetItem* i = item(row);
    return i ? i->data(Qt::UserRole).toLongLong() : 0;
}

bool TCheckListView::Checked(int row) const
{
    const QListWidgetItem* i = item(row);
    return i && i->checkState() == Qt::Checked;
}

void TCheckListView::SetChecked(int row, bool checked)
{
    if (QListWidgetItem* i = item(row))
        i->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
}

void TCheckListView::SetRowVisible(int row, bool visible)
{
    if (QListWidgetItem* i = item(row)) {
        // A row is deselected before it is hidden, so no invisible row stays selected; the stripes
        // are not redone here.
        if (!visible && i->isSelected())
            i->setSelected(false);
        i->setHidden(!visible);
    }
}

bool TCheckListView::RowVisible(int row) const
{
    const QListWidgetItem* i = item(row);
    return i && !i->isHidden();
}

std::vector<int> TCheckListView::VisibleRows() const
{
    std::vector<int> rows;
    for (int r = 0; r < count(); ++r)
        if (!item(r)->isHidden())
            rows.push_back(r);
    return rows;
}

void TCheckListView::ApplyColours(const QColor& window)
{
    window_ = window;
    QPalette p = palette();
    p.setColor(QPalette::Base, window);
    // Base also colours the empty viewport below the last row.
    setPalette(p);
    Recolour();
}

void TCheckListView::ApplySkinColours()
{
    // Remembered so that the skin's AfterChange signal repaints the list again.
    followsSkin_ = true;
    ApplyColours(TSkinManager::Instance().Current().WindowColour());
}

void TCheckListView::Recolour()
{
    recolouring_ = true;
    int shown = 0;
    for (int r = 0; r < count(); ++r) {
        QListWidgetItem* i = item(r);
        if (i->isHidden())
            continue;
        // Counting only the shown rows keeps the stripes alternating on screen however many rows
        // the filter hides between them.
        i->setBackground(ListRowColour(window_, shown));
        ++shown;
    }
    recolouring_ = false;
}

bool TCheckListView::TypeAhead(const QString& text, uint32_t tick)
{
    bool search = false;
    for (QChar c : text)
        search = typeAhead_.Feed(c, tick) || search;
    if (!search)
        return false;
    const QString buffer = typeAhead_.Buffer();
    const QString swapped =
        layoutSwap_ ? QString::fromStdU16String(LatinToCyrillicLayout(buffer.toStdU16String())).toLower() : QString();
    // The first visible row from the top whose lower-cased text contains the buffer, or its
    // other-layout form, wins.
    for (int r : VisibleRows()) {
        const QString rowText = item(r)->text().toLower();
        if (rowText.contains(buffer) || (!swapped.isEmpty() && rowText.contains(swapped))) {
            clearSelection();
            setCurrentRow(r);
            item(r)->setSelected(true);
            scrollToItem(item(r));
            return true;
        }
    }
    return false;
}

void TCheckListView::keyboardSearch(const QString& search)
{
    TypeAhead(search, TickCount());
}

QString TCheckListView::HintAt(const QPoint& pos) const
{
    const QListWidgetItem* i = itemAt(pos);
    if (!i)
        return {};
    // Estimates where the text ends: the row's left edge, plus the indicator width, plus a margin
    // on each side. With a margin of 3, an indicator of 13 and the row at x 0, the text starts at
    // 19, so a text 290 wide gets a hint in any viewport up to 315 wide.
    const int margin = style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1;
    const QRect rect = visualItemRect(i);
    const int textLeft = rect.left() + style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, this) + 2 * margin;
    if (textLeft + fontMetrics().horizontalAdvance(i->text()) + 2 * margin >= viewport()->width())
        return i->text();
    return {};
}

void TCheckListView::HideHint()
{
    hintRow_ = -1;
    hint_->Hide();
}

void TCheckListView::wheelEvent(QWheelEvent* event)
{
    // Qt reports 120 per notch, so a delta of 240 is 2 notches, which scrolls 6 rows in per-item
    // mode. Smaller deltas round to zero and are swallowed without scrolling.
    const int notches = event->angleDelta().y() / 120;
    if (notches == 0) {
        event->accept();
        return;
    }
    QScrollBar* bar = verticalScrollBar();
    bar->setValue(bar->value() - notches * kWheelRows);
    HideHint();
    event->accept();
}

void TCheckListView::mouseMoveEvent(QMouseEvent* event)
{
    QListWidget::mouseMoveEvent(event);
    const QPoint pos = event->position().toPoint();
    const QListWidgetItem* i = itemAt(pos);
    const int r = i ? row(i) : -1;
    // The hint is redone only when the pointer moves into another row or off the rows; off them
    // the row is -1 and HintAt gives an empty text.
    if (r == hintRow_)
        return;
    hintRow_ = r;
    hint_->Show(HintAt(pos), event->globalPosition().toPoint());
}

void TCheckListView::mouseDoubleClickEvent(QMouseEvent* event)
{
    const QPoint pos = event->position().toPoint();
    QListWidgetItem* i = itemAt(pos);
    // A double click within the first kToggleMarginPx pixels, where the check box sits, gets the
    // normal handling; the toggle emits checkChanged through itemChanged.
    if (toggleOnDoubleClick_ && i && event->button() == Qt::LeftButton && pos.x() > kToggleMarginPx) {
        i->setCheckState(i->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
        event->accept();
        return;
    }
    QListWidget::mouseDoubleClickEvent(event);
}

void TCheckListView::leaveEvent(QEvent* event)
{
    QListWidget::leaveEvent(event);
    HideHint();
}

void TCheckListView::hideEvent(QHideEvent* event)
{
    QListWidget::hideEvent(event);
    HideHint();
}

} // namespace orlinda
