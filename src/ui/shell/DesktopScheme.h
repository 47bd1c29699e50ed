#pragma once
// Whether the desktop wants light or dark windows. Read from the XDG desktop portal
// (org.freedesktop.portal.Settings, "org.freedesktop.appearance" / "color-scheme": 1 dark,
// 2 light, 0 no preference) over the session bus, followed live through its SettingChanged
// signal; where the portal has no preference or is missing, Qt's own reading of the desktop
// (Qt 6.5 and newer) or the lightness of the platform's palette as it was at start.
#include <QDBusVariant>
#include <QObject>
#include <QString>

#include <optional>
#include <string>



namespace orlinda {

// The user's choice in the settings (key ColorScheme): follow the desktop, or force one.
enum class TColorScheme { System, Light, Dark };
// "light" and "dark" (any case) force one; anything else, missing included, follows the desktop.
TColorScheme ColorSchemeFromSetting(const std::string& value);
std::string ColorSchemeSetting(TColorScheme scheme);

// The portal's color-scheme value: true dark, false light, nullopt no preference (or a
// value the portal does not define).
std::optional<bool> PortalSchemeIsDark(unsigned value);

class TDesktopScheme : public QObject {
    Q_OBJECT
public:
    // platformDark: the platform palette's verdict, taken before the program set its own.
    explicit TDesktopScheme(bool platformDark, QObject* parent = nullptr);
    ~TDesktopScheme() override;

    // The desktop's wish as last known.
    bool Dark() const;
    // The portal answered (and is listened to).
    bool PortalSeen() const { return portalSeen_; }

signals:
    void Changed(bool dark);

private slots:
    void PortalSettingChanged(const QString& nameSpace, const QString& key, const QDBusVariant& value);

private:
    void ReadPortal();
    void Set(std::optional<bool> portal);

    bool platformDark_;
    bool portalSeen_ = false;
    std::optional<bool> portal_;
    bool last_ = false;
};

} // namespace orlinda
