#pragma once
// Whom to congratulate on one holiday: the people the holiday may be meant for, each with
// a check box ticked when the person's holiday selection holds the holiday. OK writes the
// ticks back and has the project rebuild and save the bindings and save the people;
// Cancel writes nothing.
#include "model/RecipientRows.h"

#include <QDialog>

#include <cstdint>
#include <vector>

class QCheckBox;

namespace orlinda {

class TCheckListView;
class THoliday;
class TIdentityList;
class TProject;

class TdlgCheckIdentities : public QDialog {
    Q_OBJECT
public:
    TdlgCheckIdentities(TIdentityList& people, const THoliday& holiday, QWidget* parent = nullptr);

    TCheckListView* List() const { return list_; }
    // The rows with the ticks as the list shows them now.
    std::vector<TRecipientRow> Rows() const;
    // "Поздравлять автоматически" for the ticked people: checked when all of them have the
    // holiday's greeting going by itself, partly when some have (left so, nobody changes).
    QCheckBox* AutoBox() const { return auto_; }
    // Writes the ticks into the people's holiday selections, and the automatic greeting:
    // the ticked people get the box's choice, the others have it off.
    void Store() const;

    // Runs the dialog for the holiday with that number: 1 on OK (the people and the
    // bindings saved), 0 on Cancel, -1 when the dialog cannot be made (no such holiday) or
    // users.dat cannot be written (said so; the people are as they were).
    static int Execute(QWidget* parent, TProject& project, int32_t holidayID);

private:
    int32_t holidayID_;
    std::vector<TRecipientRow> rows_;
    TCheckListView* list_;
    QCheckBox* auto_;
};

} // namespace orlinda
