// The automatic greetings while the program runs (see AutoGreetings.h).
#include "ui/main/AutoGreetings.h"

#include "core/Clock.h"
#include "core/Log.h"
#include "core/OptionsList.h"
#include "core/Unicode.h"
#include "core/Utf8.h"
#include "greetings/AutoTextPicker.h"
#include "greetings/GreetingWorkers.h"
#include "greetings/OwnGreetings.h"
#include "model/AutoGreetingSettings.h"
#include "model/AutoGreetingTexts.h"
#include "model/ChooserRecipients.h"
#include "model/Holiday.h"
#include "model/Holiminder.h"
#include "model/Identity.h"
#include "model/Paths.h"
#include "model/Project.h"
#include "model/Settings.h"
#include "model/SettingsKeys.h"
#include "platform/Folders.h"

#include <QDBusConnection>
#include <QMessageBox>
#include <QNetworkInformation>
#include <QPushButton>

#include <cmath>

namespace orlinda {

namespace {

namespace text {
const QString Late = QStringLiteral("Не отправлено вовремя");
const QString LateIntro = QStringLiteral("Эти поздравления не ушли вовремя, и отправлять их так поздно Орлинда не стала:");
const QString Unconfirmed = QStringLiteral("Отправка не подтверждена");
const QString UnconfirmedIntro =
    QStringLiteral("Отправка не подтверждена: проверьте, дошло ли поздравление. Само оно больше не уйдёт:");
const QString Failed = QStringLiteral("Не отправлено");
const QString Tomorrow = QStringLiteral("Автоматические поздравления завтра");
const QString Show = QStringLiteral("Посмотреть");
const QString GreetBelated = QStringLiteral("Поздравить с опозданием...");
const QString DontGreet = QStringLiteral("Не поздравлять");
const QString Close = QStringLiteral("Закрыть");
const QString StoreFailed = QStringLiteral("Не удалось записать состояние автоматических поздравлений: %1");
} // namespace text

// A wall clock that moved more than this against the tick count between two scans: the
// computer slept (or its time was set).
constexpr double kJumpMs = 60'000;

QString Line(const TAutoGreetingItem& item)
{
    const CivilDate d = DecodeDate(static_cast<TDateTime>(item.day));
    return QStringLiteral("%1 (%2, %3.%4.%5)")
        .arg(QString::fromStdU16String(item.name), QString::fromStdU16String(ChannelCaption(item.channel)))
        .arg(d.day, 2, 10, QLatin1Char('0'))
        .arg(d.month, 2, 10, QLatin1Char('0'))
        .arg(d.year);
}

} // namespace

QString AutoStateCaption(const TAutoGreetingItem& item)
{
    const QString reason = QString::fromStdString(item.reason);
    switch (item.state) {
    case TScheduleState::Planned:
        return item.text.empty() ? QStringLiteral("текст будет подобран") : QStringLiteral("запланировано");
    case TScheduleState::Sending: return QStringLiteral("отправляется");
    case TScheduleState::Sent: return QStringLiteral("отправлено");
    case TScheduleState::Failed:
        return reason.isEmpty() ? QStringLiteral("не отправлено") : QStringLiteral("не отправлено: ") + reason;
    case TScheduleState::Unconfirmed:
        return QStringLiteral("отправка не подтверждена: проверьте, дошло ли поздравление");
    case TScheduleState::Skipped: return QStringLiteral("не отправлять в этот раз");
    case TScheduleState::Late: return QStringLiteral("не отправлено: опоздание больше допустимого");
    }
    return {};
}

TAutoGreetings::TAutoGreetings(TProject& project, QWidget* noticeParent, QObject* parent)
    : QObject(parent), project_(project), noticeParent_(noticeParent), store_(project.Files().ScheduleFile)
{
    sender_ = std::make_unique<TAutoSender>(project_, store_, Settings());
    TOwnGreetings own;
    own.SetFile(FolderOfPath(project_.Files().HistoryFile) + "/mygreetings.dat");
    sender_->SetTextPicker(LibraryTextPicker(DeliveredGreetingLibrary(), own.Texts(), project_.Holidays(),
                                             project_.Greeter().History()));
    sender_->OnOutcome = [this](const TScheduleEntry& e, bool written) {
        if (!written)
            Report("the outcome of a greeting was not written");
        if (e.state == TScheduleState::Unconfirmed || e.state == TScheduleState::Failed) {
            TAutoGreetingItem item;
            item.person = e.person;
            item.occasion = e.occasion;
            if (const TIdentity* person = project_.Identities().FindByName(e.person)) {
                item.name = person->FDisplayName;
                item.channel = person->CongratType();
                item.day = static_cast<int64_t>(AutoOccasionDate(*person, project_.Holidays(), e.occasion, e.year));
            }
            const bool unconfirmed = e.state == TScheduleState::Unconfirmed;
            QString body = (unconfirmed ? text::UnconfirmedIntro : text::Failed + QStringLiteral(":")) +
                           QStringLiteral("\n") + Line(item);
            if (!unconfirmed && !e.reason.empty())
                body += QStringLiteral(": ") + QString::fromStdString(e.reason);
            Notice(unconfirmed ? text::Unconfirmed : text::Failed, body, true);
        }
        emit changed();
    };
}

TAutoGreetings::~TAutoGreetings() = default;

double TAutoGreetings::LateHours() const
{
    const int32_t hours = Settings().GetInt(SettingsKey::AutoGreetingLateHours, 6);
    return hours < 0 ? 0 : hours > 24 ? 24 : hours;
}

TScheduleOptions TAutoGreetings::Options(TDateTime now, int days) const
{
    TScheduleOptions o;
    o.now = now;
    o.days = days;
    o.lateHours = LateHours();
    return o;
}

void TAutoGreetings::Start()
{
    if (!store_.Load())
        Log("AutoGreetings: " + store_.FileName() + " is damaged; the entries read are used");
    CreateFolderWithParents(FolderOfPath(store_.FileName()));
    bool ok = false;
    std::string why;
    const std::vector<TScheduleEntry> unconfirmed = sender_->ResolveInterrupted(ok, why);
    if (!ok)
        Report(why);
    if (!unconfirmed.empty()) {
        QStringList lines;
        for (const TScheduleEntry& e : unconfirmed) {
            TAutoGreetingItem item;
            item.occasion = e.occasion;
            if (const TIdentity* person = project_.Identities().FindByName(e.person)) {
                item.name = person->FDisplayName;
                item.channel = person->CongratType();
                item.day = static_cast<int64_t>(AutoOccasionDate(*person, project_.Holidays(), e.occasion, e.year));
            }
            lines << Line(item);
        }
        Notice(text::Unconfirmed, text::UnconfirmedIntro + QStringLiteral("\n") + lines.join(QStringLiteral("\n")), true);
    }
    lastNow_ = Now();
    lastTick_ = TickCount();
    // A resume is told by logind where there is a system bus; the clock's jump tells it
    // everywhere else.
    QDBusConnection bus = QDBusConnection::systemBus();
    if (bus.isConnected())
        bus.connect(QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
                    QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("PrepareForSleep"), this,
                    SLOT(PrepareForSleep(bool)));
    // The network's coming back, where the system has a backend that tells it.
#if QT_VERSION >= QT_VERSION_CHECK(6, 4, 0)
    const bool network = QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability);
#else
    const bool network = QNetworkInformation::load(QNetworkInformation::Feature::Reachability);
#endif
    if (QNetworkInformation* info = network ? QNetworkInformation::instance() : nullptr) {
        online_ = info->reachability() == QNetworkInformation::Reachability::Online ||
                  info->reachability() == QNetworkInformation::Reachability::Unknown;
        connect(info, &QNetworkInformation::reachabilityChanged, this,
                [this](QNetworkInformation::Reachability r) {
                    NetworkReachable(r == QNetworkInformation::Reachability::Online);
                });
    }
    SendDue();
    DayBeforeNotice();
    emit changed();
}

void TAutoGreetings::Tick()
{
    const TDateTime now = Now();
    const uint32_t tick = TickCount();
    const double wallMs = (now - lastNow_) * 86400000.0;
    const double tickMs = static_cast<double>(static_cast<uint32_t>(tick - lastTick_));
    resumed_ = lastNow_ != 0 && std::fabs(wallMs - tickMs) > kJumpMs;
    if (resumed_)
        Log("AutoGreetings: the wall clock moved " + std::to_string(static_cast<long long>(wallMs / 1000)) +
            " s in " + std::to_string(static_cast<long long>(tickMs / 1000)) + " s: a resume, the due greetings go");
    lastNow_ = now;
    lastTick_ = tick;
    SendDue();
    DayBeforeNotice();
}

void TAutoGreetings::PrepareForSleep(bool sleeping)
{
    if (sleeping)
        return;
    Log("AutoGreetings: the computer woke up; the due greetings go");
    Tick();
}

void TAutoGreetings::NetworkReachable(bool online)
{
    const bool back = online && !online_;
    online_ = online;
    if (!back)
        return;
    Log("AutoGreetings: the network is back; the due greetings go");
    Tick();
}

TAutoSender::TDueRun TAutoGreetings::SendDue()
{
    const TAutoSender::TDueRun run = sender_->QueueDue(Options(Now(), 0), false);
    for (const std::string& why : run.errors)
        Report(why);
    if (!run.late.empty())
        LateNotice(run.late);
    if (!run.failed.empty()) {
        QStringList lines;
        for (const TAutoGreetingItem& item : run.failed)
            lines << Line(item) + QStringLiteral(": ") + QString::fromStdString(item.reason);
        Notice(text::Failed, lines.join(QStringLiteral("\n")), true);
    }
    if (!run.queued.empty() || !run.late.empty() || !run.failed.empty())
        emit changed();
    return run;
}

bool TAutoGreetings::DayBeforeNotice()
{
    const TOptionsList& s = Settings();
    if (s.GetValue(SettingsKey::AutoGreetingDayBefore) == "FALSE")
        return false;
    const TDateTime now = Now();
    const int32_t today = static_cast<int32_t>(std::floor(now));
    if (s.GetInt(SettingsKey::AutoGreetingNoticeDay, 0) == today)
        return false;
    std::vector<TAutoGreetingItem> items = Schedule(3);
    // The library's texts are picked now and kept, so that the notice and the section show
    // what will go.
    std::vector<TScheduleEntry> picked;
    for (TAutoGreetingItem& item : items) {
        if (item.state != TScheduleState::Planned || !item.text.empty() ||
            static_cast<int32_t>(std::floor(item.due)) != today + 1)
            continue;
        const TIdentity* person = project_.Identities().FindByName(item.person);
        int32_t wish = 0;
        std::string chosen;
        if (person && sender_->PickText(*person, item, wish, chosen)) {
            item.text = chosen;
            item.wish = wish;
            picked.push_back(item.Entry());
        }
    }
    std::string why;
    if (!picked.empty() && !store_.PutAll(picked, why))
        Report(why);
    const std::u16string notice = DayBeforeNoticeText(items, now);
    if (!picked.empty())
        emit changed();
    // A day without greetings tomorrow is looked at again at the next scan: one switched on
    // later that day is still told.
    if (notice.empty())
        return false;
    Settings().SetInt(SettingsKey::AutoGreetingNoticeDay, today);
    SaveSettings();
    Notice(text::Tomorrow, QString::fromStdU16String(notice), true);
    return true;
}

std::vector<TAutoGreetingItem> TAutoGreetings::Schedule(int days) const
{
    return BuildAutoSchedule(project_.Identities(), project_.Holidays(), store_, Options(Now(), days));
}

QString TAutoGreetings::QuitQuestion() const
{
    return QString::fromStdU16String(QuitQuestionText(Schedule(1), Now(), LateHours()));
}

bool TAutoGreetings::SetText(const TAutoGreetingItem& item, const std::string& chosen)
{
    TScheduleEntry e = item.Entry();
    if (const TScheduleEntry* stored = store_.Find(item.person, item.occasion, item.year))
        e = *stored;
    if (e.state == TScheduleState::Sending || e.state == TScheduleState::Sent)
        return false;
    e.text = chosen;
    e.wish = 0;
    if (e.state == TScheduleState::Failed || e.state == TScheduleState::Skipped)
        e.state = TScheduleState::Planned;
    std::string why;
    if (!store_.Put(e, why)) {
        Report(why);
        return false;
    }
    emit changed();
    return true;
}

bool TAutoGreetings::Skip(const TAutoGreetingItem& item)
{
    TScheduleEntry e = item.Entry();
    if (const TScheduleEntry* stored = store_.Find(item.person, item.occasion, item.year))
        e = *stored;
    if (e.state != TScheduleState::Planned && e.state != TScheduleState::Failed && e.state != TScheduleState::Late)
        return false;
    e.state = TScheduleState::Skipped;
    std::string why;
    if (!store_.Put(e, why)) {
        Report(why);
        return false;
    }
    emit changed();
    return true;
}

bool TAutoGreetings::SendNow(const TAutoGreetingItem& item)
{
    const TAutoSender::TDueRun run = sender_->SendNow(item);
    for (const std::string& why : run.errors)
        Report(why);
    emit changed();
    return !run.queued.empty();
}

bool TAutoGreetings::SwitchOff(const TAutoGreetingItem& item)
{
    TIdentity* person = project_.Identities().FindByName(item.person);
    if (!person)
        return false;
    TAutoSetting setting = AutoSettingOf(*person, item.occasion);
    const TAutoSetting before = setting;
    setting.on = false;
    SetAutoSetting(*person, item.occasion, setting);
    if (!project_.SaveIdentities()) {
        SetAutoSetting(*person, item.occasion, before);
        Report("users.dat could not be written");
        return false;
    }
    emit changed();
    return true;
}

std::vector<std::unique_ptr<THoliminder>> TAutoGreetings::BelatedBindings(const std::vector<TAutoGreetingItem>& late) const
{
    std::vector<std::unique_ptr<THoliminder>> bindings;
    std::vector<TOptionsList> people;
    for (const TAutoGreetingItem& item : late) {
        if (item.person.empty())
            continue;
        const TDateTime day = static_cast<TDateTime>(item.day);
        const std::string name = std::to_string(item.occasion);
        size_t i = 0;
        while (i < bindings.size() && !(bindings[i]->FName == name && bindings[i]->FDate == day))
            ++i;
        if (i == bindings.size()) {
            auto& b = bindings.emplace_back(std::make_unique<THoliminder>());
            b->FName = name;
            b->FDate = day;
            if (item.occasion == 1)
                b->FTitle = BirthdayTitle;
            else if (item.occasion == 2)
                b->FTitle = WeddingTitle;
            else if (const THoliday* holiday = project_.Holidays().FindByID(item.occasion))
                b->FTitle = holiday->FTitle;
            people.emplace_back();
        }
        people[i].SetValue(item.person, Utf8EncodeWide(item.name));
    }
    for (size_t i = 0; i < bindings.size(); ++i)
        bindings[i]->FRecipients = people[i].Text();
    return bindings;
}

int TAutoGreetings::GreetBelated(const std::vector<TAutoGreetingItem>& late)
{
    if (!ChooseBelated)
        return 0;
    int queued = 0;
    for (const std::unique_ptr<THoliminder>& binding : BelatedBindings(late)) {
        const int result = ChooseBelated(*binding);
        if (result == ChooserResult::Queued || result == ChooserResult::QueuedSomeMissing ||
            result == ChooserResult::QueuedOpenMailSettings)
            ++queued;
    }
    return queued;
}

bool TAutoGreetings::SkipLate(const std::vector<TAutoGreetingItem>& late)
{
    bool ok = true;
    for (const TAutoGreetingItem& item : late)
        if (!Skip(item)) {
            const TScheduleEntry* stored = store_.Find(item.person, item.occasion, item.year);
            // One the user changed meanwhile (sent now, skipped) is not a failure.
            if (!stored || stored->state == TScheduleState::Late || stored->state == TScheduleState::Planned)
                ok = false;
        }
    return ok;
}

void TAutoGreetings::LateNotice(const std::vector<TAutoGreetingItem>& late)
{
    QStringList lines;
    for (const TAutoGreetingItem& item : late)
        lines << Line(item);
    QMessageBox* box = Notice(text::Late, text::LateIntro + QStringLiteral("\n") + lines.join(QStringLiteral("\n")), true);
    QPushButton* greet = box->addButton(text::GreetBelated, QMessageBox::ActionRole);
    greet->setAccessibleName(text::GreetBelated);
    QPushButton* skip = box->addButton(text::DontGreet, QMessageBox::ActionRole);
    skip->setAccessibleName(text::DontGreet);
    connect(greet, &QPushButton::clicked, this, [this, late] { GreetBelated(late); });
    connect(skip, &QPushButton::clicked, this, [this, late] { SkipLate(late); });
}

QMessageBox* TAutoGreetings::Notice(const QString& title, const QString& body, bool withShow)
{
    Log("AutoGreetings: " + title.toStdString() + ": " + body.toStdString());
    auto* box = new QMessageBox(QMessageBox::Information, title, body, QMessageBox::NoButton, noticeParent_);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setModal(false);
    box->setWindowModality(Qt::NonModal);
    if (withShow) {
        QPushButton* show = box->addButton(text::Show, QMessageBox::AcceptRole);
        show->setAccessibleName(text::Show);
        connect(show, &QPushButton::clicked, this, &TAutoGreetings::showRequested);
    }
    QPushButton* close = box->addButton(text::Close, QMessageBox::RejectRole);
    close->setAccessibleName(text::Close);
    box->setAccessibleName(title);
    lastNotice_ = box;
    box->show();
    return box;
}

void TAutoGreetings::Report(const std::string& why)
{
    Log("AutoGreetings: " + why);
    Notice(text::Failed, text::StoreFailed.arg(QString::fromStdString(why)), false);
}

} // namespace orlinda
