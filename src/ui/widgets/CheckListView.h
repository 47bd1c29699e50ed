#pragma once
// A one-column list of rows with check boxes, shared by the identity editor's holiday
// page and the holiday recipients dialog: rows can be hidden by a filter; visible rows
// alternate between the skin's window colour and the shaded row colour in display order;
// type-ahead search (optionally also trying the other keyboard layout); a hover hint with
// the full text of a row wider than the list; 3 rows per wheel notch; optionally a double
// click right of the check box toggles it.
#include "ui/lists/TypeAhead.h"

#include <QColor>
#include <QListWidget>

#include <cstdint>
#include <functional>

namespace orlinda {

class THoverHint;

class TCheckListView : public QListWidget {
    Q_OBJECT
public:
    static constexpr int kWheelRows = 3;
    static constexpr int kToggleMarginPx = 20;

    explicit TCheckListView(QWidget* parent = nullptr);

    // A row with its text, a number the owner gives it and its tick.
    int AddRow(const QString& text, qint64 data, bool checked);
    int RowCount() const { return count(); }
    qint64 RowData(int row) const;
    bool Checked(int row) const;
    void SetChecked(int row, bool checked);
    void SetRowVisible(int row, bool visible);
    bool RowVisible(int row) const;
    // Visible rows from the top.
    std::vector<int> VisibleRows() const;

    // The even rows' colour; odd visible rows are 15 darker in each of red, green, blue.
    void ApplyColours(const QColor& window);
    // The same in the current skin's window colour, and again whenever the skin changes.
    void ApplySkinColours();
    // Paints the visible rows again (after the filter changed).
    void Recolour();

    // A double click more than kToggleMarginPx right of the list's edge toggles the row.
    void SetToggleOnDoubleClick(bool on) { toggleOnDoubleClick_ = on; }
    // Type-ahead also tries the typed text as if typed with the other keyboard layout.
    void SetLayoutSwapSearch(bool on) { layoutSwap_ = on; }

    // Feeds typed text at tick (ms): selects the first visible row whose text contains the
    // buffer. True when a row was found.
    bool TypeAhead(const QString& text, uint32_t tick);
    void keyboardSearch(const QString& search) override;
    const TTypeAhead& TypeAheadBuffer() const { return typeAhead_; }

    // The full text of the row at the point when it is wider than the list; else empty.
    QString HintAt(const QPoint& viewportPos) const;
    THoverHint& Hint() const { return *hint_; }
    void HideHint();

signals:
    void checkChanged(int row, bool checked);

protected:
    void wheelEvent(QWheelEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QColor window_;
    TTypeAhead typeAhead_;
    THoverHint* hint_;
    int hintRow_ = -1;
    bool toggleOnDoubleClick_ = false;
    bool layoutSwap_ = false;
    bool recolouring_ = false;
    bool followsSkin_ = false;
};

} // namespace orlinda
