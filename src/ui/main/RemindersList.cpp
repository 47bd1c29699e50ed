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
#include "ui/main/ListFollowing.h"
#include "ui/main/Sections.h"
#include "ui/support/ModalScope.h"
#include "ui/support/Text.h"

#include <QAction>
#include <QComboBox>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

#include <memory>

namespace orlinda {

namespace {
namespace text {
const QString Add = QStringLiteral("Добавить");
const QString Edit = QStringLiteral("Редактировать");
const QString Delete = QStringLiteral("Удалить");
const QString ShowReminders = QStringLiteral("Показывать напоминания:");
const QString Yes = QStringLiteral("Да");
const QString No = QStringLiteral("Нет");
} // namespace text
} // namespace

TRemindersList::TRemindersList(TfrmMain& window, TListView* view) : QObject(&window), window_(window), view_(view)
{
    TImageList& main = TImageLists::Instance().Main;
    add_ = new QAction(main.Icon(img::AddReminder), text::Add, this);
    edit_ = new QAction(main.Icon(img::EditReminder), text::Edit, this);
    delete_ = new QAction(main.Icon(img::DeleteReminder), text::Delete, this);
    connect(add_, &QAction::triggered, this, [this] { Add(); });
    connect(edit_, &QAction::triggered, this, [this] { Edit(); });
    connect(delete_, &QAction::triggered, this, [this] { Delete(); });

    menu_ = new QMenu(&window);
    menu_->addAction(add_);
    menu_->addSeparator();
    menu_->addAction(edit_);
    menu_->setDefaultAction(edit_);
    menu_->addAction(delete_);

    FollowListChanges(this, window_, view_, [this] { window_.Project().SaveReminders(); });
    connect(view_, &TListView::selectionChangedByAnyone, this, &TRemindersList::UpdateActions);
    connect(view_, &TListView::rowMenuRequested, this, &TRemindersList::ShowMenu);
    connect(view_, &TListView::recordDoubleClicked, this,
            [this](TNamedObject* record) { Edit(dynamic_cast<TReminder*>(record)); });
    connect(view_, &TListView::deleteRequested, this, &TRemindersList::Delete);
}

QWidget* TRemindersList::MakeSection(QWidget* parent)
{
    QVBoxLayout* l = nullptr;
    QWidget* w = NewSection(parent, &l);
    filter_ = LabelledFilterBox(w, l, text::ShowReminders, FilterItems(TListKind::Reminders), view_->Proxy()->Filter());
    connect(filter_, &QComboBox::currentIndexChanged, this, [this](int i) { view_->SetFilter(i); });
    std::vector<QPushButton*> buttons = {SectionButton(w, add_), SectionButton(w, edit_), SectionButton(w, delete_)};
    for (QPushButton* b : buttons)
        l->addWidget(b);
    AlignLater(w, buttons);
    return w;
}

void TRemindersList::UpdateActions()
{
    TNamedObject* record = view_->SelectedRecord();
    edit_->setEnabled(record);
    delete_->setEnabled(record);
}

void TRemindersList::ShowMenu(const QPoint& globalPos)
{
    window_.HideHints();
    UpdateActions();
    menu_->popup(globalPos);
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
        copy.Assign(reminder);
        bool ok = false;
        {
            TModalScope scope(window_.ModalHints(), &window_.Project());
            ok = hooks.editReminder(&window_, copy, false);
        }
        TReminderList& reminders = window_.Project().Reminders();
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
        if (yes && reminders.IndexOf(reminder) >= 0)
            reminders.Remove(reminder);
        TCoalescedCall::FlushAll();
    } catch (...) {
    }
}

} // namespace orlinda
