#pragma once
// The notices shown by the desktop's own notification server (org.freedesktop.Notifications)
// when the user prefers them: a second presenter of the same notice. The notice's title and
// text go to the server with the program's icon, its buttons as actions where the server
// offers actions, and an action reports the same answer code as the window's button. Where
// the server has no actions, closing the notification by a click opens the program's own
// notice; where there is no server or the user keeps the program's windows, the program's
// own windows show the notice. The same notice coming again replaces its earlier one.
#include "model/NotificationWindow.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <map>

namespace orlinda {

// An action offered to the server: its key (the answer code, or "default" for a click on
// the notification) and its caption.
struct TNoticeAction {
    QString key;
    QString caption;
};
// The actions of a notice, most used first: its buttons but "Помощь..." and "Удалить...",
// and for a reminder the snooze menu's "Через 10 минут" as "Напомнить через 10 минут".
std::vector<TNoticeAction> NoticeActions(const TNotification& notice);
// The notice's body as the server shows it: plain text, escaped where the server reads markup.
QString NoticeBody(const TNotification& notice, bool markup);

class TDesktopNotices : public QObject, public NotificationWindow {
    Q_OBJECT
public:
    // own: the program's windows (not owned), for when the desktop cannot show a notice.
    explicit TDesktopNotices(NotificationWindow* own, QObject* parent = nullptr);
    ~TDesktopNotices() override;

    // The answer to a notice, the same the windows report (true: answered, it may go).
    std::function<bool(int32_t id, int code)> OnAction;
    // Whether the user wants the desktop's notifications (default: the setting).
    void SetWanted(std::function<bool()> wanted) { wanted_ = std::move(wanted); }

    // --- NotificationWindow ------------------------------------------------------------
    bool Available() const override { return true; }
    int32_t CurrentID() const override { return currentID_; }
    bool ShowNotification(const TNotification& notification) override;
    void CloseNotification() override;
    bool Stacks() const override { return true; }
    bool IsShowing(int32_t id) const override;
    void CloseNotification(int32_t id) override;

    // The server's number of the notification about this record; 0 when there is none.
    uint32_t ServerID(int32_t id) const;

private slots:
    void ActionInvoked(uint id, const QString& key);
    void NotificationClosed(uint id, uint reason);

private:
    struct TShown {
        TNotification notice;
        uint32_t serverID = 0;
        bool actions = false;
    };
    // Sends the notice to the server (replacing one shown before); false when it cannot.
    bool Send(const TNotification& notice);
    QStringList Capabilities() const;
    std::map<int32_t, TShown>::iterator FindByServerID(uint id);
    void ShowOwn(const TNotification& notice);

    NotificationWindow* own_;
    std::function<bool()> wanted_;
    std::map<int32_t, TShown> shown_;  // by the notice's FID
    int32_t currentID_ = -1;
    bool listening_ = false;
};

} // namespace orlinda
