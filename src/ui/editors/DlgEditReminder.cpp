/*
 * The reminder editor dialog has two tabs. The first holds the text, an on/off box, the kind of
 * repetition, the date, the time, a quick-time menu and weekday boxes; the second holds the sound
 * settings. The moment's controls sit at fixed positions inside one panel, and ApplyKind moves or
 * hides them for each kind using kPlacement. Load fills the controls from a record, or from
 * defaults when adding. Store reads them back into a record; accept checks the input first, and
 * reject asks the discard guard before closing. Execute runs the whole cycle while the project is
 * flagged as having a dialog open.
 */
#include "ui/editors/DlgEditReminder.h"

#include "core/Clock.h"
#include "core/DateTime.h"
#include "model/Project.h"
#include "model/QuickTimes.h"
#include "model/Reminder.h"
#include "model/Settings.h"
#include "model/SettingsKeys.h"
#include "model/WeekDays.h"
#include "ui/dialogs/AlphaDialog.h"
#include "ui/lists/ImageIndex.h"
#include "ui/lists/ImageLists.h"
#include "ui/support/Captions.h"
#include "ui/support/Text.h"
#include "ui/editors/SoundSettingsBox.h"
#include "ui/widgets/DateField.h"
#include "ui/widgets/TimeBox.h"
#include "ui/support/DialogButtons.h"
#include "ui/support/FormRows.h"
#include "ui/support/TabChain.h"

#include <algorithm>

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QTabWidget>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace orlinda {

namespace {

namespace text {
const QString Caption = QStringLiteral("Настройка напоминания");
const QString Intro = QStringLiteral("Введите текст напоминания, а также дату, время и периодичность его "
                                     "возникновения. При желании можно отредактировать настройки звукового сигнала");
const QString Ok = QStringLiteral("OK");
const QString Cancel = QStringLiteral("Отмена");
const QString PageReminder = QStringLiteral("Напоминание");
const QString PageSound = QStringLiteral("Звук");
const QString Text = QStringLiteral("Текст напоминания:");
const QString Enabled = QStringLiteral("Напоминание включено");
const QString EnabledHint = QStringLiteral("Снимите этот флажок, чтобы временно отключить напоминание, "
                                           "не удаляя его");
const QString Time = QStringLiteral("Время:");
const QString TimeHint = QStringLiteral("Укажите, как часто и когда именно должно срабатывать данное напоминание");
const QString Kinds[] = {QStringLiteral("Один раз"), QStringLiteral("Каждый день"),
                         QStringLiteral("В указанные дни недели"), QStringLiteral("Каждый месяц"),
                         QStringLiteral("Раз в год")};
const QString Date = QStringLiteral("Дата");
const QString TimeOfDay = QStringLiteral("Время");
const QString Approximately = QStringLiteral("Приблизительно");
const QString Days[] = {QStringLiteral("Пн."), QStringLiteral("Вт."), QStringLiteral("Ср."), QStringLiteral("Чт."),
                        QStringLiteral("Пт."), QStringLiteral("Сб."), QStringLiteral("Вс.")};
const QString In = QStringLiteral("Через");
const QString InMinutes[] = {QStringLiteral("5 минут"), QStringLiteral("10 минут"), QStringLiteral("20 минут"),
                             QStringLiteral("30 минут"), QStringLiteral("Час"), QStringLiteral("Два часа"),
                             QStringLiteral("Четыре часа")};
const QString Tomorrow = QStringLiteral("Завтра");
const QString AfterTomorrow = QStringLiteral("Послезавтра");
const QString SameTime = QStringLiteral("В это же время");
const QString Morning = QStringLiteral("Утром");
const QString Afternoon = QStringLiteral("После обеда");
const QString Evening = QStringLiteral("Вечером");
const QString InWeek = QStringLiteral("Через неделю");
const QString InMonth = QStringLiteral("Через месяц");
const QString TextMissing = QStringLiteral("Пожалуйста, введите текст напоминания");
const QString Yes = QStringLiteral("Да");
const QString No = QStringLiteral("Нет");
const QString BadDate = QStringLiteral("Дата напоминания указана неверно.\n%1.");
const QString NoDate = QStringLiteral("Пожалуйста, укажите дату напоминания.");
const QString NoWeekDay = QStringLiteral(
    "Отметьте хотя бы один день недели: без них напоминание никогда не сработает.");
const QString InThePast = QStringLiteral(
    "Указанное время уже прошло, и разовое напоминание больше не сработает.\n\nСохранить его всё равно?");

} // namespace text

// Where the date, time and "Приблизительно" controls stand for each kind (x in the page;
// -1: hidden), and whether the weekday boxes show.
struct TKindPlacement {
    // Pixel x positions inside the moment panel; a negative value hides the control for that kind.
    // Only the sign of approx is read: ApplyKind computes the button's x from the time box.
    int date, time, approx;
    bool days;
};
// Rows are indexed by the kind combo's index and follow the order of text::Kinds. For example, row
// 2 (weekdays) hides the date, puts the time at x 20 and shows the seven day boxes.
constexpr TKindPlacement kPlacement[] = {
    {20, 222, 1, false}, // once
    {-1, 205, -1, false}, // daily
    {-1, 20, -1, true},   // weekdays
    {103, 305, -1, false}, // monthly
    {103, 305, -1, false}, // yearly
};

// Minimum sizes only: the constructor widens them to the boxes' size hints.
constexpr int kRowHeight = 26;
constexpr int kDateWidth = 110;
constexpr int kTimeWidth = 90;

// Splits the moment into calendar parts through DecodeDate; any time of day is dropped.
QDate ToQDate(TDateTime moment)
{
    const CivilDate d = DecodeDate(moment);
    return QDate(d.year, d.month, d.day);
}

// What the editor shows of a record, to tell whether the user changed anything.
std::string Fingerprint(const TReminder& r)
{
    // Joins the compared fields with '|'. FNext is left out because Store always sets it equal to
    // FStart. The text goes through QString to become UTF-8.
    return std::to_string(r.FEnabled) + '|' + std::to_string(r.FKind) + '|' + std::to_string(r.FStart) + '|' +
           r.FWeekDays + '|' + r.FSound + '|' + QString::fromStdU16String(r.FText).toStdString();
}

// Seconds are kept here, but SetMoment drops them before they reach the time box.
QTime ToQTime(TDateTime moment)
{
    const CivilTime t = DecodeTime(moment);
    return QTime(t.hour, t.minute, t.second);
}

} // namespace

TdlgEditReminder::TdlgEditReminder(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("dlgEditReminder"));
    setWindowTitle(text::Caption);
    setWindowFlags((windowFlags() | Qt::MSWindowsFixedSizeDialogHint) & ~Qt::WindowContextHelpButtonHint);
    setFixedSize(500, 440);

    auto* column = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    icon_ = new QLabel(this);
    icon_->setFixedSize(48, 48);
    icon_->setAlignment(Qt::AlignCenter);
    auto* intro = new QLabel(text::Intro, this);
    intro->setWordWrap(true);
    top->addWidget(icon_);
    top->addWidget(intro, 1);
    column->addLayout(top);

    tabs_ = new QTabWidget(this);
    tabs_->setObjectName(QStringLiteral("pcPages"));
    column->addWidget(tabs_, 1);

    // The reminder page.
    auto* page = new QWidget(tabs_);
    page->setObjectName(QStringLiteral("tsReminder"));
    auto* p = new QVBoxLayout(page);
    text_ = new QPlainTextEdit(page);
    text_->setObjectName(QStringLiteral("memoText"));
    text_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    text_->setTabChangesFocus(true);
    p->addWidget(CaptionFor(text::Text, text_, page));
    p->addWidget(text_, 1);
    enabled_ = new QCheckBox(text::Enabled, page);
    enabled_->setObjectName(QStringLiteral("chkEnabled"));
    enabled_->setAccessibleDescription(text::EnabledHint);
    auto* enabledHint = new QLabel(text::EnabledHint, page);
    enabledHint->setWordWrap(true);
    p->addWidget(enabled_);
    p->addWidget(enabledHint);
    kind_ = new QComboBox(page);
    kind_->setObjectName(QStringLiteral("cbKind"));
    for (const QString& k : text::Kinds)
        kind_->addItem(k);
    p->addLayout(MakeCaptionedRow(text::Time, kind_, page));
    kind_->setAccessibleDescription(text::TimeHint);
    auto* timeHint = new QLabel(text::TimeHint, page);
    timeHint->setWordWrap(true);
    p->addWidget(timeHint);

    // The moment's controls stand where their kind puts them.
    auto* moment = new QWidget(page);
    moment->setObjectName(QStringLiteral("pnlMoment"));
    date_ = new TDateField(moment);
    date_->setObjectName(QStringLiteral("dtDate"));
    date_->Edit()->setObjectName(QStringLiteral("dtDateText"));
    date_->SetYearsAhead(50);
    NameAs(date_, text::Date);
    dateReason_ = date_->MakeReasonLabel(moment);
    time_ = new TTimeBox(moment);
    time_->setObjectName(QStringLiteral("dtTime"));
    NameAs(time_, text::TimeOfDay);
    // Rows as tall as the boxes want (the spin arrows are not squashed at any scale).
    rowHeight_ = std::max({kRowHeight, time_->sizeHint().height(), date_->sizeHint().height()});
    timeWidth_ = std::max(kTimeWidth, time_->sizeHint().width());
    // Two rows: the date or time row, then the reason label or day boxes, plus 6 px of spacing.
    moment->setFixedHeight(2 * rowHeight_ + 6);
    date_->setGeometry(0, 0, kDateWidth, rowHeight_);
    // The reason label sits directly under the date box, 2 px lower, and is moved with it in
    // ApplyKind.
    dateReason_->setGeometry(0, rowHeight_ + 2, 440, rowHeight_);
    time_->setGeometry(0, 0, timeWidth_, rowHeight_);
    approx_ = new QPushButton(text::Approximately, moment);
    approx_->setObjectName(QStringLiteral("btnApproximately"));
    approx_->setAutoDefault(false);
    for (int i = 0; i < 7; ++i) {
        auto* day = new QCheckBox(text::Days[i], moment);
        day->setObjectName(QStringLiteral("chkDay%1").arg(i + 1));
        // Day boxes start at x 20 and are spaced 64 px apart. The seventh (i = 6) starts at 404
        // and, at 60 px wide, ends at 464.
        day->setGeometry(20 + i * 64, rowHeight_ + 6, 60, rowHeight_);
        days_[static_cast<size_t>(i)] = day;
    }
    p->addWidget(moment);
    // Needs approx_ to exist already, because the menu is parented to it and attached to it.
    BuildQuickTimeMenu();
    tabs_->addTab(page, text::PageReminder);

    // The sound page.
    auto* soundPage = new QWidget(tabs_);
    soundPage->setObjectName(QStringLiteral("tsSound"));
    auto* s = new QVBoxLayout(soundPage);
    soundBox_ = new TSoundSettingsBox(TSoundSettingsBox::ReminderTexts(), soundPage);
    s->addWidget(soundBox_);
    tabs_->addTab(soundPage, text::PageSound);

    // Cancel asks about changes first (below).
    const TDialogButtonRow buttons =
        MakeDialogButtonRow(this, text::Ok, QStringLiteral("btnOK"), text::Cancel, [this] { accept(); }, false);
    ok_ = buttons.accept;
    cancel_ = buttons.cancel;
    column->addLayout(buttons.layout);

    // Tab order: text, switch, kind, date, time, quick button, the seven days, then OK and Cancel.
    std::vector<QWidget*> order{text_, enabled_, kind_, date_, time_, approx_};
    order.insert(order.end(), std::begin(days_), std::end(days_));
    order.insert(order.end(), {ok_, cancel_});
    SetTabChain(order);

    discard_.CancelWith(cancel_, this);
    // Ctrl+Return and Ctrl+Enter (keypad) both go to accept, so the same checks run as for the OK
    // button.
    for (const QKeySequence& keys : {QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter)}) {
        auto* shortcut = new QShortcut(keys, this);
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this, &TdlgEditReminder::accept);
    }

    // Any edit to the moment or text ticks "enabled" again; SwitchOn ignores signals sent while
    // loading_ is set.
    connect(text_, &QPlainTextEdit::textChanged, this, &TdlgEditReminder::SwitchOn);
    connect(time_, &QTimeEdit::timeChanged, this, &TdlgEditReminder::SwitchOn);
    connect(date_, &TDateField::dateChanged, this, &TdlgEditReminder::SwitchOn);
    // A new kind first moves the controls, then switches the reminder on.
    connect(kind_, &QComboBox::currentIndexChanged, this, [this](int k) {
        ApplyKind(k);
        SwitchOn();
    });
    for (QCheckBox* day : days_)
        connect(day, &QCheckBox::toggled, this, &TdlgEditReminder::SwitchOn);
    connect(soundBox_, &TSoundSettingsBox::soundSwitched, this, &TdlgEditReminder::SwitchOn);
    connect(soundBox_, &TSoundSettingsBox::settingEdited, this, &TdlgEditReminder::SoundEdited);
    // Lays out the controls for a one-time reminder until Load picks the real kind.
    ApplyKind(ReminderOnce);
}

TdlgEditReminder::~TdlgEditReminder() = default;

void TdlgEditReminder::BuildQuickTimeMenu()
{
    quickMenu_ = new QMenu(approx_);
    quickMenu_->setObjectName(QStringLiteral("pmApproximately"));
    auto add = [this](QMenu* menu, const QString& caption, TQuickTime entry) {
        QAction* a = menu->addAction(caption);
        // The moment is computed when the item is clicked, from the current Now() and a fresh
        // QuickTimeRandomMinutes().
        connect(a, &QAction::triggered, this,
                [this, entry] { SetMoment(QuickTimeMoment(entry, Now(), QuickTimeRandomMinutes())); });
    };
    QMenu* in = quickMenu_->addMenu(text::In);
    const TQuickTime inEntries[] = {TQuickTime::In5Minutes, TQuickTime::In10Minutes, TQuickTime::In20Minutes,
                                    TQuickTime::In30Minutes, TQuickTime::InHour,      TQuickTime::InTwoHours,
                                    TQuickTime::InFourHours};
    // inEntries and text::InMinutes pair by index; both have seven items.
    for (size_t i = 0; i < std::size(inEntries); ++i)
        add(in, text::InMinutes[i], inEntries[i]);
    // Builds one submenu per day: same time, a separator, then morning, afternoon and evening.
    auto day = [&](const QString& caption, TQuickTime same, TQuickTime morning, TQuickTime afternoon,
                   TQuickTime evening) {
        QMenu* m = quickMenu_->addMenu(caption);
        add(m, text::SameTime, same);
        m->addSeparator();
        add(m, text::Morning, morning);
        add(m, text::Afternoon, afternoon);
        add(m, text::Evening, evening);
    };
    day(text::Tomorrow, TQuickTime::TomorrowSameTime, TQuickTime::TomorrowMorning, TQuickTime::TomorrowAfternoon,
        TQuickTime::TomorrowEvening);
    day(text::AfterTomorrow, TQuickTime::AfterTomorrowSameTime, TQuickTime::AfterTomorrowMorning,
        TQuickTime::AfterTomorrowAfternoon, TQuickTime::AfterTomorrowEvening);
    add(quickMenu_, text::InWeek, TQuickTime::InWeek);
    add(quickMenu_, text::InMonth, TQuickTime::InMonth);
    approx_->setMenu(quickMenu_);
}

// Seconds are discarded. The setDate and setTime calls fire the change signals, so picking a quick
// time outside Load also ticks "enabled".
void TdlgEditReminder::SetMoment(double moment)
{
    date_->setDate(ToQDate(moment));
    const QTime t = ToQTime(moment);
    time_->setTime(QTime(t.hour(), t.minute()));
}

void TdlgEditReminder::ApplyKind(int kind)
{
    // An out-of-range index, such as -1 from an empty combo, is treated as a one-time reminder.
    if (kind < 0 || kind >= static_cast<int>(std::size(kPlacement)))
        kind = ReminderOnce;
    const TKindPlacement& k = kPlacement[kind];
    date_->setVisible(k.date >= 0);
    dateReason_->setVisible(k.date >= 0);
    if (k.date >= 0) {
        date_->move(k.date, 0);
        dateReason_->move(k.date, rowHeight_ + 2);
    }
    time_->move(k.time, 0);
    approx_->setVisible(k.approx >= 0);
    // Past the time box, as wide as its caption wants and the panel allows.
    const int approxX = k.time + timeWidth_ + 8;
    // Width left to the right edge of the panel, or 0 if the button would start past it.
    const int room = approx_->parentWidget()->width() > approxX ? approx_->parentWidget()->width() - approxX : 0;
    // With more than 40 px of room, the button is capped at that room; otherwise it keeps its full
    // size hint.
    approx_->setGeometry(approxX, 0, room > 40 ? std::min(approx_->sizeHint().width(), room) : approx_->sizeHint().width(),
                         rowHeight_);
    for (QCheckBox* day : days_)
        day->setVisible(k.days);
}

void TdlgEditReminder::Load(const TReminder& reminder, bool adding)
{
    // Set while filling the controls, so that their change signals do not switch the reminder on
    // or turn the sound on.
    loading_ = true;
    // The icon is only set once the image lists are loaded; otherwise the label stays empty.
    if (TImageLists::Instance().Loaded())
        icon_->setPixmap(TImageLists::Instance().Main.Pixmap(adding ? img::AddReminder : img::EditReminder));
    if (adding) {
        enabled_->setChecked(true);
        text_->clear();
        kind_->setCurrentIndex(ReminderOnce);
        SetMoment(Now());
        for (QCheckBox* day : days_)
            day->setChecked(false);
        // A new reminder starts with the sound settings stored in SettingsKey::SoundReminder.
        soundBox_->Load(Settings().GetValue(SettingsKey::SoundReminder));
    } else {
        enabled_->setChecked(reminder.IsEnabled());
        text_->setPlainText(QString::fromStdU16String(reminder.FText));
        // A kind outside 0..ReminderYearly shows as a one-time reminder (index 0).
        kind_->setCurrentIndex(reminder.FKind >= 0 && reminder.FKind <= ReminderYearly ? reminder.FKind : 0);
        SetMoment(reminder.FStart);
        const TWeekDayChecks checks = WeekDayChecks(reminder.FWeekDays);
        for (size_t i = 0; i < 7; ++i)
            days_[i]->setChecked(checks[i]);
        soundBox_->Load(reminder.FSound);
    }
    // Called explicitly because setCurrentIndex emits no signal when the index is unchanged, so
    // the layout would otherwise stay stale.
    ApplyKind(kind_->currentIndex());
    tabs_->setCurrentIndex(0);
    text_->setFocus();
    loading_ = false;
    // Records the state after loading_ is cleared, so the filled-in values count as unchanged.
    discard_.Remember();
}

std::string TdlgEditReminder::ShownState() const
{
    // Runs through Store, so the comparison covers exactly what OK would save.
    TReminder shown;
    Store(shown);
    // The date box's text too: a date half typed is a change.
    return Fingerprint(shown) + date_->Edit()->text().toStdString();
}

void TdlgEditReminder::Store(TReminder& reminder) const
{
    reminder.FEnabled = enabled_->isChecked() ? 1 : 0;
    reminder.FText = text_->toPlainText().toStdU16String();
    reminder.FKind = kind_->currentIndex();
    // A daily or weekday reminder keeps its date out of sight; an empty date box counts from today.
    const QDate d = date_->date().isValid() ? date_->date() : QDate::currentDate();
    const QTime t = time_->time();
    // Seconds are always stored as 0: the date plus hour and minute make up the start.
    reminder.FStart = EncodeDate(d.year(), d.month(), d.day()) + EncodeTime(t.hour(), t.minute(), 0);
    // The next firing is reset to the start on every save.
    reminder.FNext = reminder.FStart;
    TWeekDayChecks checks{};
    for (size_t i = 0; i < 7; ++i)
        checks[i] = days_[i]->isChecked();
    // Converts the seven day-box states into the record's text form using WeekDayString.
    reminder.FWeekDays = WeekDayString(checks);
    reminder.FSound = soundBox_->Text();
}

// Editing a reminder counts as wanting it active, so a disabled one is switched back on.
void TdlgEditReminder::SwitchOn()
{
    if (!loading_)
        enabled_->setChecked(true);
}

void TdlgEditReminder::SoundEdited()
{
    if (loading_)
        return;
    enabled_->setChecked(true);
    // Editing a sound setting also turns the sound on, but only when its file exists.
    if (!soundBox_->SoundOn() && soundBox_->FileExists())
        soundBox_->SetSoundOn(true);
}

void TdlgEditReminder::accept()
{
    // Checks run in a fixed order: text, then date, then weekdays, then a one-time moment already
    // past. The first failure shows a box, moves focus to the faulty control and keeps the dialog
    // open.
    if (text_->toPlainText().trimmed().isEmpty()) {
        ErrorBox(text::TextMissing, text::Ok);
        tabs_->setCurrentIndex(0);
        text_->setFocus();
        return;
    }
    const int kind = kind_->currentIndex();
    // The date is checked only for kinds that show it: once, monthly and yearly.
    if (kPlacement[kind].date >= 0) {
        const QString problem = date_->Problem();
        // A problem reported by the field wins; an empty box with no problem gets the "no date"
        // message.
        if (!problem.isEmpty() || date_->IsEmpty()) {
            ErrorBox(problem.isEmpty() ? text::NoDate : text::BadDate.arg(problem), text::Ok);
            tabs_->setCurrentIndex(0);
            date_->setFocus();
            date_->Edit()->selectAll();
            return;
        }
    }
    // A weekday reminder with no day ticked could never fire, so it is refused.
    if (kind == ReminderWeekDays &&
        std::none_of(days_.begin(), days_.end(), [](const QCheckBox* day) { return day->isChecked(); })) {
        ErrorBox(text::NoWeekDay, text::Ok);
        tabs_->setCurrentIndex(0);
        days_[0]->setFocus();
        return;
    }
    // Only an enabled one-time reminder is checked for being in the past; a disabled one saves
    // without asking.
    if (kind == ReminderOnce && enabled_->isChecked()) {
        TReminder r;
        Store(r);
        // For example, a start of today 09:00 checked at 10:15 lies before Now(), so the user must
        // confirm; answering "No" leaves the dialog open.
        if (r.FStart < Now() && !ConfirmBox(text::InThePast, text::Yes, text::No))
            return;
    }
    QDialog::accept();
}

void TdlgEditReminder::reject()
{
    // Closes only if nothing changed, or if the guard's question allows it.
    if (discard_.MayClose())
        QDialog::reject();
}

bool TdlgEditReminder::event(QEvent* e)
{
    // Each time the window is activated, focus returns to the text, but only while the first tab
    // is shown.
    if (e->type() == QEvent::WindowActivate && text_ && tabs_->currentIndex() == 0)
        text_->setFocus();
    return QDialog::event(e);
}

int TdlgEditReminder::Execute(QWidget* parent, TProject* project, TReminder& reminder, bool adding)
{
    // Sets the project's dialog-open flag for the whole run. The destructor clears it on every way
    // out, including thrown exceptions; a null project is skipped.
    struct TOpenScope {
        TProject* p;
        explicit TOpenScope(TProject* project) : p(project)
        {
            if (p)
                p->SetDialogOpen(true);
        }
        ~TOpenScope()
        {
            if (p)
                p->SetDialogOpen(false);
        }
    };
    try {
        TOpenScope open(project);
        TdlgEditReminder dialog(parent);
        dialog.Load(reminder, adding);
        // On cancel the record is left untouched and 0 is returned.
        if (dialog.exec() != QDialog::Accepted)
            return 0;
        dialog.Store(reminder);
        return 1;
    } catch (...) {
        // Any exception while building or running the dialog gives -1, with the open flag already
        // cleared by TOpenScope.
        return -1;
    }
}

} // namespace orlinda
