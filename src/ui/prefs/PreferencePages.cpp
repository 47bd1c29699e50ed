#include "ui/prefs/PreferencePages.h"

#include "ui/lists/ImageIndex.h"
#include "ui/prefs/PrefGeneralPage.h"
#include "ui/prefs/PrefMailPage.h"
#include "ui/prefs/PrefSocialPage.h"
#include "ui/prefs/PrefSoundPage.h"
#include "ui/prefs/PrefUpdatesPage.h"

namespace orlinda {

namespace {

template <class TPage>
TPrefPage* Make(QWidget* parent, const TPrefContext& context)
{
    return new TPage(context, parent);
}

} // namespace

const std::vector<TPreferencePageInfo>& PreferencePageTable()
{
    static const std::vector<TPreferencePageInfo> table = {
        {PrefMail, QStringLiteral("Поздравление по E-mail"), QStringLiteral("Отправка писем"), img::SettingsMail,
         &Make<TPrefMailPage>},
        {PrefGeneral, QStringLiteral("Общие настройки"), QStringLiteral("Общие настройки"), img::SettingsGeneral,
         &Make<TPrefGeneralPage>},
        {PrefUpdates, QStringLiteral("Проверка обновлений"), QStringLiteral("Проверка обновлений"), img::Updates,
         &Make<TPrefUpdatesPage>},
        {PrefSound, QStringLiteral("Звуковое сопровождение"), QStringLiteral("Звуки"), img::SettingsSound,
         &Make<TPrefSoundPage>},
        {PrefSocial, QStringLiteral("Вконтакте и Одноклассники"), QStringLiteral("Социальные сети"), img::Social,
         &Make<TPrefSocialPage>},
    };
    return table;
}

const TPreferencePageInfo* FindPreferencePage(int id)
{
    for (const TPreferencePageInfo& info : PreferencePageTable())
        if (info.id == id)
            return &info;
    return nullptr;
}

TPrefPage* MakePreferencePage(int id, QWidget* parent, const TPrefContext& context)
{
    const TPreferencePageInfo* info = FindPreferencePage(id);
    return info ? info->factory(parent, context) : nullptr;
}

void ReloadSkinLists()
{
    TPrefGeneralPage::ReloadAllSkinLists();
}

} // namespace orlinda
