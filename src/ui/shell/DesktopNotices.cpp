#include "ui/shell/DesktopNotices.h"

#include "core/Log.h"
#include "model/NotificationTexts.h"
#include "model/Reminder.h"
#include "model/Settings.h"
#include "model/SettingsKeys.h"
#include "model/SnoozeMenu.h"
#include "ui/dialogs/DlgNotifications.h"
#include "ui/support/Text.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QTextDocument>
#include <QVariantMap>

#include <algorithm>

namespace orlinda {

namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = kService;
const QString kAppName = QStringLiteral("Орлинда");
const QString kIcon = QStringLiteral("orlinda");          // the icon the package installs
const QString kDesktopEntry = QStringLiteral("Orlinda");  // Orlinda.desktop
const QString kDefaultAction = QStringLiteral("default");
const QString kOpen = QStringLiteral("Открыть");
const QString kRemindAgain = QStringLiteral("Напомнить ");
// A server that does not answer within this time is taken as missing.
constexpr int kServerTimeoutMs = 2000;
// The snooze menu's entry the desktop offers as an action: "Через 10 минут".
constexpr int kSnoozeAction = 110;
// Why the server closed a notification.
constexpr uint kClosedByUser = 2;
constexpr uint kClosedByCall = 3;

int CodeOf(const char16_t* spec)
{
    return ParseButtonSpec(spec).code;
}

bool Names(const TNotification& n, int32_t id)
{
    return n.FID == id || std::find(n.Members.begin(), n.Members.end(), id) != n.Members.end();
}

// Takes the server's notification away; the server answers with NotificationClosed.
void CloseOnServer(uint id)
{
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("CloseNotification"));
    call << id;
    QDBusConnection::sessionBus().call(call, QDBus::NoBlock);
}

void LogFailure(const char* what, const QDBusMessage& reply)
{
    Log(std::string("Desktop notifications: ") + what + ": " + reply.errorName().toStdString() + " " +
        reply.errorMessage().toStdString());
}

} // namespace

std::vector<TNoticeAction> NoticeActions(const TNotification& notice)
{
    // Help opens a page and deleting asks first: both stay with the program's own notice.
    const int left[] = {CodeOf(notify::kReminderHelp), CodeOf(notify::kHolidayHelp), CodeOf(notify::kReminderDelete)};
    std::vector<TNoticeAction> actions;
    for (const std::u16string& spec : notice.Buttons) {
        const TButtonSpec button = ParseButtonSpec(spec);
        if (spec.empty() || button.code < 0 || std::find(std::begin(left), std::end(left), button.code) != std::end(left))
            continue;
        actions.push_back({QString::number(button.code), button.hint});
        // A reminder's "later" comes right after its "ОК".
        if (button.code == CodeOf(notify::kReminderOk) && notice.Menu && notice.Menu->IsShown(kSnoozeAction))
            if (const TSnoozeMenu::Entry* e = notice.Menu->Find(kSnoozeAction)) {
                QString when = QString::fromStdU16String(e->caption);
                if (!when.isEmpty())
                    when[0] = when[0].toLower();
                actions.push_back({QString::number(kSnoozeAction), kRemindAgain + when});
            }
    }
    return actions;
}

QString NoticeBody(const TNotification& notice, bool markup)
{
    QTextDocument document;
    document.setHtml(QString::fromStdU16String(notice.Text));
    const QString plain = document.toPlainText().trimmed();
    return markup ? plain.toHtmlEscaped() : plain;
}

TDesktopNotices::TDesktopNotices(NotificationWindow* own, QObject* parent)
    : QObject(parent), own_(own), wanted_([] { return Settings().GetBool(SettingsKey::DesktopNotifications); })
{
}

TDesktopNotices::~TDesktopNotices() = default;

QStringList TDesktopNotices::Capabilities() const
{
    const QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("GetCapabilities"));
    const QDBusMessage reply = QDBusConnection::sessionBus().call(call, QDBus::Block, kServerTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return {};
    return reply.arguments().constFirst().toStringList();
}

bool TDesktopNotices::Send(const TNotification& notice)
{
    // The session bus is opened when the first notice goes to the desktop, not before.
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return false;
    const QStringList capabilities = Capabilities();
    if (capabilities.isEmpty())
        return false;  // no server, or one that says nothing about itself
    // Listening comes after the first call: Qt 6.4 was seen to refuse it on a connection
    // just opened that had made no call yet.
    if (!listening_) {
        listening_ = bus.connect(kService, kPath, kInterface, QStringLiteral("ActionInvoked"), this,
                                 SLOT(ActionInvoked(uint,QString))) &&
                     bus.connect(kService, kPath, kInterface, QStringLiteral("NotificationClosed"), this,
                                 SLOT(NotificationClosed(uint,uint)));
        if (!listening_)
            return false;  // the answers could not come back
    }
    const bool actions = capabilities.contains(QStringLiteral("actions"));
    QStringList actionList;
    if (actions) {
        for (const TNoticeAction& a : NoticeActions(notice))
            actionList << a.key << a.caption;
        actionList << kDefaultAction << kOpen;
    }
    QVariantMap hints;
    hints.insert(QStringLiteral("desktop-entry"), kDesktopEntry);
    hints.insert(QStringLiteral("urgency"), QVariant::fromValue(uchar(1)));
    // The reminder's sound, played once by a server that plays sounds.
    const TSoundSetting sound = TSoundSetting::Parse(notice.Sound);
    if (sound.enabled && !sound.file.empty() && capabilities.contains(QStringLiteral("sound")))
        hints.insert(QStringLiteral("sound-file"), FromCp1251(sound.file));
    const auto earlier = shown_.find(notice.FID);
    const uint32_t replaces = earlier != shown_.end() ? earlier->second.serverID : 0;

    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Notify"));
    // Never expires: like the program's window, it waits for an answer.
    call << kAppName << replaces << kIcon << QString::fromStdU16String(notice.Caption)
         << NoticeBody(notice, capabilities.contains(QStringLiteral("body-markup"))) << actionList << hints << int(0);
    const QDBusMessage reply = QDBusConnection::sessionBus().call(call, QDBus::Block, kServerTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        LogFailure("Notify", reply);
        return false;
    }
    TShown shown;
    shown.notice = notice;
    shown.serverID = reply.arguments().constFirst().toUInt();
    shown.actions = actions;
    shown_[notice.FID] = std::move(shown);
    return true;
}

bool TDesktopNotices::ShowNotification(const TNotification& notification)
{
    currentID_ = notification.FID;
    if (wanted_ && wanted_() && Send(notification))
        return false;
    shown_.erase(notification.FID);
    return own_ ? own_->ShowNotification(notification) : false;
}

void TDesktopNotices::ShowOwn(const TNotification& notice)
{
    if (own_)
        own_->ShowNotification(notice);
}

std::map<int32_t, TDesktopNotices::TShown>::iterator TDesktopNotices::FindByServerID(uint id)
{
    return std::find_if(shown_.begin(), shown_.end(), [id](const auto& entry) { return entry.second.serverID == id; });
}

uint32_t TDesktopNotices::ServerID(int32_t id) const
{
    for (const auto& [fid, shown] : shown_)
        if (Names(shown.notice, id))
            return shown.serverID;
    return 0;
}

void TDesktopNotices::ActionInvoked(uint id, const QString& key)
{
    const auto it = FindByServerID(id);
    if (it == shown_.end())
        return;  // another program's notification
    const TNotification notice = it->second.notice;
    shown_.erase(it);
    if (key == kDefaultAction) {
        // A click on the notification: the program's own notice, with everything it offers.
        CloseOnServer(id);
        ShowOwn(notice);
        return;
    }
    bool ok = false;
    const int code = key.toInt(&ok);
    if (!ok)
        return;
    const bool answered = OnAction ? OnAction(notice.FID, code) : true;
    if (!answered)
        Send(notice);  // the answer asked to keep the notice (a question refused): it comes back
}

void TDesktopNotices::NotificationClosed(uint id, uint reason)
{
    const auto it = FindByServerID(id);
    if (it == shown_.end())
        return;  // answered already, or another program's
    const TShown closed = it->second;
    shown_.erase(it);
    if (reason == kClosedByCall)
        return;
    if (reason == kClosedByUser && closed.actions) {
        // Dismissed: what the window's "x" does.
        if (OnAction && !OnAction(closed.notice.FID, closed.notice.CloseCode))
            Send(closed.notice);
        return;
    }
    // Clicked where the server offers no actions, or gone unanswered: the program's own
    // notice takes over, so nothing due is lost.
    ShowOwn(closed.notice);
}

void TDesktopNotices::CloseNotification()
{
    for (const auto& [fid, shown] : shown_)
        CloseOnServer(shown.serverID);
    shown_.clear();
    if (own_)
        own_->CloseNotification();
}

bool TDesktopNotices::IsShowing(int32_t id) const
{
    return ServerID(id) != 0 || (own_ && own_->IsShowing(id));
}

void TDesktopNotices::CloseNotification(int32_t id)
{
    for (auto it = shown_.begin(); it != shown_.end();) {
        if (Names(it->second.notice, id)) {
            CloseOnServer(it->second.serverID);
            it = shown_.erase(it);
        } else {
            ++it;
        }
    }
    if (own_)
        own_->CloseNotification(id);
}

} // namespace orlinda
