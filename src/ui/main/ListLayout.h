#pragma once
// The layout of the three lists: column orders, widths and sort states kept in the
// settings, the header menu's "Выровнять колонки по ширине", the auto-fit at the first
// start, and what the lists share (hover hints, colours from the skin).
#include <QObject>

#include <array>
#include <vector>

class QColor;
class QMenu;

namespace orlinda {

class TListView;

class TListLayout : public QObject {
    Q_OBJECT
public:
    // pages: the page area the lists live in (its size is theirs).
    TListLayout(QWidget* pages, std::array<TListView*, 3> views, QObject* parent = nullptr);

    const std::array<TListView*, 3>& Views() const { return views_; }

    // Column orders, widths and sorts from the settings; a list without a stored order
    // (or every list when the window has no stored placement) is fitted to the page area
    // until the window has settled.
    void Restore(bool fitAll);
    // Writes the orders and widths (the caller saves the settings).
    void Save() const;
    // Writes the sort state of a list and saves the settings.
    void SaveSortState(TListView* view) const;
    // "Выровнять колонки по ширине" for one list.
    void AutoFit(TListView* view) const;

    void HideHints() const;
    void SuppressHints() const;
    void ApplyColours(const QColor& window, const QColor& text) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* pages_;
    std::array<TListView*, 3> views_;
    QMenu* headerMenu_;
    TListView* headerMenuView_ = nullptr;
    std::vector<TListView*> fitting_;
};

} // namespace orlinda
