#include "ui/shell/DesktopScheme.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QGuiApplication>
#include <QStyleHints>
#include <QtGlobal>

#include <algorithm>
#include <cctype>

namespace orlinda {

namespace {

const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString kNameSpace = QStringLiteral("org.freedesktop.appearance");
const QString kKey = QStringLiteral("color-scheme");
// A portal that does not answer within this time is taken as missing: the start does not wait.
constexpr int kPortalTimeoutMs = 1500;

// The value inside however many variants wrap it (Read wraps it twice, ReadOne once).
QVariant Unwrap(QVariant value)
{
    for (int depth = 0; depth < 4 && value.metaType() == QMetaType::fromType<QDBusVariant>(); ++depth)
        value = value.value<QDBusVariant>().variant();
    return value;
}

std::optional<bool> FromVariant(const QVariant& wrapped)
{
    const QVariant value = Unwrap(wrapped);
    bool ok = false;
    const unsigned number = value.toUInt(&ok);
    if (!ok)
        return std::nullopt;
    return PortalSchemeIsDark(number);
}

// Qt's own reading of the desktop, where this Qt has one.
std::optional<bool> QtSchemeIsDark()
{
#if QT_VERSION >= QT_VERSION_CHECK(6, 5, 0)
    switch (QGuiApplication::styleHints()->colorScheme()) {
    case Qt::ColorScheme::Dark: return true;
    case Qt::ColorScheme::Light: return false;
    default: return std::nullopt;
    }
#else
    return std::nullopt;
#endif
}

} // namespace

TColorScheme ColorSchemeFromSetting(const std::string& value)
{
    std::string lower = value;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    if (lower == "light")
        return TColorScheme::Light;
    if (lower == "dark")
        return TColorScheme::Dark;
    return TColorScheme::System;
}

std::string ColorSchemeSetting(TColorScheme scheme)
{
    switch (scheme) {
    case TColorScheme::Light: return "light";
    case TColorScheme::Dark: return "dark";
    case TColorScheme::System: break;
    }
    return "system";
}

std::optional<bool> PortalSchemeIsDark(unsigned value)
{
    if (value == 1)
        return true;
    if (value == 2)
        return false;
    return std::nullopt;
}

TDesktopScheme::TDesktopScheme(bool platformDark, QObject* parent) : QObject(parent), platformDark_(platformDark)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected()) {
        // Read first, then listen: Qt 6.4 was seen to refuse listening on a connection just
        // opened that had made no call yet.
        ReadPortal();
        bus.connect(kService, kPath, kInterface, QStringLiteral("SettingChanged"), this,
                    SLOT(PortalSettingChanged(QString,QString,QDBusVariant)));
    }
#if QT_VERSION >= QT_VERSION_CHECK(6, 5, 0)
    connect(QGuiApplication::styleHints(), &QStyleHints::colorSchemeChanged, this, [this] { Set(portal_); });
#endif
    last_ = Dark();
}

TDesktopScheme::~TDesktopScheme() = default;

bool TDesktopScheme::Dark() const
{
    if (portal_)
        return *portal_;
    if (const auto qt = QtSchemeIsDark())
        return *qt;
    return platformDark_;
}

void TDesktopScheme::ReadPortal()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    // ReadOne is the portal's newer call; older portals know Read only.
    for (const char* method : {"ReadOne", "Read"}) {
        QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QString::fromLatin1(method));
        call << kNameSpace << kKey;
        const QDBusMessage reply = bus.call(call, QDBus::Block, kPortalTimeoutMs);
        if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()) {
            portalSeen_ = true;
            portal_ = FromVariant(reply.arguments().constFirst());
            return;
        }
        // No portal at all, or it did not answer in time: asking again would only wait again.
        const QString error = reply.errorName();
        if (error != QLatin1String("org.freedesktop.DBus.Error.UnknownMethod") &&
            error != QLatin1String("org.freedesktop.portal.Error.NotFound"))
            return;
    }
}

void TDesktopScheme::PortalSettingChanged(const QString& nameSpace, const QString& key, const QDBusVariant& value)
{
    if (nameSpace != kNameSpace || key != kKey)
        return;
    portalSeen_ = true;
    Set(FromVariant(QVariant::fromValue(value)));
}

void TDesktopScheme::Set(std::optional<bool> portal)
{
    portal_ = portal;
    const bool dark = Dark();
    if (dark != last_) {
        last_ = dark;
        emit Changed(dark);
    }
}

} // namespace orlinda
