#include "ui/prefs/PrefSoundPage.h"

#include "model/Settings.h"
#include "model/SettingsKeys.h"
#include "ui/main/MainWindowHooks.h"
#include "ui/support/Captions.h"
#include "ui/support/Text.h"
#include "ui/editors/SoundSettingsBox.h"

#include <QComboBox>
#include <QLabel>
#include <QVBoxLayout>

namespace orlinda {

namespace {

namespace text {
const QString Kind = QStringLiteral("Тип события:");
const QString KindHint = QStringLiteral(
    "Выберите в выпадающем списке, для какого типа событий Вы хотите настроить звуковое сопровождение");
const QString Profiles[] = {QStringLiteral("Напоминание (применяется по умолчанию для всех новых напоминаний)"),
                            QStringLiteral("День рождения"), QStringLiteral("Годовщина свадьбы"),
                            QStringLiteral("Остальные праздники")};
} // namespace text

const char* const kProfileKeys[] = {SettingsKey::SoundReminder, "Sound_1", "Sound_2", "Sound_Other"};

} // namespace

std::string TPrefSoundPage::ProfileKey(int index)
{
    if (index < 0 || index >= static_cast<int>(std::size(kProfileKeys)))
        return {};
    return kProfileKeys[index];
}

TPrefSoundPage::TPrefSoundPage(const TPrefContext& context, QWidget* parent) : TPrefPage(PrefSound, context, parent)
{
    setObjectName(QStringLiteral("tsSound"));
    auto* caption = AddHeading(text::Kind);
    profile_ = new QComboBox(this);
    profile_->setObjectName(QStringLiteral("cbEventType"));
    for (const QString& p : text::Profiles)
        profile_->addItem(p);
    profile_->setCurrentIndex(-1);
    NameBy(caption, profile_);
    profile_->setAccessibleDescription(text::KindHint);
    Column()->addWidget(profile_);
    AddText(text::KindHint);
    Column()->addSpacing(8);
    box_ = new TSoundSettingsBox(TSoundSettingsBox::ProfileTexts(), this);
    Column()->addWidget(box_, 1);
    SetFillOnShow(true);

    connect(profile_, &QComboBox::currentIndexChanged, this, [this] { ProfileChosen(); });
    connect(box_, &TSoundSettingsBox::soundSwitched, this, [this] { Store(); });
    connect(box_, &TSoundSettingsBox::settingEdited, this, [this] { Store(); });
}

void TPrefSoundPage::DoFill()
{
    if (profile_->currentIndex() < 0)
        profile_->setCurrentIndex(0);  // fills the box through ProfileChosen
}

void TPrefSoundPage::ProfileChosen()
{
    const std::string key = ProfileKey(profile_->currentIndex());
    if (!key.empty())
        box_->Load(Settings().GetValue(key));
}

void TPrefSoundPage::Store()
{
    if (Filling())
        return;
    const std::string key = ProfileKey(profile_->currentIndex());
    if (key.empty())
        return;
    Settings().SetValue(key, box_->Text());
    SaveSettings();
}

} // namespace orlinda
