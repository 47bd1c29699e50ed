/*
 * Drives the reminder list: record actions, a section with its caption, and follow callbacks for
 * save, edit and delete. Add and Edit run the editReminder hook inside a TModalScope that is also
 * given the project, unlike the scope in Delete. They use the result only when the hook returns
 * true. Edit works on a copy and writes it back only if the reminder is still in the list. Delete
 * asks with the reminder's text cut to one line, or with a general question for a record that is
 * not a reminder.
 */
#include "ui/main/RemindersList.h"
#include "ui/support/CoalescedCall.h"

#include "core/RecordKey.h"
#include "model/NotificationTexts.h"
#include "model/Project.h"
#include "model/Reminder.h"
#include "ui/lists/ImageLists.h"
#include "ui/main/MainWindow.h"
#include "ui/dialogs/AlphaDialog.h"
#include "ui/lists/ImageIndex.h"
#include "ui/lists/ListView.h"
#include "ui/support/ModalScope.h"
#include "ui/support/Text.h"

#include <QAction>
#include <QMenu>

#include <memory>

namespace orlinda {

namespace {
namespace text {
const QString ShowReminders = QStringLiteral("Показывать напоминания:");
const QString Yes = QStringLiteral("Да");
const QString No = QStringLiteral("Нет");
} // namespace text
} // namespace

TRemindersList::TRemindersList(TfrmMain& window, TListView* view) : TListController(window, view)
{
    // The three lambdas call Add, Edit and Delete with no argument, so Edit acts on the selection.
    MakeRecordActions(img::AddReminder, img::EditReminder, img::DeleteReminder, [this] { Add(); }, [this] { Edit(); },
                      [this] { Delete(); });

    // Unlike the people list, only the three record actions go into the section, together with a
    // caption text.
    SetSection({add_, edit_, delete_}, text::ShowReminders);
    Follow({[this] { window_.Project().SaveReminders(); },
            [this](TNamedObject* record) { Edit(dynamic_cast<TReminder*>(record)); }, [this] { Delete(); }});
}

void TRemindersList::UpdateActions()
{
    UpdateRecordActions();
}

void TRemindersList::Add()
{
    try {
        TMainWindowHooks& hooks = window_.Hooks();
        if (!hooks.editReminder) {
            window_.ShowStandIn();
            return;
        }
        auto reminder = std::make_unique<TReminder>();
        reminder->FName = NewRecordKey();
        bool ok = false;
        {
            TModalScope scope(window_.ModalHints(), &window_.Project());
            ok = hooks.editReminder(&window_, *reminder, true);
        }
        // On cancel, the new reminder is dropped along with its unique_ptr. The flush runs either
        // way.
        if (ok)
            window_.Project().Reminders().Add(std::move(reminder));
        TCoalescedCall::FlushAll(); // what the user did is on disk at once
    } catch (...) {
    }
}

void TRemindersList::Edit(TReminder* reminder)
{
    try {
        if (!reminder)
            reminder = dynamic_cast<TReminder*>(view_->SelectedRecord());
        if (!reminder)
            return;
        TMainWindowHooks& hooks = window_.Hooks();
        if (!hooks.editReminder) {
            window_.ShowStandIn();
            return;
        }
        TReminder copy;
        // The editor gets a copy, so a cancelled dialog changes nothing in the listed reminder.
        copy.Assign(reminder);
        bool ok = false;
        {
            TModalScope scope(window_.ModalHints(), &window_.Project());
            ok = hooks.editReminder(&window_, copy, false);
        }
        TReminderList& reminders = window_.Project().Reminders();
        // The reminder may have been removed while the editor was open. In that case the edited
        // copy is discarded.
        if (!ok || reminders.IndexOf(reminder) < 0)
            return;
        reminder->Assign(&copy);
        reminders.Notify(reminder, TNamedObjectEvent::Changed);
        TCoalescedCall::FlushAll();
    } catch (...) {
    }
}

namespace {
// "Удалить напоминание «Позвонить маме»?", the text cut to one short line.
QString NamedDeleteQuestion(const std::u16string& text)
{
    QString line = Q(text).simplified();
    // A line of 61 or more characters keeps its first 57 characters, trimmed, plus an ellipsis, so
    // the result is at most 58 characters. A line of exactly 60 characters is kept whole.
    if (line.size() > 60)
        line = line.left(57).trimmed() + QStringLiteral("…");
    return QStringLiteral("Удалить напоминание «%1»?").arg(line);
}
} // namespace

void TRemindersList::Delete()
{
    try {
        TNamedObject* reminder = view_->SelectedRecord();
        if (!reminder)
            return;
        bool yes = false;
        {
            TModalScope scope(window_.ModalHints());
            const auto* named = dynamic_cast<const TReminder*>(reminder);
            yes = ConfirmBox(named ? NamedDeleteQuestion(named->FText) : Q(notify::kConfirmDeleteReminder), text::Yes,
                             text::No);
        }
        TReminderList& reminders = window_.Project().Reminders();
        // The reminder is looked up again after the question, because it may have gone meanwhile.
        if (yes && reminders.IndexOf(reminder) >= 0)
            reminders.Remove(reminder);
        TCoalescedCall::FlushAll();
    } catch (...) {
    }
}

} // namespace orlinda
