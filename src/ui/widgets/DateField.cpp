/*
 * A date box made of a line edit, a drop-down arrow and a popup calendar. The text is parsed
 * afresh by ParseTypedDate on every query. Check compares the current problem with shownProblem_
 * and updates the warning style, the tooltip, the accessible description and an optional reason
 * label. Leaving the box rewrites a valid date in its standard text and can reveal a problem;
 * while the user types, a shown problem is updated or cleared but a new one is held back. A date
 * picked in the calendar is written back, and a year-less entry stays year-less.
 */
#include "ui/widgets/DateField.h"

#include "ui/shell/Skins.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QToolButton>
#include <QVBoxLayout>

namespace orlinda {
namespace {

const QString kOpenCalendar = QStringLiteral("Открыть календарь (Alt+Вниз)");

QString FromU16(const std::u16string& s) { return QString::fromStdU16String(s); }

} // namespace

TDateField::TDateField(QWidget* parent) : QWidget(parent)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    edit_ = new QLineEdit(this);
    edit_->setPlaceholderText(QStringLiteral("дд.мм.гггг"));
    edit_->setMaxLength(40);
    edit_->installEventFilter(this);
    button_ = new QToolButton(this);
    button_->setArrowType(Qt::DownArrow);
    button_->setFocusPolicy(Qt::NoFocus);
    button_->setToolTip(kOpenCalendar);
    button_->setAccessibleName(QStringLiteral("Открыть календарь"));
    row->addWidget(edit_, 1);
    row->addWidget(button_);
    setFocusProxy(edit_);
    // The warning colour comes from the skin, so a skin change restyles a problem already on show.
    connect(&TSkinManager::Instance(), &TSkinManager::AfterChange, this, [this] { ShowProblemColours(); });
    setFocusPolicy(Qt::StrongFocus);

    popup_ = new QFrame(this, Qt::Popup);
    popup_->setFrameShape(QFrame::StyledPanel);
    auto* box = new QVBoxLayout(popup_);
    box->setContentsMargins(1, 1, 1, 1);
    calendar_ = new QCalendarWidget(popup_);
    calendar_->setLocale(QLocale(QLocale::Russian, QLocale::Russia));
    calendar_->setFirstDayOfWeek(Qt::Monday);
    calendar_->setGridVisible(true);
    calendar_->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    calendar_->setDateRange(QDate(1900, 1, 1), QDate(2100, 12, 31));
    calendar_->setAccessibleName(QStringLiteral("Календарь"));
    // The calendar's own controls, named in Russian for a screen reader.
    const std::pair<const char*, QString> parts[] = {
        {"qt_calendar_prevmonth", QStringLiteral("Предыдущий месяц")},
        {"qt_calendar_nextmonth", QStringLiteral("Следующий месяц")},
        {"qt_calendar_monthbutton", QStringLiteral("Месяц")},
        {"qt_calendar_yearbutton", QStringLiteral("Год")},
        {"qt_calendar_yearedit", QStringLiteral("Год")},
        {"qt_calendar_calendarview", QStringLiteral("Дни месяца")},
    };
    // Controls that are not found by name are skipped.
    for (const auto& [name, caption] : parts)
        if (QWidget* w = calendar_->findChild<QWidget*>(QLatin1String(name)))
            w->setAccessibleName(caption);
    box->addWidget(calendar_);

    connect(button_, &QToolButton::clicked, this, &TDateField::ShowPopup);
    connect(calendar_, &QCalendarWidget::clicked, this, &TDateField::ChoosePopupDate);
    connect(calendar_, &QCalendarWidget::activated, this, &TDateField::ChoosePopupDate);
    connect(edit_, &QLineEdit::editingFinished, this, [this] { Check(true); });
    connect(edit_, &QLineEdit::textChanged, this, [this] {
        // A problem shown goes as soon as the text is a date; a new one waits for the user
        // to leave the box.
        if (!shownProblem_.isEmpty())
            Check(false);
        emit dateChanged();
    });
}

TTypedDate TDateField::Typed() const
{
    // The current year is passed so that two-digit years resolve relative to it.
    return ParseTypedDate(edit_->text().toStdU16String(), QDate::currentDate().year(), yearOptional_, yearsAhead_);
}

bool TDateField::IsEmpty() const { return Typed().empty; }

QString TDateField::Problem() const
{
    return FromU16(Typed().problem);
}

QDate TDateField::date() const
{
    const TTypedDate d = Typed();
    // A day and month without a year have year 0 and give an invalid date, as do a problem and an
    // empty box.
    if (d.empty || !d.Ok() || d.year == 0)
        return {};
    return QDate(d.year, d.month, d.day);
}

void TDateField::setDate(const QDate& date)
{
    edit_->setText(date.isValid() ? FromU16(TypedDateText(date.day(), date.month(), date.year())) : QString());
    // Check(false) clears a problem shown for the old text once the new text parses, without
    // revealing a fresh one.
    Check(false);
}

void TDateField::SetDayMonth(int day, int month)
{
    edit_->setText(FromU16(TypedDateText(day, month, 0)));
    Check(false);
}

void TDateField::SetYearOptional(bool optional)
{
    yearOptional_ = optional;
    edit_->setPlaceholderText(optional ? QStringLiteral("дд.мм") : QStringLiteral("дд.мм.гггг"));
    // Rechecked when a problem is shown or the text parses; Check(false) can update or clear a
    // shown problem but reveals no new one.
    if (!shownProblem_.isEmpty() || Typed().Ok())
        Check(false);
}

QLabel* TDateField::MakeReasonLabel(QWidget* parent)
{
    reason_ = new QLabel(parent);
    if (!objectName().isEmpty())
        reason_->setObjectName(objectName() + QStringLiteral("Reason"));
    reason_->setWordWrap(true);
    ShowProblemColours();
    // The label keeps one line of height, so the layout does not jump when a reason appears or
    // goes.
    reason_->setMinimumHeight(reason_->fontMetrics().height());
    reason_->setText(shownProblem_);
    return reason_;
}

void TDateField::Check(bool tidy)
{
    const TTypedDate d = Typed();
    const QString problem = FromU16(d.problem);
    // A valid date is rewritten in its standard form; the blocker keeps this rewrite from raising
    // textChanged and with it dateChanged.
    if (tidy && d.Ok() && !d.empty) {
        const QSignalBlocker quiet(edit_);
        edit_->setText(FromU16(TypedDateText(d.day, d.month, d.year)));
    }
    // A problem appears when the user leaves the box (tidy) and goes once the text is right.
    if (!tidy && !problem.isEmpty() && shownProblem_.isEmpty())
        return;
    // Example: a faulty text with nothing shown is held back until the box is left. Once it is
    // shown, each keystroke's Check(false) updates it, and a text that parses empties it. An
    // unchanged problem returns here without touching the styles.
    if (problem == shownProblem_)
        return;
    shownProblem_ = problem;
    ShowProblemColours();
    edit_->setToolTip(problem);
    edit_->setAccessibleDescription(problem);
    if (reason_)
        reason_->setText(problem);
}

void TDateField::ShowProblemColours()
{
    // The skin's warning colour, which reads on its light or dark ground.
    const QString warning = TSkinManager::Instance().Current().WarningColour().name();
    // An empty sheet returns the edit to the skin's normal look.
    edit_->setStyleSheet(shownProblem_.isEmpty()
                             ? QString()
                             : QStringLiteral("QLineEdit { color: %1; border: 1px solid %1; }").arg(warning));
    // The label takes the warning colour even while it is empty, so its text appears already
    // coloured.
    if (reason_)
        reason_->setStyleSheet(QStringLiteral("color: %1;").arg(warning));
}

bool TDateField::PopupVisible() const { return popup_->isVisible(); }

void TDateField::ShowPopup()
{
    const TTypedDate d = Typed();
    QDate start = popupStart_.isValid() ? popupStart_ : QDate::currentDate();
    // A typed day and month without a year take the start date's year. A date that cannot exist
    // that way, such as 29 February in a common year, falls back to today.
    if (d.Ok() && !d.empty)
        start = QDate(d.year != 0 ? d.year : start.year(), d.month, d.day);
    if (!start.isValid())
        start = QDate::currentDate();
    calendar_->setSelectedDate(start);
    calendar_->setCurrentPage(start.year(), start.month());
    popup_->adjustSize();
    QPoint at = mapToGlobal(QPoint(0, height()));
    if (const QScreen* screen = this->screen()) {
        const QRect room = screen->availableGeometry();
        // The popup opens below the box, or above it when it would run past the available bottom
        // of the screen, and is shifted sideways to stay on the screen.
        if (at.y() + popup_->height() > room.bottom())
            at.setY(mapToGlobal(QPoint(0, 0)).y() - popup_->height());
        at.setX(std::max(room.left(), std::min(at.x(), room.right() - popup_->width())));
    }
    popup_->move(at);
    popup_->show();
    calendar_->setFocus();
}

void TDateField::ChoosePopupDate(const QDate& date)
{
    popup_->hide();
    const TTypedDate typed = Typed();
    // A box that holds a day and month with no year keeps that form, so the picked year is
    // dropped.
    if (yearOptional_ && typed.Ok() && !typed.empty && typed.year == 0)
        SetDayMonth(date.day(), date.month());
    else
        setDate(date);
    edit_->setFocus();
    // The new text has announced the date already (a day chosen again announces nothing).
}

bool TDateField::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == edit_ && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Alt+Down opens the calendar whatever other modifiers are held; F4 opens it only when
        // pressed alone. Both keys are swallowed.
        const bool altDown = key->key() == Qt::Key_Down && (key->modifiers() & Qt::AltModifier);
        if (altDown || (key->key() == Qt::Key_F4 && key->modifiers() == Qt::NoModifier)) {
            ShowPopup();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace orlinda
