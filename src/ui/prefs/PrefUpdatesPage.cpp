#include "ui/prefs/PrefUpdatesPage.h"

#include "model/Settings.h"
#include "model/Paths.h"
#include "model/SettingsKeys.h"
#include "net/ServiceHost.h"
#include "net/UpdateIndex.h"
#include "ui/main/MainWindowHooks.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

#include <tuple>

namespace orlinda {

namespace {

namespace text {
const QString Check = QStringLiteral("Проверять наличие обновлений");
const QString CheckHint = QStringLiteral(
    "Если отмечена эта опция, Орлинда будет иногда обращаться к сервису обновлений, указанному ниже, и проверять, "
    "нет ли новой версии программы, списка праздников или тем оформления. Пока адрес не указан, программа "
    "никуда не обращается.");
const QString Action =
    QStringLiteral("Выберите, что должна предпринять программа при обнаружении обновлений на сервере:");
const QString Install = QStringLiteral("Автоматически скачать и установить обновления");
const QString Notify = QStringLiteral("Вывести уведомление и предложить варианты действия");
const QString Optional = QStringLiteral("Скачивать дополнительные компоненты");
const QString OptionalHint = QStringLiteral(
    "Дополнительные компоненты (например, новые визуальные темы оформления) не нужны для работы программы; "
    "отметьте эту опцию, если хотите получать и их вместе с обновлениями.");
const char NotifyValue[] = "Notify";
const QString Service = QStringLiteral("Сервис Орлинды");
const QString ServiceText = QStringLiteral(
    "Если в вашей организации работает сервис Орлинды (orlinda-service), укажите его адрес: программа будет брать "
    "с него дополнительные поздравления, отправлять через него сообщения разработчикам и проверять на нём "
    "обновления. Без адреса программа никуда не обращается и берёт поздравления из своей библиотеки. Изменения "
    "вступают в силу после перезапуска программы.");
const QString ServiceUrl = QStringLiteral("Адрес сервиса Орлинды:");
const QString UpdateUrl = QStringLiteral("Адрес сервера обновлений:");
const QString NoServer = QStringLiteral(
    "Адрес сервера обновлений не задан, поэтому программа не проверяет обновления.");
const QString Packaged = QStringLiteral(
    "Программа установлена из пакета: обновления приходят через менеджер пакетов вашей системы.");
} // namespace text

} // namespace

TPrefUpdatesPage::TPrefUpdatesPage(const TPrefContext& context, QWidget* parent)
    : TPrefPage(PrefUpdates, context, parent)
{
    setObjectName(QStringLiteral("tsUpdates"));
    check_ = AddCheck(text::Check, "chkCheckForUpdates");
    check_->setAccessibleDescription(text::CheckHint);
    AddText(text::CheckHint);
    Column()->addSpacing(8);
    AddText(text::Action);
    std::tie(install_, notify_) = AddChoice(text::Install, "rbAutoInstall", text::Notify, "rbNotify");
    Column()->addSpacing(8);
    optional_ = AddCheck(text::Optional, "chkUpdateOptional");
    optional_->setAccessibleDescription(text::OptionalHint);
    AddText(text::OptionalHint);
    Column()->addSpacing(8);
    AddHeading(text::Service);
    AddText(text::ServiceText);
    auto* grid = new QGridLayout;
    serviceUrl_ = AddField(grid, 0, text::ServiceUrl, "edServiceURL", 512);
    updateUrl_ = AddField(grid, 1, text::UpdateUrl, "edUpdateAddress", 512);
    serviceUrl_->setPlaceholderText(QStringLiteral("http://сервер:8080/"));
    grid->setColumnStretch(1, 1);
    Column()->addLayout(grid);
    status_ = AddText({});
    status_->setObjectName(QStringLiteral("lblUpdateStatus"));
    Column()->addStretch(1);

    Fill();

    StoreOnToggle(check_, SettingsKey::CheckForUpdates);
    connect(notify_, &QRadioButton::toggled, this, [this](bool on) {
        if (Filling())
            return;
        Settings().SetValue(SettingsKey::OnUpdateAction, on ? text::NotifyValue : "");
        SaveSettings();
    });
    for (QLineEdit* e : {serviceUrl_, updateUrl_})
        connect(e, &QLineEdit::textChanged, this, [this] {
            if (Filling())
                return;
            Settings().SetValue(kServiceUrlSetting, serviceUrl_->text().trimmed().toStdString());
            Settings().SetValue(UpdateAddressSetting, updateUrl_->text().trimmed().toStdString());
            SaveSettings();
            ShowStatus();
        });
    StoreOnToggle(optional_, SettingsKey::UpdateOptional);
}

void TPrefUpdatesPage::DoFill()
{
    const TOptionsList& s = Settings();
    check_->setChecked(s.GetBool(SettingsKey::CheckForUpdates));
    // Installed from a package, the program installs nothing itself: the page that says
    // so offers only the notice.
    const bool packaged = Packaged();
    install_->setEnabled(!packaged);
    (packaged || s.GetValue(SettingsKey::OnUpdateAction) == text::NotifyValue ? notify_ : install_)->setChecked(true);
    optional_->setChecked(s.GetBool(SettingsKey::UpdateOptional));
    serviceUrl_->setText(QString::fromStdString(s.GetValue(kServiceUrlSetting)));
    updateUrl_->setText(QString::fromStdString(s.GetValue(UpdateAddressSetting)));
    ShowStatus();
}

bool TPrefUpdatesPage::Packaged() const
{
    // Installed from a package, the system's package manager brings the updates.
    return context_.packaged.value_or(AppPaths().ProgramFolder.rfind("/usr/", 0) == 0);
}

void TPrefUpdatesPage::ShowStatus()
{
    const QString note = Packaged() ? text::Packaged
                                  : UpdateBaseAddress(&Settings()).empty() ? text::NoServer : QString();
    status_->setText(note);
    status_->setVisible(!note.isEmpty());
}

} // namespace orlinda
