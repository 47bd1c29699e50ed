#include "ui/prefs/PrefGeneralPage.h"

#include "core/Scramble.h"
#include "model/Autostart.h"
#include "model/Settings.h"
#include "model/SettingsKeys.h"
#include "ui/main/MainWindowHooks.h"
#include "ui/shell/SchemeSkin.h"
#include "ui/shell/Skins.h"
#include "ui/support/Captions.h"
#include "ui/support/FormRows.h"
#include "ui/support/Text.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

#include <algorithm>
#include <tuple>
#include <vector>

namespace orlinda {

namespace {

namespace text {
const QString Connection = QStringLiteral("Подключение к интернету:");
const QString ConnectionHint =
    QStringLiteral("Укажите какие параметры должна использовать программа для подключения к интернету");
const QString Direct = QStringLiteral("Прямое подключение");
const QString Proxy = QStringLiteral("Подключение через прокси-сервер");
const QString Host = QStringLiteral("Адрес прокси:");
const QString Port = QStringLiteral("Порт:");
const QString User = QStringLiteral("Логин прокси:");
const QString Password = QStringLiteral("Пароль прокси:");
const QString Look = QStringLiteral("Внешний вид и поведение программы:");
const QString Skin = QStringLiteral("Тема оформления:");
const QString Scheme = QStringLiteral("Оформление:");
const QString SchemeSystem = QStringLiteral("как в системе");
const QString SchemeLight = QStringLiteral("светлое");
const QString SchemeDark = QStringLiteral("тёмное");
const QString SchemeHint = QStringLiteral("Светлое или тёмное оформление выбирается для темы «Системное»");
const QString Notices = QStringLiteral("Уведомления:");
const QString NoticesOwn = QStringLiteral("окна Орлинды");
const QString NoticesDesktop = QStringLiteral("уведомления рабочего стола");
const QString CloseToTray = QStringLiteral("Сворачивать окно в область уведомлений при закрытии");
const QString Autostart = QStringLiteral("Запускать программу на старте системы");
const QString Minimize = QStringLiteral("Сворачивать программу при запуске");
const QString NameDaysForAll = QStringLiteral("Поздравлять с именинами всех, чьё имя есть в святцах");
} // namespace text

std::vector<TPrefGeneralPage*>& LivePages()
{
    static std::vector<TPrefGeneralPage*> pages;
    return pages;
}

} // namespace

TPrefGeneralPage::TPrefGeneralPage(const TPrefContext& context, QWidget* parent)
    : TPrefPage(PrefGeneral, context, parent)
{
    setObjectName(QStringLiteral("tsGeneral"));
    AddHeading(text::Connection);
    AddText(text::ConnectionHint);
    std::tie(direct_, proxy_) = AddChoice(text::Direct, "rbDirect", text::Proxy, "rbProxy");
    server_ = AddServerFields("Proxy", {text::Host, text::Port, text::User, text::Password});
    server_.grid->setContentsMargins(24, 0, 0, 0);

    Column()->addSpacing(12);
    AddHeading(text::Look);
    skin_ = new QComboBox(this);
    skin_->setObjectName(QStringLiteral("cbSkin"));
    skin_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    Column()->addLayout(MakeCaptionedRow(text::Skin, skin_, this));
    scheme_ = new QComboBox(this);
    scheme_->setObjectName(QStringLiteral("cbColorScheme"));
    scheme_->setToolTip(text::SchemeHint);
    // In the order of TColorScheme.
    scheme_->addItems({text::SchemeSystem, text::SchemeLight, text::SchemeDark});
    Column()->addLayout(MakeCaptionedRow(text::Scheme, scheme_, this));
    notices_ = new QComboBox(this);
    notices_->setObjectName(QStringLiteral("cbNotices"));
    notices_->addItems({text::NoticesOwn, text::NoticesDesktop});
    Column()->addLayout(MakeCaptionedRow(text::Notices, notices_, this));
    closeToTray_ = AddCheck(text::CloseToTray, "chkCloseToTray");
    autostart_ = AddCheck(text::Autostart, "chkAutostart");
    minimize_ = AddCheck(text::Minimize, "chkMinimizeOnStartup");
    nameDaysForAll_ = AddCheck(text::NameDaysForAll, "chkNameDaysForAll");
    Column()->addStretch(1);

    Fill();
    LivePages().push_back(this);

    connect(direct_, &QRadioButton::toggled, this, [this] { ConnectionChosen(); });
    for (QLineEdit* e : {server_.host, server_.port, server_.user, server_.password})
        connect(e, &QLineEdit::textChanged, this, [this] { ProxyEdited(); });
    connect(skin_, &QComboBox::activated, this, [this](int i) { SkinChosen(i); });
    connect(scheme_, &QComboBox::activated, this, [this](int i) { SchemeChosen(i); });
    connect(notices_, &QComboBox::activated, this, [this](int i) {
        if (Filling())
            return;
        Settings().SetBool(SettingsKey::DesktopNotifications, i == 1);
        SaveSettings();
    });
    // A skin chosen elsewhere shows here too.
    connect(&TSkinManager::Instance(), &TSkinManager::AfterChange, this, [this](const QString& name) {
        const QSignalBlocker block(skin_);
        skin_->setCurrentIndex(skin_->findData(name));
        EnableScheme();
    });
    StoreOnToggle(closeToTray_, SettingsKey::CloseToTray);
    StoreOnToggle(minimize_, SettingsKey::MinimizeOnStartup);
    StoreOnToggle(nameDaysForAll_, SettingsKey::NameDaysForAll);
    connect(autostart_, &QCheckBox::toggled, this, [this](bool on) {
        if (!Filling())
            SetAutostart(on);
    });
}

TPrefGeneralPage::~TPrefGeneralPage()
{
    auto& pages = LivePages();
    pages.erase(std::remove(pages.begin(), pages.end(), this), pages.end());
}

void TPrefGeneralPage::DoFill()
{
    const TOptionsList& s = Settings();
    autostart_->setChecked(IsAutostart());
    minimize_->setChecked(s.GetBool(SettingsKey::MinimizeOnStartup));
    closeToTray_->setChecked(s.GetBool(SettingsKey::CloseToTray));
    nameDaysForAll_->setChecked(s.GetBool(SettingsKey::NameDaysForAll));
    (s.GetBool(SettingsKey::UseProxy) ? proxy_ : direct_)->setChecked(true);
    server_.host->setText(FromCp1251(s.GetValue(SettingsKey::ProxyHost)));
    server_.port->setText(FromCp1251(s.GetValue(SettingsKey::ProxyPort)));
    server_.user->setText(FromCp1251(s.GetValue(SettingsKey::ProxyUser)));
    server_.password->setText(FromCp1251(PlainPassword(s.GetValue(SettingsKey::ProxyPass))));
    scheme_->setCurrentIndex(static_cast<int>(ColorSchemeFromSetting(s.GetValue(SettingsKey::ColorScheme))));
    notices_->setCurrentIndex(s.GetBool(SettingsKey::DesktopNotifications) ? 1 : 0);
    ReloadSkinList();
}

void TPrefGeneralPage::ReloadSkinList()
{
    const QSignalBlocker block(skin_);
    TSkinManager& skins = TSkinManager::Instance();
    skin_->clear();
    // Shown by their Russian names; the stored name stays the skin's own.
    for (const QString& name : skins.Names())
        skin_->addItem(TSkinManager::DisplayName(name), name);
    skin_->setCurrentIndex(skin_->findData(skins.CurrentName()));
    EnableScheme();
}

void TPrefGeneralPage::EnableScheme()
{
    scheme_->setEnabled(skin_->currentData().toString() == QLatin1String(kSystemSkin));
}

void TPrefGeneralPage::ReloadAllSkinLists()
{
    for (TPrefGeneralPage* page : LivePages())
        page->ReloadSkinList();
}

void TPrefGeneralPage::ConnectionChosen()
{
    if (Filling())
        return;
    Settings().SetBool(SettingsKey::UseProxy, proxy_->isChecked());
    if (context_.applyProxy)
        context_.applyProxy();
    SaveSettings();
}

void TPrefGeneralPage::ProxyEdited()
{
    if (Filling())
        return;
    TOptionsList& s = Settings();
    s.SetValue(SettingsKey::ProxyHost, ToCp1251(server_.host->text()));
    s.SetValue(SettingsKey::ProxyPort, ToCp1251(server_.port->text()));
    s.SetValue(SettingsKey::ProxyUser, ToCp1251(server_.user->text()));
    s.SetValue(SettingsKey::ProxyPass, Scramble(ToCp1251(server_.password->text()), kPasswordKey));
    if (context_.applyProxy)
        context_.applyProxy();
    SaveSettings();
}

void TPrefGeneralPage::SkinChosen(int index)
{
    if (Filling() || index < 0)
        return;
    const QString applied = TSkinManager::Instance().Apply(skin_->itemData(index).toString());
    Settings().SetValue(SettingsKey::Skin, ToCp1251(applied));
    SaveSettings();
}

void TPrefGeneralPage::SchemeChosen(int index)
{
    if (Filling() || index < 0)
        return;
    const auto scheme = static_cast<TColorScheme>(index);
    Settings().SetValue(SettingsKey::ColorScheme, ColorSchemeSetting(scheme));
    SaveSettings();
    TSkinManager::Instance().SetColorScheme(scheme);
}

} // namespace orlinda
