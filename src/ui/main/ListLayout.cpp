#include "ui/main/ListLayout.h"

#include "core/OptionsList.h"
#include "model/LayoutFormats.h"
#include "model/Settings.h"
#include "model/SettingsKeys.h"
#include "ui/lists/ListView.h"

#include <QEvent>
#include <QMenu>
#include <QTimer>

#include <algorithm>

namespace orlinda {

namespace {

const QString AutoFitText = QStringLiteral("Выровнять колонки по ширине");

const char* OrderKey(TListKind k)
{
    switch (k) {
    case TListKind::People: return SettingsKey::IdentitiesOrder;
    case TListKind::Reminders: return SettingsKey::RemindersOrder;
    default: return SettingsKey::HolidaysOrder;
    }
}

const char* WidthKey(TListKind k)
{
    switch (k) {
    case TListKind::People: return SettingsKey::IdentitiesWidth;
    case TListKind::Reminders: return SettingsKey::RemindersWidth;
    default: return SettingsKey::HolidaysWidth;
    }
}

const char* SortKey(TListKind k)
{
    switch (k) {
    case TListKind::People: return SettingsKey::IdentitiesSort;
    case TListKind::Reminders: return SettingsKey::RemindersSort;
    default: return SettingsKey::HolidaysSort;
    }
}

} // namespace

TListLayout::TListLayout(QWidget* pages, std::array<TListView*, 3> views, QObject* parent)
    : QObject(parent), pages_(pages), views_(views)
{
    headerMenu_ = new QMenu(pages);
    QAction* fit = headerMenu_->addAction(AutoFitText);
    connect(fit, &QAction::triggered, this, [this] {
        if (headerMenuView_)
            AutoFit(headerMenuView_);
    });
    for (TListView* view : views_) {
        connect(view, &TListView::sortChangedByUser, this, [this, view] { SaveSortState(view); });
        connect(view, &TListView::headerMenuRequested, this, [this, view](const QPoint& at) {
            headerMenuView_ = view;
            headerMenu_->popup(at);
        });
    }
}

void TListLayout::Restore(bool fitAll)
{
    TOptionsList& settings = Settings();
    std::vector<TListView*> fit;
    for (TListView* view : views_) {
        const std::string order = settings.GetValue(OrderKey(view->Kind()));
        if (order.empty() || fitAll)
            fit.push_back(view);
        else
            view->RestoreColumnLayout(order, settings.GetValue(WidthKey(view->Kind())));
        const std::optional<TSortState> sort = ParseSortState(settings.GetValue(SortKey(view->Kind())));
        view->SetSortState(sort ? *sort : TListView::DefaultSortState(view->Kind()));
    }
    // The lists get their final size only once the window is laid out (and maximized by
    // the desktop): until then every resize of the page area fits them again.
    if (!fit.empty()) {
        fitting_ = fit;
        for (TListView* v : fit)
            v->AutoFit(std::max(pages_->width(), 400));
        pages_->installEventFilter(this);
        QTimer::singleShot(1500, this, [this] { fitting_.clear(); });
    }
}

bool TListLayout::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == pages_ && event->type() == QEvent::Resize && !fitting_.empty())
        for (TListView* v : fitting_)
            v->AutoFit(std::max(pages_->width(), 400));
    return QObject::eventFilter(watched, event);
}

void TListLayout::Save() const
{
    TOptionsList& settings = Settings();
    for (TListView* view : views_) {
        settings.SetValue(OrderKey(view->Kind()), view->ColumnOrderText());
        settings.SetValue(WidthKey(view->Kind()), view->ColumnWidthsText());
    }
}

void TListLayout::SaveSortState(TListView* view) const
{
    Settings().SetValue(SortKey(view->Kind()), FormatSortState(view->SortState()));
    SaveSettings();
}

void TListLayout::AutoFit(TListView* view) const
{
    // The three lists have the same size: the one on show gives it.
    int width = view->viewport()->width();
    if (!view->isVisible())
        for (TListView* shown : views_)
            if (shown->isVisible())
                width = shown->viewport()->width();
    view->AutoFit(width);
}

void TListLayout::HideHints() const
{
    for (TListView* v : views_)
        v->HideHint();
}

void TListLayout::SuppressHints() const
{
    for (TListView* v : views_)
        v->SuppressHints();
}

void TListLayout::ApplyColours(const QColor& window, const QColor& text) const
{
    for (TListView* v : views_)
        v->ApplyColours(window, text);
}

} // namespace orlinda
