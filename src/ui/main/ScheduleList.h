#pragma once
// "Запланированные поздравления": the automatic greetings of the next 60 days, a page of
// the main window, with when each goes (the computer's time, and the recipient's when it
// differs), who, the occasion, the channel, the text's first line and the state; and the
// actions on one greeting: its text, this time not, now, or switched off. Enter edits the
// text, Delete leaves it out this time, as in the other lists.
#include "model/AutoSchedule.h"

#include <QObject>
#include <QString>

#include <vector>

class QAction;
class QTreeWidget;
class QWidget;

namespace orlinda {

class TAutoGreetings;
class TProject;

class TScheduleList : public QObject {
    Q_OBJECT
public:
    enum Column : int { ColWhen = 0, ColWho, ColOccasion, ColChannel, ColText, ColState, ColCount };

    TScheduleList(TProject& project, TAutoGreetings& greetings, QWidget* pageParent, QObject* parent = nullptr);

    QTreeWidget* View() const { return view_; }
    // The frame bar's section: the actions' buttons.
    QWidget* MakeSection(QWidget* parent);
    // Lists the schedule again, keeping the selected greeting selected.
    void Refresh();
    const std::vector<TAutoGreetingItem>& Items() const { return items_; }
    // The greeting selected, null when none.
    const TAutoGreetingItem* Selected() const;
    void Select(int row);

    QAction* EditTextAction() const { return editText_; }
    QAction* SkipAction() const { return skip_; }
    QAction* SendNowAction() const { return sendNow_; }
    QAction* SwitchOffAction() const { return switchOff_; }
    QAction* BelatedAction() const { return belated_; }

    // The text editor for one greeting; the text then stays chosen.
    void EditText();
    void Skip();
    void SendNow();
    void SwitchOff();
    // "Поздравить с опозданием...": the chooser with the belated texts for a greeting not
    // sent in time.
    void GreetBelated();
    void UpdateActions();

private:
    QString OccasionCaption(int32_t occasion) const;

    TProject& project_;
    TAutoGreetings& greetings_;
    QTreeWidget* view_;
    std::vector<TAutoGreetingItem> items_;
    QAction* editText_;
    QAction* skip_;
    QAction* sendNow_;
    QAction* switchOff_;
    QAction* belated_;
};

} // namespace orlinda
