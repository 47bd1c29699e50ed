#include "ui/main/HolidaysList.h"

#include "core/Clock.h"
#include "core/OptionsList.h"
#include "model/AutoGreetingSettings.h"
#include "model/ChooserRecipients.h"
#include "model/GreetingQueue.h"
#include "model/Holiminder.h"
#include "model/Identity.h"
#include "model/NotifyDays.h"
#include "model/Project.h"
#include "model/Settings.h"
#include "model/SettingsKeys.h"
#include "ui/dialogs/AlphaDialog.h"
#include "ui/lists/ImageLists.h"
#include "ui/main/AutoGreetings.h"
#include "ui/main/MainWindow.h"
#include "ui/shell/TrayIcon.h"
#include "ui/lists/ImageIndex.h"
#include "ui/lists/ListView.h"
#include "ui/support/ModalScope.h"

#include <QAction>
#include <QMenu>

#include <utility>

namespace orlinda {

namespace {
namespace text {
const QString ShowHolidays = QStringLiteral("Показывать праздники:");
const QString CongratulateButton = QStringLiteral("Поздравить");
const QString CongratulateMenu = QStringLiteral("Поздравить...");
const QString Recipients = QStringLiteral("Кого поздравлять...");
const QString Information = QStringLiteral("Информация");
const QString Warning = QStringLiteral("Предупреждение");
const QString Queued = QStringLiteral("Поздравления добавлены в очередь и сейчас будут отправлены");
const QString QueuedSomeMissing = QStringLiteral(
    "Поздравления поставлены в очередь. Некоторые люди не будут поздравлены, т.к. для них не выбран текст поздравления");
const QString NoTexts = QStringLiteral("Поздравления не отправлены, т.к. не заданы тексты поздравлений");
const QString NobodyToGreet = QStringLiteral("Вы не указали, кого нужно поздравлять с данным праздником");
const QString AllGreeted = QStringLiteral("Вы уже поздравили всех указанных людей с данным праздником");
const QString NotifyDays = QStringLiteral("Напоминать об этом празднике");
const QString Retry = QStringLiteral("Повторить отправку");
const QString Auto = QStringLiteral("Поздравлять автоматически");
const QString AutoNotSaved = QStringLiteral("Не удалось сохранить список людей, настройка не изменена");
} // namespace text

// The people a binding names (its recipients' keys), those still in the list.
std::vector<TIdentity*> PeopleOf(TProject& project, const THoliminder& binding)
{
    TOptionsList named;
    named.SetText(binding.FRecipients);
    std::vector<TIdentity*> people;
    for (int i = 0; i < named.Count(); ++i)
        if (TIdentity* person = project.Identities().FindByName(named.Name(i)))
            people.push_back(person);
    return people;
}

} // namespace

THolidaysList::THolidaysList(TfrmMain& window, TListView* view) : TListController(window, view)
{
    recipients_ = NewAction(img::Recipients, text::Recipients, [this] { ChooseRecipients(); });
    congratulate_ = NewAction(img::Congratulate, text::CongratulateButton, [this] { Congratulate(); });
    congratulateMenu_ = NewAction(img::Congratulate, text::CongratulateMenu, [this] { Congratulate(); });

    menu_->addAction(congratulateMenu_);
    menu_->setDefaultAction(congratulateMenu_);
    menu_->addAction(recipients_);
    retry_ = menu_->addAction(text::Retry, this, [this] { RetryFailed(); });
    auto_ = menu_->addAction(text::Auto);
    auto_->setCheckable(true);
    connect(auto_, &QAction::toggled, this, [this](bool on) { SwitchAuto(on); });
    notifyMenu_ = menu_->addMenu(text::NotifyDays);
    for (size_t i = 0; i < std::size(kNotifyDayChoices); ++i) {
        QAction* a = notifyMenu_->addAction(QString::fromUtf16(kNotifyDayCaptions[i]));
        a->setCheckable(true);
        a->setData(kNotifyDayChoices[i]);
        connect(a, &QAction::toggled, this, [this] { StoreNotifyDays(); });
    }

    SetSection({congratulate_, recipients_}, text::ShowHolidays);
    TSteps steps;
    steps.open = [this](TNamedObject* record) { Congratulate(dynamic_cast<THoliminder*>(record)); };
    steps.hideHintsForMenu = false;
    Follow(std::move(steps));
}

int THolidaysList::RecipientsHoliday(const std::string& bindingKey)
{
    bool ok = false;
    const int number = QString::fromStdString(bindingKey).trimmed().toInt(&ok);
    return ok && number > 2 ? number : 0;
}

void THolidaysList::UpdateActions()
{
    // Only the calendar's holidays (numbers above 2) have recipients to choose.
    TNamedObject* binding = view_->SelectedRecord();
    recipients_->setEnabled(binding && RecipientsHoliday(binding->FName) > 0);
    // A holiday's own notice days; a birthday's are each person's (in the person editor).
    const auto* b = dynamic_cast<const THoliminder*>(binding);
    notifyMenu_->menuAction()->setVisible(b && !b->IsPersonal());
    retry_->setVisible(b && !BindingFailureText(window_.Project().Greetings(), *b).empty());
    const std::vector<TIdentity*> people = b ? PeopleOf(window_.Project(), *b) : std::vector<TIdentity*>{};
    auto_->setVisible(b && RecipientsHoliday(b->FName) > 0 && !people.empty());
    fillingAuto_ = true;
    auto_->setChecked(!people.empty() && AutoShareOf(people, RecipientsHoliday(b->FName)) == TAutoShare::All);
    fillingAuto_ = false;
    if (b && !b->IsPersonal()) {
        fillingNotifyMenu_ = true;
        const std::vector<int> days = OrDefault(window_.Project().NotifyDaysOf(*b));
        for (QAction* a : notifyMenu_->actions())
            a->setChecked(std::find(days.begin(), days.end(), a->data().toInt()) != days.end());
        fillingNotifyMenu_ = false;
    }
}

void THolidaysList::StoreNotifyDays()
{
    if (fillingNotifyMenu_)
        return;
    auto* binding = dynamic_cast<THoliminder*>(view_->SelectedRecord());
    if (!binding || binding->IsPersonal())
        return;
    std::vector<int> days;
    for (QAction* a : notifyMenu_->actions())
        if (a->isChecked())
            days.push_back(a->data().toInt());
    const std::string key = std::string(SettingsKey::HolidayNotifyDaysPrefix) + binding->FName;
    Settings().SetValue(key, NotifyDaysSetting(days));
    SaveSettings();
    // The coming notice follows the choice.
    binding->FNotifyAt = FirstNotice(binding->FDate, Now(), window_.Project().NotifyDaysOf(*binding));
    window_.Project().Bindings().Notify(binding, TNamedObjectEvent::Changed);
}

void THolidaysList::SwitchAuto(bool on)
{
    if (fillingAuto_)
        return;
    auto* binding = dynamic_cast<THoliminder*>(view_->SelectedRecord());
    const int holiday = binding ? RecipientsHoliday(binding->FName) : 0;
    if (holiday <= 0)
        return;
    const std::vector<TIdentity*> people = PeopleOf(window_.Project(), *binding);
    const std::vector<TAutoSetting> before = orlinda::SwitchAuto(people, holiday, on);
    if (!window_.Project().SaveIdentities()) {
        RestoreAuto(people, holiday, before);
        UpdateActions();
        ShowError(text::AutoNotSaved, QStringLiteral("OK"));
        return;
    }
    emit window_.AutoGreetings().changed();
}

void THolidaysList::RetryFailed()
{
    auto* binding = dynamic_cast<THoliminder*>(view_->SelectedRecord());
    if (!binding)
        return;
    const std::u16string failure = BindingFailureText(window_.Project().Greetings(), *binding);
    if (failure.empty())
        return;
    int32_t holiday = -1;
    ParseWhole(binding->FName, holiday);
    const TDateTime date = binding->FDate;
    window_.Project().RetryGreetings([holiday, date](const TGreeting& g) { return IsOfOccasion(g, holiday, date); });
    view_->RecordModel()->RefreshAll();
}

void THolidaysList::ChooseRecipients()
{
    try {
        TNamedObject* binding = view_->SelectedRecord();
        if (!binding)
            return;
        const int number = RecipientsHoliday(binding->FName);
        if (number <= 0)
            return;
        TMainWindowHooks& hooks = window_.Hooks();
        if (!hooks.chooseRecipients) {
            window_.ShowStandIn();
            return;
        }
        TModalScope scope(window_.ModalHints());
        hooks.chooseRecipients(&window_, number);
    } catch (...) {
    }
}

void THolidaysList::Congratulate(THoliminder* binding)
{
    try {
        if (!binding)
            binding = dynamic_cast<THoliminder*>(view_->SelectedRecord());
        if (!binding)
            return;
        TMainWindowHooks& hooks = window_.Hooks();
        if (!hooks.chooseGreetings) {
            window_.ShowStandIn();
            return;
        }
        int result = 0;
        {
            TModalScope scope(window_.ModalHints(), &window_.Project());
            result = hooks.chooseGreetings(&window_, *binding);
        }
        switch (result) {
        case chooser::Queued:
            window_.ShowBalloon(text::Information, text::Queued, QSystemTrayIcon::Information, 10, BalloonNothing);
            break;
        case chooser::OpenSettings:
            window_.ShowFromTray();
            window_.ShowPreferencePage(PrefGeneral);
            break;
        case chooser::QueuedOpenMailSettings:
            window_.ShowFromTray();
            window_.ShowPreferencePage(PrefMail);
            break;
        case chooser::QueuedSomeMissing:
            window_.ShowBalloon(text::Warning, text::QueuedSomeMissing, QSystemTrayIcon::Warning, 10, BalloonNothing);
            break;
        case chooser::NoTexts:
            window_.ShowBalloon(text::Warning, text::NoTexts, QSystemTrayIcon::Warning, 10, BalloonNothing);
            break;
        case chooser::NobodyToGreet:
            window_.Information(text::NobodyToGreet);
            break;
        case chooser::AllGreeted:
            window_.Information(text::AllGreeted);
            break;
        default:
            break;
        }
        view_->RecordModel()->RefreshAll();
    } catch (...) {
    }
}

} // namespace orlinda
