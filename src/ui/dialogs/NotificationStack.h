#pragma once
// The notices on screen: one window per notification, stacked away from the panel so that
// none covers another, so that a reminder never waits behind a holiday notice nobody has
// answered. The first window is the main window's own; more are made as they are needed
// and used again once closed. Each window is exposed to assistive technology as an alert.
#include "model/NotificationWindow.h"

#include <QObject>

#include <functional>
#include <memory>
#include <vector>

namespace orlinda {

class TImageList;
class TdlgNotifications;

class TNotificationStack : public QObject, public NotificationWindow {
    Q_OBJECT
public:
    // first: the window that takes the first notice (not owned).
    explicit TNotificationStack(TdlgNotifications* first, QObject* parent = nullptr);
    ~TNotificationStack() override;

    // --- NotificationWindow ------------------------------------------------------------
    bool Available() const override { return true; }
    int32_t CurrentID() const override { return currentID_; }
    bool ShowNotification(const TNotification& notification) override;
    // Closes them all.
    void CloseNotification() override;
    bool Stacks() const override { return true; }
    bool IsShowing(int32_t id) const override;
    void CloseNotification(int32_t id) override;

    // Every window reports its answers here.
    void SetOnAction(std::function<bool(int32_t id, int code)> onAction);
    void SetButtonImages(TImageList* images) { images_ = images; }
    // Makes the windows after the first (tests give them their own panel and sound).
    void SetWindowFactory(std::function<std::unique_ptr<TdlgNotifications>()> factory)
    {
        factory_ = std::move(factory);
    }
    // The windows, the first one first.
    std::vector<TdlgNotifications*> Windows() const;

    // The accessible role of a notice: an alert.
    static void InstallAccessibility();

private:
    TdlgNotifications* FreeWindow();

    TdlgNotifications* first_;
    std::vector<std::unique_ptr<TdlgNotifications>> more_;
    std::function<bool(int32_t, int)> onAction_;
    TImageList* images_ = nullptr;
    std::function<std::unique_ptr<TdlgNotifications>()> factory_;
    int32_t currentID_ = -1;
};

} // namespace orlinda
