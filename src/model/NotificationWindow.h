#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace orlinda {

class TSnoozeMenu;

// What the project hands to the notification window for one event.
struct TNotification {
    int32_t FID = -1;          // the reminder's or holiday binding's identifier
    std::u16string Caption;
    std::u16string Text;       // HTML body
    int CloseCode = 0;         // the action code the "x" reports
    std::string Sound;         // "on|plays|pause|file" (Windows-1251 path); empty: silent
    const TSnoozeMenu* Menu = nullptr;     // the snooze menu, with its entries' visibility set
    std::u16string MenuButton;             // "code|image|hint" of the menu button; empty: none
    std::array<std::u16string, 5> Buttons; // "code|image|hint" each; empty: the button is hidden
    // The holiday bindings of a notice that lists several (FID is the first of them); the
    // body links each one's "Поздравить..." as kCongratulateLink + its identifier.
    std::vector<int32_t> Members;
};

// A link in a notice's body that congratulates on one of the holidays it lists.
inline constexpr char kCongratulateLink[] = "orlinda:congratulate:";

// The notification windows of the program, as the project sees them. The desktop program
// stacks one window per notification (so a reminder never waits behind a holiday notice);
// headless runs use THeadlessNotificationWindow, which shows one at a time.
class NotificationWindow {
public:
    virtual ~NotificationWindow() = default;
    // True while another notification may be shown.
    virtual bool Available() const = 0;
    // The identifier of the notification on show (or last shown).
    virtual int32_t CurrentID() const = 0;
    // Shows the notification and returns false; returns true (busy) and does nothing
    // while the window is not available.
    virtual bool ShowNotification(const TNotification& notification) = 0;
    // Closes the window without reporting an action.
    virtual void CloseNotification() = 0;
    // Several notifications may be on screen at once: every due event gets its own, and
    // the holidays due in one scan come together in one.
    virtual bool Stacks() const { return false; }
    // A notification about this reminder or binding is on screen.
    virtual bool IsShowing(int32_t id) const { return !Available() && CurrentID() == id; }
    // Closes the notification about this record, if one is on screen.
    virtual void CloseNotification(int32_t id)
    {
        if (IsShowing(id))
            CloseNotification();
    }
};

// A window without a screen: keeps what it was handed and is busy until closed; or,
// stacking, keeps every notification on show until it is closed.
class THeadlessNotificationWindow : public NotificationWindow {
public:
    bool Available() const override { return stacks_ || available_; }
    int32_t CurrentID() const override { return currentID_; }
    bool ShowNotification(const TNotification& notification) override;
    void CloseNotification() override
    {
        available_ = true;
        showing_.clear();
    }
    bool Stacks() const override { return stacks_; }
    bool IsShowing(int32_t id) const override;
    void CloseNotification(int32_t id) override;

    void SetStacks(bool stacks) { stacks_ = stacks; }
    // The last notification shown, if any.
    const std::optional<TNotification>& Last() const { return last_; }
    int ShownCount() const { return shown_; }
    // The notifications on show (stacking).
    const std::vector<TNotification>& Showing() const { return showing_; }

private:
    bool available_ = true;
    bool stacks_ = false;
    int32_t currentID_ = -1;
    int shown_ = 0;
    std::optional<TNotification> last_;
    std::vector<TNotification> showing_;
};

} // namespace orlinda
