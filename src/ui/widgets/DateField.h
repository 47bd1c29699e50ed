#pragma once
// The one date box of the program: a text field that takes a date as people type it
// ("15.03.1990", "15031990", "15.3.90", "15 марта 1990"), with a calendar that Alt+Down,
// F4 or the arrow button opens at the typed date (or at the date the box is told to start
// from). A text that is not a date turns red and says why, in its tooltip and in the reason
// label an editor may place under it; the box never turns it into another date or nothing.
#include "model/TypedDate.h"

#include <QDate>
#include <QLabel>
#include <QPointer>
#include <QWidget>

class QCalendarWidget;
class QFrame;
class QLabel;
class QLineEdit;
class QToolButton;

namespace orlinda {

class TDateField : public QWidget {
    Q_OBJECT
public:
    explicit TDateField(QWidget* parent = nullptr);

    // The date typed; invalid when the box is empty, holds no date, or has no year.
    QDate date() const;
    // Shows the date; an invalid one empties the box.
    void setDate(const QDate& date);
    // A day and month without a year (the box must allow it).
    void SetDayMonth(int day, int month);
    // What the text says now (read afresh: no need to leave the box first).
    TTypedDate Typed() const;
    bool IsEmpty() const;
    // Why the text is not a date; empty when it is one or the box is empty.
    QString Problem() const;
    // A day and month may stand without a year ("Год неизвестен").
    void SetYearOptional(bool optional);
    // Two-digit years count up to this many years ahead (0 for a birthday).
    void SetYearsAhead(int years) { yearsAhead_ = years; }
    // The date the calendar opens at when the box holds none.
    void SetPopupStart(const QDate& date) { popupStart_ = date; }
    QLineEdit* Edit() const { return edit_; }
    QToolButton* Button() const { return button_; }
    // A label that shows the reason in red under the box, its room kept when it is empty.
    QLabel* MakeReasonLabel(QWidget* parent);
    void ShowPopup();
    bool PopupVisible() const;
    QCalendarWidget* Calendar() const { return calendar_; }

signals:
    void dateChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Check(bool tidy);
    void ShowProblemColours();
    void ChoosePopupDate(const QDate& date);

    QLineEdit* edit_ = nullptr;
    QToolButton* button_ = nullptr;
    QFrame* popup_ = nullptr;
    QCalendarWidget* calendar_ = nullptr;
    QPointer<QLabel> reason_;  // made by the caller's window, may go first
    QDate popupStart_;
    bool yearOptional_ = false;
    int yearsAhead_ = 0;
    QString shownProblem_;
};

} // namespace orlinda
