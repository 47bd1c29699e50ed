#include "ui/prefs/PrefUpdatesPage.h"

#include "model/Settings.h"
#include "model/SettingsKeys.h"
#include "ui/MainWindowHooks.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

namespace orlinda {

namespace {

namespace text {
const QString Check = QStringLiteral("Проверять наличие обновлений");
const QString CheckHint = QStringLiteral(
    "Если отмечена эта опция, Orlinda будет иногда подключаться к нашему серверу и проверять наличие обновленной "
    "версии программы, списка праздников, новых визуальных тем оформления и т.д.");
const QString Action =
    QStringLiteral("Выберите, что должна предпринять программа при обнаружении обновлений на сервере:");
const QString Install = QStringLiteral("Автоматически скачать и установить обновления");
const QString Notify = QStringLiteral("Вывести уведомление и предложить варианты действия");
const QString Optional = QStringLiteral("Скачивать дополнительные компоненты");
const QString OptionalHint = QStringLiteral(
    "Дополнительные компоненты (например, новые визуальные темы оформления) не нужны для работы программы; "
    "отметьте эту опцию, если хотите получать и их вместе с обновлениями.");
const char NotifyValue[] = "Notify";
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
    install_ = new QRadioButton(text::Install, this);
    install_->setObjectName(QStringLiteral("rbAutoInstall"));
    notify_ = new QRadioButton(text::Notify, this);
    notify_->setObjectName(QStringLiteral("rbNotify"));
    auto* group = new QButtonGroup(this);
    group->addButton(install_);
    group->addButton(notify_);
    install_->setChecked(true);
    Column()->addWidget(install_);
    Column()->addWidget(notify_);
    Column()->addSpacing(8);
    optional_ = AddCheck(text::Optional, "chkUpdateOptional");
    optional_->setAccessibleDescription(text::OptionalHint);
    AddText(text::OptionalHint);
    Column()->addStretch(1);

    Fill();

    connect(check_, &QCheckBox::toggled, this, [this](bool on) {
        if (Filling())
            return;
        Settings().SetBool(SettingsKey::CheckForUpdates, on);
        SaveSettings();
    });
    connect(notify_, &QRadioButton::toggled, this, [this](bool on) {
        if (Filling())
            return;
        Settings().SetValue(SettingsKey::OnUpdateAction, on ? text::NotifyValue : "");
        SaveSettings();
    });
    connect(optional_, &QCheckBox::toggled, this, [this](bool on) {
        if (Filling())
            return;
        Settings().SetBool(SettingsKey::UpdateOptional, on);
        SaveSettings();
    });
}

void TPrefUpdatesPage::DoFill()
{
    const TOptionsList& s = Settings();
    check_->setChecked(s.GetBool(SettingsKey::CheckForUpdates));
    (s.GetValue(SettingsKey::OnUpdateAction) == text::NotifyValue ? notify_ : install_)->setChecked(true);
    optional_->setChecked(s.GetBool(SettingsKey::UpdateOptional));
}

} // namespace orlinda
