/*
 * Finds the desktop panel from the gap between each screen's full area and its available area,
 * optionally steered by the tray icon's rectangle, and works out where notification windows go
 * beside it. Refresh() collects the screens from Qt and passes them to the second Refresh, which
 * clears and refills all F fields. PlaceWindow and StackRoom read those fields, so their answers
 * reflect the last Refresh. The tray provider is a single process-wide function, and setting it
 * again replaces it.
 */
#include "ui/shell/TaskBar.h"

#include <QGuiApplication>
#include <QScreen>

#include <algorithm>

namespace orlinda {

namespace {

std::function<QRect()>& TrayProvider()
{
    static std::function<QRect()> provider;
    return provider;
}

struct Strip {
    int screen;
    int edge;
    TRect rect;
};

// The strips by which a screen's available area is inset, bottom first, then top, right
// and left: the order in which desktops usually put the panel with the tray.
std::vector<Strip> StripsOf(const TScreenArea& s, int index)
{
    // Right and Bottom are exclusive, as Contains shows. Example: a 1920×1080 screen whose
    // available area ends at y 1040 gives one bottom strip {0,1040,1920,1080}, and a screen with
    // no gap gives none.
    std::vector<Strip> out;
    const TRect& g = s.Geometry;
    const TRect& a = s.Available;
    if (a.IsEmpty())
        return out;
    if (a.Bottom < g.Bottom)
        out.push_back({index, TTaskBar::EdgeBottom, {g.Left, a.Bottom, g.Right, g.Bottom}});
    if (a.Top > g.Top)
        out.push_back({index, TTaskBar::EdgeTop, {g.Left, g.Top, g.Right, a.Top}});
    if (a.Right < g.Right)
        out.push_back({index, TTaskBar::EdgeRight, {a.Right, g.Top, g.Right, g.Bottom}});
    if (a.Left > g.Left)
        out.push_back({index, TTaskBar::EdgeLeft, {g.Left, g.Top, a.Left, g.Bottom}});
    return out;
}

bool Contains(const TRect& r, int x, int y)
{
    return x >= r.Left && x < r.Right && y >= r.Top && y < r.Bottom;
}

// Distance from a point to a rectangle (0 inside), in the larger of the two axes.
int Distance(const TRect& r, int x, int y)
{
    // Example: for the point (10,50) against {0,0,5,40}, dx = 10-5+1 = 6 and dy = 50-40+1 = 11, so
    // the distance is 11.
    const int dx = x < r.Left ? r.Left - x : (x >= r.Right ? x - r.Right + 1 : 0);
    const int dy = y < r.Top ? r.Top - y : (y >= r.Bottom ? y - r.Bottom + 1 : 0);
    return std::max(dx, dy);
}

} // namespace

void TTaskBar::SetTrayGeometryProvider(std::function<QRect()> provider)
{
    TrayProvider() = std::move(provider);
}

// The tests run in order: a panel starting below the monitor's top is at the bottom, then one
// ending above the monitor's bottom is at the top, then left, else right. On a 1920×1080 monitor
// at 0,0, {0,1040,1920,1080} is bottom, {0,0,1920,40} top, {0,0,60,1080} left and
// {1860,0,1920,1080} right.
int TTaskBar::EdgeOf(const TRect& t, const TRect& m)
{
    if (m.Top < t.Top)
        return EdgeBottom;
    if (t.Bottom < m.Top + m.Height())
        return EdgeTop;
    if (t.Right < m.Left + m.Width())
        return EdgeLeft;
    return EdgeRight;
}

void TTaskBar::Refresh()
{
    std::vector<TScreenArea> screens;
    int primary = 0;
    const QList<QScreen*> list = QGuiApplication::screens();
    for (int i = 0; i < list.size(); ++i) {
        screens.push_back({TRect::FromQRect(list[i]->geometry()), TRect::FromQRect(list[i]->availableGeometry())});
        if (list[i] == QGuiApplication::primaryScreen())
            primary = i;
    }
    std::optional<TRect> tray;
    // The provider's rectangle counts only when it is valid and non-empty; otherwise the panel is
    // chosen without the tray.
    if (TrayProvider()) {
        const QRect r = TrayProvider()();
        if (r.isValid() && !r.isEmpty())
            tray = TRect::FromQRect(r);
    }
    Refresh(screens, primary, tray);
}

void TTaskBar::Refresh(const std::vector<TScreenArea>& screens, int primary, std::optional<TRect> trayIcon)
{
    // Every result is cleared first, so nothing from an earlier screen layout survives a call that
    // finds no panel.
    FFound = false;
    FAutoHide = false;
    FAlwaysOnTop = false;
    FClientRect = FWindowRect = FTrayClientRect = FTrayWindowRect = TRect{};
    FMonitor = -1;
    FMonitorRect = TRect{};
    FAvailableRect = TRect{};
    // An out-of-range primary index falls back to screen 0.
    if (primary < 0 || primary >= static_cast<int>(screens.size()))
        primary = 0;

    std::vector<Strip> strips;
    // The primary screen's strips first: that is where a desktop puts its main panel.
    if (!screens.empty())
        for (const Strip& s : StripsOf(screens[static_cast<size_t>(primary)], primary))
            strips.push_back(s);
    for (int i = 0; i < static_cast<int>(screens.size()); ++i)
        if (i != primary)
            for (const Strip& s : StripsOf(screens[static_cast<size_t>(i)], i))
                strips.push_back(s);

    // Without a tray icon, the first strip wins: the primary screen's bottom strip if it has one.
    const Strip* chosen = strips.empty() ? nullptr : &strips.front();
    if (trayIcon && !strips.empty()) {
        const int cx = trayIcon->Left + trayIcon->Width() / 2;
        const int cy = trayIcon->Top + trayIcon->Height() / 2;
        int best = -1;
        for (const Strip& s : strips) {
            const int d = Distance(s.rect, cx, cy);
            // The strict < keeps the earlier strip on a tie, so the primary screen and the bottom
            // edge are preferred.
            if (best < 0 || d < best) {
                best = d;
                chosen = &s;
            }
        }
    }

    if (chosen) {
        FFound = true;
        // In this code, auto-hide stays false and a found panel is taken as always on top.
        FAlwaysOnTop = true;
        FWindowRect = chosen->rect;
        FMonitor = chosen->screen;
        FMonitorRect = screens[static_cast<size_t>(chosen->screen)].Geometry;
        FAvailableRect = screens[static_cast<size_t>(chosen->screen)].Available;
    } else if (!screens.empty()) {
        // No panel: empty rectangles against the primary screen.
        const TRect& g = screens[static_cast<size_t>(primary)].Geometry;
        // The fallback monitor rectangle sits at 0,0 with the primary screen's size, whatever that
        // screen's position.
        FMonitorRect = {0, 0, g.Width(), g.Height()};
        FAvailableRect = FMonitorRect;
    }
    FClientRect = {0, 0, FWindowRect.Width(), FWindowRect.Height()};
    FEdge = EdgeOf(FWindowRect, FMonitorRect);

    if (FFound) {
        TRect tray;
        // A tray icon whose centre lies in the chosen panel is used as it is. Otherwise the tray
        // is estimated at the panel's right or bottom end, at most six panel thicknesses long; a
        // 1920×40 bottom panel gives {1680,1040,1920,1080}.
        if (trayIcon && Contains(FWindowRect, trayIcon->Left + trayIcon->Width() / 2, trayIcon->Top + trayIcon->Height() / 2)) {
            tray = *trayIcon;
        } else {
            // The notification area sits at the far end of the panel.
            const TRect& t = FWindowRect;
            if (FEdge == EdgeTop || FEdge == EdgeBottom) {
                const int w = std::min(t.Width(), std::max(1, t.Height()) * 6);
                tray = {t.Right - w, t.Top, t.Right, t.Bottom};
            } else {
                const int h = std::min(t.Height(), std::max(1, t.Width()) * 6);
                tray = {t.Left, t.Bottom - h, t.Right, t.Bottom};
            }
        }
        FTrayWindowRect = tray;
        FTrayClientRect = {0, 0, tray.Width(), tray.Height()};
    }
}

// Places the window in the monitor corner at the panel's far end, against the panel's inner side.
// Example: a 300×100 window beside a bottom panel at y 1040, on a monitor ending at x 1920, goes
// to (1620,940).
QPoint TTaskBar::PlaceWindow(QSize size) const
{
    const TRect& t = FWindowRect;
    const TRect& m = FMonitorRect;
    const int w = size.width();
    const int h = size.height();
    switch (FEdge) {
    case EdgeLeft: return {t.Right, m.Bottom - h};
    case EdgeTop: return {m.Right - w, t.Bottom};
    case EdgeRight: return {t.Left - w, m.Bottom - h};
    default: return {m.Right - w, t.Top - h};
    }
}

// Measures from where a 1×1 window would go to the far side of the available area, and a negative
// result gives 0. Example: with a bottom panel at y 1040 and an available top of 0, y is 1039 and
// the room is 1040.
int TTaskBar::StackRoom() const
{
    const QSize one(1, 1);
    const QPoint at = PlaceWindow(one);
    // Windows stack downwards from a panel at the top, upwards otherwise.
    const int room = FEdge == EdgeTop ? FAvailableRect.Bottom - at.y() : at.y() + one.height() - FAvailableRect.Top;
    return std::max(room, 0);
}

} // namespace orlinda
