/*
 * Keeps a stack of notification windows for one panel. Each incoming notice becomes an entry with
 * a fresh key. layout_ (a TNoticeStack) decides which keys get a place and at what offset, within
 * the room the first window reports, and Arrange gives each newly placed entry a window, reusing
 * an available one before making another. A window closing reaches Closing through the hook Adopt
 * installs, which drops its entry and key and arranges again so a waiting entry can take the freed
 * place. An entry with a null window is one still waiting, and every removal takes it out of
 * entries_ and layout_ together so the two stay in step.
 */
#include "ui/dialogs/NotificationStack.h"

#include "model/NotificationTexts.h"
#include "ui/dialogs/DlgNotifications.h"

#include <QAccessible>
#include <QAccessibleWidget>

#include <algorithm>
#include <utility>
#include <vector>

namespace orlinda {

namespace {

// Qt asks each installed factory for an interface by class name; returning nullptr lets other
// factories or Qt's defaults answer. Only widget objects whose class name is the fully qualified
// notification dialog get the alert role.
QAccessibleInterface* NoticeAccessibility(const QString& className, QObject* object)
{
    if (className == QLatin1String("orlinda::TdlgNotifications") && object && object->isWidgetType())
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::AlertMessage);
    return nullptr;
}

} // namespace

TNotificationStack::TNotificationStack(TdlgNotifications* first, QObject* parent) : QObject(parent), first_(first)
{
    Adopt(first_);
}

void TNotificationStack::Adopt(TdlgNotifications* window)
{
    // The hook captures both this and the window, so Closing gets told which window closed and can
    // find its entry by pointer.
    window->OnClosing = [this, window] { Closing(window); };
}

TNotificationStack::~TNotificationStack() = default;

void TNotificationStack::InstallAccessibility()
{
    // Process-wide: the first stack to call installs the factory and later calls do nothing, so
    // the factory is registered once.
    static bool installed = false;
    if (!installed) {
        installed = true;
        QAccessible::installFactory(NoticeAccessibility);
    }
}

std::vector<TdlgNotifications*> TNotificationStack::Windows() const
{
    // The first window always leads, then the extra windows in the order FreeWindow made them.
    std::vector<TdlgNotifications*> all{first_};
    for (const auto& w : more_)
        all.push_back(w.get());
    return all;
}

void TNotificationStack::SetOnAction(std::function<bool(int32_t, int)> onAction)
{
    // Kept so windows made later by FreeWindow get the same handler as the ones that exist now.
    onAction_ = std::move(onAction);
    for (TdlgNotifications* w : Windows())
        w->OnAction = onAction_;
}

TdlgNotifications* TNotificationStack::FreeWindow()
{
    // The first available window in Windows() order is reused, so the main window is preferred; a
    // new window is made only when none is available.
    for (TdlgNotifications* w : Windows())
        if (w->Available())
            return w;
    auto w = factory_ ? factory_() : std::make_unique<TdlgNotifications>();
    // Numbering starts at 2 because the first window counts as 1: with more_ empty the new window
    // is named "dlgNotifications2".
    w->setObjectName(QStringLiteral("dlgNotifications%1").arg(more_.size() + 2));
    w->OnAction = onAction_;
    w->SetButtonImages(images_);
    Adopt(w.get());
    more_.push_back(std::move(w));
    return more_.back().get();
}

bool TNotificationStack::ShowNotification(const TNotification& notification)
{
    // Set even when the notice has to wait, so CurrentID reports the latest notice given, not the
    // latest one on screen.
    currentID_ = notification.FID;
    // Keys grow per stack and are never reused, so entries and layout places match one to one even
    // when two notices share an FID.
    const int32_t key = nextKey_++;
    entries_.push_back({key, notification, nullptr});
    layout_.Add(key, TdlgNotifications::DesignHeightFor(notification));
    Arrange();
    return false;
}

void TNotificationStack::Arrange()
{
    // A nested call while a pass runs returns at once instead of starting a second pass over the
    // same entries.
    if (arranging_)
        return;
    arranging_ = true;
    // The room is read fresh on every pass, so a change in the free screen area takes effect at
    // the next arrangement.
    layout_.SetRoom(first_->StackRoom());
    const std::vector<TNoticeStack::TPlace> placed = layout_.Placed();
    const int waiting = static_cast<int>(layout_.Waiting().size());
    for (size_t i = 0; i < placed.size(); ++i) {
        auto entry = std::find_if(entries_.begin(), entries_.end(),
                                  [&](const TEntry& e) { return e.key == placed[i].key; });
        // A place whose key has no entry is skipped.
        if (entry == entries_.end())
            continue;
        const bool last = i + 1 == placed.size();
        TdlgNotifications* w = entry->window;
        // A null window means the entry was waiting and has just got a place: it takes a free
        // window, cleared of any count line, moved to its offset, and only then given the notice.
        if (!w) {
            w = FreeWindow();
            entry->window = w;
            w->SetMoreText({});
            w->SetStackOffset(placed[i].offset);
            w->ShowNotification(entry->notice);
        } else {
            w->SetStackOffset(placed[i].offset);
        }
        // Only the last placed window carries the waiting count; every other one is cleared. With
        // 3 placed and 5 waiting, windows 1 and 2 show no line and window 3 shows
        // MoreNoticesText(5); when window 3 closes the line moves to the new last window.
        w->SetMoreText(last ? QString::fromStdU16String(MoreNoticesText(waiting)) : QString());
    }
    arranging_ = false;
}

void TNotificationStack::Closing(TdlgNotifications* window)
{
    auto entry = std::find_if(entries_.begin(), entries_.end(), [window](const TEntry& e) { return e.window == window; });
    // A window with no entry, for example one whose entry is already gone, is ignored.
    if (entry == entries_.end())
        return;
    layout_.Remove(entry->key);
    entries_.erase(entry);
    // Arrange only touches windows that are still placed, so the closing window's count line is
    // cleared here.
    window->SetMoreText({});
    Arrange();
}

bool TNotificationStack::IsAbout(const TNotification& notice, int32_t id)
{
    // A notice is about an id when the id is its own FID or one of its Members.
    return notice.FID == id || std::find(notice.Members.begin(), notice.Members.end(), id) != notice.Members.end();
}

void TNotificationStack::CloseNotification()
{
    // The waiting ones go first, so that none comes up as the others close.
    std::erase_if(entries_, [this](const TEntry& e) {
        // Entries that have a window are left alone here; they go when their windows close below.
        if (e.window)
            return false;
        layout_.Remove(e.key);
        return true;
    });
    for (TdlgNotifications* w : Windows())
        w->CloseNotification();
}

bool TNotificationStack::IsShowing(int32_t id) const
{
    // Windows are asked first; the second loop covers only the waiting entries, which no window
    // can report.
    for (TdlgNotifications* w : Windows())
        if (w->Shows(id))
            return true;
    for (const TEntry& e : entries_)
        if (!e.window && IsAbout(e.notice, id))
            return true;
    return false;
}

void TNotificationStack::CloseNotification(int32_t id)
{
    // Matching waiting entries are dropped silently, windows showing the id are closed, and
    // Arrange then refreshes the waiting count on the last window.
    std::erase_if(entries_, [this, id](const TEntry& e) {
        if (e.window || !IsAbout(e.notice, id))
            return false;
        layout_.Remove(e.key);
        return true;
    });
    for (TdlgNotifications* w : Windows())
        if (w->Shows(id))
            w->CloseNotification();
    Arrange();
}

} // namespace orlinda
