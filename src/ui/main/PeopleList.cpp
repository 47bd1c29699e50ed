#include "ui/main/PeopleList.h"
#include "ui/support/CoalescedCall.h"

#include "ui/main/CalendarExport.h"
#include "ui/main/ContactsImport.h"

#include "core/RecordKey.h"
#include "model/Identity.h"
#include "model/Project.h"
#include "model/SpouseLinks.h"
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
#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QMenu>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

#include <memory>

namespace orlinda {

namespace {
namespace text {
const QString Add = QStringLiteral("Добавить");
const QString Edit = QStringLiteral("Редактировать");
const QString Delete = QStringLiteral("Удалить");
const QString CopyToClipboard = QStringLiteral("Копировать в буфер");
const QString Email = QStringLiteral("E-mail");
const QString OpenPage = QStringLiteral("Открыть страницу");
const QString Vkontakte = QStringLiteral("Вконтакте");
const QString ConfirmDelete = QStringLiteral("Удалить человека «%1» из списка вместе со всеми его данными?");
const QString Yes = QStringLiteral("Да");
const QString No = QStringLiteral("Нет");
} // namespace text
} // namespace

TPeopleList::TPeopleList(TfrmMain& window, TListView* view) : QObject(&window), window_(window), view_(view)
{
    TImageList& main = TImageLists::Instance().Main;
    add_ = new QAction(main.Icon(img::AddPerson), text::Add, this);
    edit_ = new QAction(main.Icon(img::EditPerson), text::Edit, this);
    delete_ = new QAction(main.Icon(img::DeletePerson), text::Delete, this);
    copyEmail_ = new QAction(main.Icon(img::Copy), text::Email, this);
    openVkontakte_ = new QAction(main.Icon(img::OpenPage), text::Vkontakte, this);
    connect(add_, &QAction::triggered, this, [this] { Add(); });
    connect(edit_, &QAction::triggered, this, [this] { Edit(); });
    connect(delete_, &QAction::triggered, this, [this] { Delete(); });
    contactsImport_ = new TContactsImport(window.Project(), view_->RecordModel(), &window);
    calendarExport_ = new TCalendarExport(window.Project(), &window);
    connect(copyEmail_, &QAction::triggered, this, [this] {
        if (auto* person = dynamic_cast<TIdentity*>(view_->SelectedRecord()))
            QGuiApplication::clipboard()->setText(FromCp1251(person->FEmail));
    });
    connect(openVkontakte_, &QAction::triggered, this, [this] {
        if (auto* person = dynamic_cast<TIdentity*>(view_->SelectedRecord())) {
            QString url = QString::fromStdString(person->URLVkontakte()).trimmed();
            if (!url.contains(QStringLiteral("://")))
                url.prepend(QStringLiteral("http://"));
            QDesktopServices::openUrl(QUrl(url));
        }
    });

    menu_ = new QMenu(&window);
    menu_->addAction(add_);
    menu_->addSeparator();
    menu_->addAction(edit_);
    menu_->setDefaultAction(edit_);
    menu_->addAction(delete_);
    menu_->addSeparator();
    QMenu* copy = menu_->addMenu(main.Icon(img::Clipboard), text::CopyToClipboard);
    copy->addAction(copyEmail_);
    QMenu* open = menu_->addMenu(main.Icon(img::OpenPage), text::OpenPage);
    open->addAction(openVkontakte_);
    menu_->addSeparator();
    menu_->addAction(contactsImport_->Action());
    menu_->addAction(calendarExport_->Action());

    FollowListChanges(this, window_, view_, [this] { window_.Project().SaveIdentities(); });
    connect(view_, &TListView::selectionChangedByAnyone, this, &TPeopleList::UpdateActions);
    connect(view_, &TListView::rowMenuRequested, this, &TPeopleList::ShowMenu);
    connect(view_, &TListView::recordDoubleClicked, this,
            [this](TNamedObject* record) { Edit(dynamic_cast<TIdentity*>(record)); });
    connect(view_, &TListView::deleteRequested, this, &TPeopleList::Delete);
}

QWidget* TPeopleList::MakeSection(QWidget* parent)
{
    QVBoxLayout* l = nullptr;
    QWidget* w = NewSection(parent, &l);
    std::vector<QPushButton*> buttons = {SectionButton(w, add_), SectionButton(w, edit_), SectionButton(w, delete_),
                                         SectionButton(w, contactsImport_->Action()),
                                         SectionButton(w, calendarExport_->Action())};
    for (QPushButton* b : buttons)
        l->addWidget(b);
    AlignLater(w, buttons);
    return w;
}

void TPeopleList::UpdateActions()
{
    TNamedObject* record = view_->SelectedRecord();
    edit_->setEnabled(record);
    delete_->setEnabled(record);
    auto* person = dynamic_cast<TIdentity*>(record);
    copyEmail_->setEnabled(person && !person->FEmail.empty());
    openVkontakte_->setEnabled(person && !person->URLVkontakte().empty());
}

void TPeopleList::ShowMenu(const QPoint& globalPos)
{
    window_.HideHints();
    UpdateActions();
    menu_->popup(globalPos);
}

void TPeopleList::Add()
{
    try {
        TMainWindowHooks& hooks = window_.Hooks();
        if (!hooks.editIdentity) {
            window_.ShowStandIn();
            return;
        }
        auto person = std::make_unique<TIdentity>();
        person->FName = NewRecordKey();
        bool ok = false;
        {
            TModalScope scope(window_.ModalHints());
            ok = hooks.editIdentity(&window_, *person, true);
        }
        if (!ok)
            return;
        TIdentityList& people = window_.Project().Identities();
        TIdentity* added = person.get();
        if (people.Add(std::move(person)))
            return; // refused by the list
        LinkSpouseAfterAdd(people, *added);
        TCoalescedCall::FlushAll(); // what the user did is on disk at once
    } catch (...) {
    }
}

void TPeopleList::Edit(TIdentity* person)
{
    try {
        if (!person)
            person = dynamic_cast<TIdentity*>(view_->SelectedRecord());
        if (!person)
            return;
        TMainWindowHooks& hooks = window_.Hooks();
        if (!hooks.editIdentity) {
            window_.ShowStandIn();
            return;
        }
        TIdentity copy;
        copy.Assign(person);
        bool ok = false;
        {
            TModalScope scope(window_.ModalHints());
            ok = hooks.editIdentity(&window_, copy, false);
        }
        TIdentityList& people = window_.Project().Identities();
        // The person may have gone meanwhile.
        if (!ok || people.IndexOf(person) < 0)
            return;
        const std::string previousSpouse = person->FSpouse;
        person->Assign(&copy);
        people.Notify(person, TNamedObjectEvent::Changed);
        LinkSpouseAfterEdit(people, *person, previousSpouse);
        TCoalescedCall::FlushAll();
    } catch (...) {
    }
}

void TPeopleList::Delete()
{
    try {
        TNamedObject* person = view_->SelectedRecord();
        if (!person)
            return;
        bool yes = false;
        {
            TModalScope scope(window_.ModalHints());
            const auto* named = dynamic_cast<const TIdentity*>(person);
            yes = ConfirmBox(text::ConfirmDelete.arg(named ? Q(named->FDisplayName) : QString()), text::Yes, text::No);
        }
        TIdentityList& people = window_.Project().Identities();
        if (yes && people.IndexOf(person) >= 0)
            people.Remove(person);
        TCoalescedCall::FlushAll();
    } catch (...) {
    }
}

} // namespace orlinda
