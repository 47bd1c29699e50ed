#pragma once
// The notices on screen: one window per notification, stacked away from the panel so that
// none covers another, so that a reminder never waits behind a holiday notice nobody has
// answered. As many stand as the screen's free area holds; the rest wait, the last notice
// that stands says how many ("ещё 5 напоминаний"), and as notices close the others close
// up and the waiting ones come up in turn (TNoticeStack places them). The first window is
// the main window's own; more are made as they are needed and used again once closed.
// Each window is exposed to assistive technology as an alert.
#include "model/NoticeStack.h"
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
    // Closes them all, the waiting ones too.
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
    // The notices that wait for room.
    int WaitingCount() const { return static_cast<int>(layout_.Waiting().size()); }

    // The accessible role of a notice: an alert.
    static void InstallAccessibility();

private:
    struct TEntry {
        int32_t key = 0;
        TNotification notice;
        TdlgNotifications* window = nullptr;  // null while it waits
    };
    TdlgNotifications* FreeWindow();
    void Adopt(TdlgNotifications* window);
    // Puts every notice where the layout says: windows move, waiting ones come up.
    void Arrange();
    void Closing(TdlgNotifications* window);
    static bool IsAbout(const TNotification& notice, int32_t id);

    TdlgNotifications* first_;
    std::vector<std::unique_ptr<TdlgNotifications>> more_;
    std::function<bool(int32_t, int)> onAction_;
    TImageList* images_ = nullptr;
    std::function<std::unique_ptr<TdlgNotifications>()> factory_;
    int32_t currentID_ = -1;
    std::vector<TEntry> entries_;  // in the order they came
    TNoticeStack layout_;
    int32_t nextKey_ = 1;
    bool arranging_ = false;
};

} // namespace orlinda
