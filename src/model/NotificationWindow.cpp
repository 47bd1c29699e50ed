#include "model/NotificationWindow.h"

#include <algorithm>

namespace orlinda {

bool THeadlessNotificationWindow::ShowNotification(const TNotification& notification)
{
    if (!Available())
        return true;
    available_ = false;
    currentID_ = notification.FID;
    last_ = notification;
    showing_.push_back(notification);
    ++shown_;
    return false;
}

namespace {
bool Names(const TNotification& n, int32_t id)
{
    return n.FID == id || std::find(n.Members.begin(), n.Members.end(), id) != n.Members.end();
}
} // namespace

bool THeadlessNotificationWindow::IsShowing(int32_t id) const
{
    return std::any_of(showing_.begin(), showing_.end(), [id](const TNotification& n) { return Names(n, id); });
}

void THeadlessNotificationWindow::CloseNotification(int32_t id)
{
    showing_.erase(std::remove_if(showing_.begin(), showing_.end(), [id](const TNotification& n) { return Names(n, id); }),
                   showing_.end());
    if (showing_.empty())
        available_ = true;
}

} // namespace orlinda
