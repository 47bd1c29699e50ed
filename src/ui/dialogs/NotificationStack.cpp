#include "ui/dialogs/NotificationStack.h"

#include "ui/dialogs/DlgNotifications.h"

#include <QAccessible>
#include <QAccessibleWidget>

#include <algorithm>
#include <utility>
#include <vector>

namespace orlinda {

namespace {

// The gap between two stacked notices.
constexpr int kGap = 4;

QAccessibleInterface* NoticeAccessibility(const QString& className, QObject* object)
{
    if (className == QLatin1String("orlinda::TdlgNotifications") && object && object->isWidgetType())
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::AlertMessage);
    return nullptr;
}

} // namespace

TNotificationStack::TNotificationStack(TdlgNotifications* first, QObject* parent) : QObject(parent), first_(first) {}

TNotificationStack::~TNotificationStack() = default;

void TNotificationStack::InstallAccessibility()
{
    static bool installed = false;
    if (!installed) {
        installed = true;
        QAccessible::installFactory(NoticeAccessibility);
    }
}

std::vector<TdlgNotifications*> TNotificationStack::Windows() const
{
    std::vector<TdlgNotifications*> all{first_};
    for (const auto& w : more_)
        all.push_back(w.get());
    return all;
}

void TNotificationStack::SetOnAction(std::function<bool(int32_t, int)> onAction)
{
    onAction_ = std::move(onAction);
    for (TdlgNotifications* w : Windows())
        w->OnAction = onAction_;
}

TdlgNotifications* TNotificationStack::FreeWindow()
{
    for (TdlgNotifications* w : Windows())
        if (w->Available())
            return w;
    auto w = factory_ ? factory_() : std::make_unique<TdlgNotifications>();
    w->setObjectName(QStringLiteral("dlgNotifications%1").arg(more_.size() + 2));
    w->OnAction = onAction_;
    w->SetButtonImages(images_);
    more_.push_back(std::move(w));
    return more_.back().get();
}

bool TNotificationStack::ShowNotification(const TNotification& notification)
{
    TdlgNotifications* w = FreeWindow();
    currentID_ = notification.FID;
    const bool busy = w->ShowNotification(notification);
    // The lowest place free of the notices on screen, for this one's height.
    std::vector<std::pair<int, int>> taken;  // from, to (pixels away from the panel)
    for (TdlgNotifications* other : Windows())
        if (other != w && !other->Available())
            taken.emplace_back(other->StackOffset(), other->StackOffset() + other->DesignHeight() + kGap);
    std::sort(taken.begin(), taken.end());
    int offset = 0;
    for (const auto& [from, to] : taken)
        if (offset + w->DesignHeight() + kGap > from && offset < to)
            offset = to;
    w->SetStackOffset(offset);
    return busy;
}

void TNotificationStack::CloseNotification()
{
    for (TdlgNotifications* w : Windows())
        w->CloseNotification();
}

bool TNotificationStack::IsShowing(int32_t id) const
{
    for (TdlgNotifications* w : Windows())
        if (w->Shows(id))
            return true;
    return false;
}

void TNotificationStack::CloseNotification(int32_t id)
{
    for (TdlgNotifications* w : Windows())
        if (w->Shows(id))
            w->CloseNotification();
}

} // namespace orlinda
