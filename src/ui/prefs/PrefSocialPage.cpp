#include "ui/prefs/PrefSocialPage.h"

#include "core/Scramble.h"
#include "model/Settings.h"
#include "model/SettingsKeys.h"
#include "ui/lists/ImageIndex.h"
#include "ui/lists/ImageLists.h"
#include "ui/main/MainWindowHooks.h"
#include "ui/support/Captions.h"
#include "ui/support/Text.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include <algorithm>
#include <tuple>

namespace orlinda {

namespace {

namespace text {
const QString SignIn = QStringLiteral("Авторизация:");
const QString SignInText = QStringLiteral(
    "Для отправки поздравлений Вконтакте и в Одноклассниках, программе нужно заходить под Вашу учетную запись на "
    "соответствующем сайте. Вы можете либо указать параметры для авторизации здесь, либо один раз авторизоваться "
    "самостоятельно в собственном окне браузера OrlindaContact (оно видно, когда отмечена опция \"Наблюдать за "
    "отправкой поздравлений\"): это окно сохраняет cookies, и вход запоминается.");
const QString Vkontakte = QStringLiteral("Вконтакте");
const QString Odnoklassniki = QStringLiteral("Одноклассники");
// Each caption names its site: every field of the settings window has a name of its own.
const QString Email = QStringLiteral("E-mail Вконтакте:");
const QString VkPassword = QStringLiteral("Пароль Вконтакте:");
const QString Login = QStringLiteral("Логин в Одноклассниках:");
const QString OkPassword = QStringLiteral("Пароль в Одноклассниках:");
const QString Interactive = QStringLiteral("Наблюдать за отправкой поздравлений");
const QString InteractiveText = QStringLiteral(
    "При отправке поздравлений программа действует как человек: открывает страницу сайта в своём встроенном "
    "браузере, нажимает на нужные ссылки, вводит текст поздравления и т. д. Отметьте эту опцию, если хотите, "
    "чтобы окно браузера, в котором всё это происходит, было видно.");
} // namespace text

QLabel* Logo(int image, const QString& name, QWidget* parent)
{
    auto* l = new QLabel(parent);
    if (TImageLists::Instance().Loaded())
        l->setPixmap(TImageLists::Instance().Main.Pixmap(image));
    l->setToolTip(name);
    l->setAccessibleName(name);
    return l;
}

} // namespace

TPrefSocialPage::TPrefSocialPage(const TPrefContext& context, QWidget* parent)
    : TPrefPage(PrefSocial, context, parent)
{
    setObjectName(QStringLiteral("tsSocial"));
    AddHeading(text::SignIn);
    AddText(text::SignInText);
    auto* grid = new QGridLayout;
    // A site's logo beside its account's two boxes; the site's name describes both.
    auto addSite = [this, grid](int row, int logo, const QString& site, const QString& loginCaption,
                                const char* loginName, const QString& passwordCaption, const char* passwordName) {
        grid->addWidget(Logo(logo, site, this), row, 0, 2, 1, Qt::AlignTop);
        auto* siteGrid = new QGridLayout;
        QLineEdit* login = AddField(siteGrid, 0, loginCaption, loginName, 64);
        QLineEdit* password = AddField(siteGrid, 1, passwordCaption, passwordName, 64, true);
        login->setAccessibleDescription(site);
        password->setAccessibleDescription(site);
        grid->addLayout(siteGrid, row, 1, 2, 1);
        return std::tuple{siteGrid, login, password};
    };
    auto [vkGrid, vkEmail, vkPassword] = addSite(0, img::VkMessage, text::Vkontakte, text::Email, "edVkontakteEmail",
                                                 text::VkPassword, "edVkontaktePassword");
    auto [okGrid, okLogin, okPassword] = addSite(2, img::OkMessage, text::Odnoklassniki, text::Login,
                                                 "edOdnoklassnikiLogin", text::OkPassword, "edOdnoklassnikiPassword");
    vkEmail_ = vkEmail;
    vkPassword_ = vkPassword;
    okLogin_ = okLogin;
    okPassword_ = okPassword;
    // The two sites' boxes start at one line.
    int captions = 0;
    for (const QString& c : {text::Email, text::VkPassword, text::Login, text::OkPassword})
        captions = std::max(captions, fontMetrics().horizontalAdvance(c) + 8);
    vkGrid->setColumnMinimumWidth(0, captions);
    okGrid->setColumnMinimumWidth(0, captions);
    grid->setColumnStretch(1, 1);
    Column()->addLayout(grid);
    Column()->addSpacing(8);
    interactive_ = AddCheck(text::Interactive, "chkInteractive");
    interactive_->setAccessibleDescription(text::InteractiveText);
    AddText(text::InteractiveText);
    Column()->addSpacing(8);
    AddText(PrivacyNote());
    Column()->addStretch(1);
    SetFillOnShow(true);

    for (QLineEdit* e : {vkEmail_, vkPassword_, okLogin_, okPassword_})
        connect(e, &QLineEdit::textChanged, this, [this] { AccountsEdited(); });
    StoreOnToggle(interactive_, SettingsKey::Interactive);
}

void TPrefSocialPage::DoFill()
{
    const TOptionsList& s = Settings();
    vkEmail_->setText(FromCp1251(s.GetValue(SettingsKey::VkontakteEmail)));
    vkPassword_->setText(FromCp1251(PlainPassword(s.GetValue(SettingsKey::VkontaktePassword))));
    okLogin_->setText(FromCp1251(s.GetValue(SettingsKey::OdnoklassnikiLogin)));
    okPassword_->setText(FromCp1251(PlainPassword(s.GetValue(SettingsKey::OdnoklassnikiPassword))));
    interactive_->setChecked(s.GetBool(SettingsKey::Interactive));
}

void TPrefSocialPage::AccountsEdited()
{
    if (Filling())
        return;
    TOptionsList& s = Settings();
    s.SetValue(SettingsKey::VkontakteEmail, ToCp1251(vkEmail_->text()));
    s.SetValue(SettingsKey::VkontaktePassword, Scramble(ToCp1251(vkPassword_->text()), kPasswordKey));
    s.SetValue(SettingsKey::OdnoklassnikiLogin, ToCp1251(okLogin_->text()));
    s.SetValue(SettingsKey::OdnoklassnikiPassword, Scramble(ToCp1251(okPassword_->text()), kPasswordKey));
    SaveSettings();
}

} // namespace orlinda
