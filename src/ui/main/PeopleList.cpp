/*
 * Drives the people list. The constructor builds the record actions, the vCard import and calendar
 * export helpers, and a context menu with e-mail copying and page opening. It then hands the
 * section buttons and the save, edit and delete callbacks to the base controller. Add and Edit run
 * the editIdentity hook on a separate object inside a modal scope, and use the result only when
 * the hook returns true. A successful change then runs the spouse-link step and
 * TCoalescedCall::FlushAll. Every flow swallows any exception, so a failing step leaves the window
 * running.
 */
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
#include "ui/support/ModalScope.h"
#include "ui/support/Text.h"

#include <QAction>
#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QMenu>
#include <QUrl>

#include <memory>

namespace orlinda {

namespace {
namespace text {
const QString CopyToClipboard = QStringLiteral("Копировать в буфер");
const QString Email = QStringLiteral("E-mail");
const QString OpenPage = QStringLiteral("Открыть страницу");
const QString Vkontakte = QStringLiteral("Вконтакте");
const QString ConfirmDelete = QStringLiteral("Удалить человека «%1» из списка вместе со всеми его данными?");
const QString Yes = QStringLiteral("Да");
const QString No = QStringLiteral("Нет");
} // namespace text
} // namespace

TPeopleList::TPeopleList(TfrmMain& window, TListView* view) : TListController(window, view)
{
    TImageList& main = TImageLists::Instance().Main;
    MakeRecordActions(img::AddPerson, img::EditPerson, img::DeletePerson, [this] { Add(); }, [this] { Edit(); },
                      [this] { Delete(); });
    // Both helpers get the window as their last argument. Their actions go into the menu and the
    // section below, after the record actions.
    contactsImport_ = new TContactsImport(window.Project(), view_->RecordModel(), &window);
    calendarExport_ = new TCalendarExport(window.Project(), &window);
    // The stored address passes through FromCp1251 before it reaches the clipboard. A record that
    // is not a TIdentity casts to null, and then nothing is copied.
    copyEmail_ = NewAction(img::Copy, text::Email, [this] {
        if (auto* person = dynamic_cast<TIdentity*>(view_->SelectedRecord()))
            QGuiApplication::clipboard()->setText(FromCp1251(person->FEmail));
    });
    openVkontakte_ = NewAction(img::OpenPage, text::Vkontakte, [this] {
        if (auto* person = dynamic_cast<TIdentity*>(view_->SelectedRecord())) {
            QString url = QString::fromStdString(person->URLVkontakte()).trimmed();
            if (!url.contains(QStringLiteral("://")))
                url.prepend(QStringLiteral("http://"));
            QDesktopServices::openUrl(QUrl(url));
        }
    });

    menu_->addSeparator();
    QMenu* copy = menu_->addMenu(main.Icon(img::Clipboard), text::CopyToClipboard);
    copy->addAction(copyEmail_);
    QMenu* open = menu_->addMenu(main.Icon(img::OpenPage), text::OpenPage);
    open->addAction(openVkontakte_);
    menu_->addSeparator();
    menu_->addAction(contactsImport_->Action());
    menu_->addAction(calendarExport_->Action());

    // The Follow callbacks are save, edit a given record, and delete. A record that is not a
    // person casts to null, so Edit falls back to the current selection.
    SetSection({add_, edit_, delete_, contactsImport_->Action(), calendarExport_->Action()});
    Follow({[this] { window_.Project().SaveIdentities(); },
            [this](TNamedObject* record) { Edit(dynamic_cast<TIdentity*>(record)); }, [this] { Delete(); }});
}

void TPeopleList::UpdateActions()
{
    UpdateRecordActions();
    auto* person = dynamic_cast<TIdentity*>(view_->SelectedRecord());
    // Each page action is off with no selection, with a selection that is not a person, or when
    // its field is empty.
    copyEmail_->setEnabled(person && !person->FEmail.empty());
    openVkontakte_->setEnabled(person && !person->URLVkontakte().empty());
}

void TPeopleList::Add()
{
    try {
        TMainWindowHooks& hooks = window_.Hooks();
        // Without an editor hook, ShowStandIn runs in place of any dialog, and nothing is created.
        if (!hooks.editIdentity) {
            window_.ShowStandIn();
            return;
        }
        auto person = std::make_unique<TIdentity>();
        // The new person gets a fresh record key in FName before the editor sees it.
        person->FName = NewRecordKey();
        bool ok = false;
        {
            // The scope lives only around the editor call, so it has ended before the list is
            // touched.
            TModalScope scope(window_.ModalHints());
            ok = hooks.editIdentity(&window_, *person, true);
        }
        if (!ok)
            return;
        TIdentityList& people = window_.Project().Identities();
        TIdentity* added = person.get();
        // A true return means the list refused the person. The pointer in added was taken before
        // the move, and it is used only when the person was accepted.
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
        // The editor works on a copy, so a cancelled dialog leaves the listed person untouched.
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
        // The old spouse key is saved before Assign overwrites it, so LinkSpouseAfterEdit can
        // compare the old link with the new one.
        const std::string previousSpouse = person->FSpouse;
        person->Assign(&copy);
        // The list's followers hear of the change before the spouse links are adjusted.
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
            // A record that is not a person gives an empty name in the question.
            const auto* named = dynamic_cast<const TIdentity*>(person);
            yes = ConfirmBox(text::ConfirmDelete.arg(named ? Q(named->FDisplayName) : QString()), text::Yes, text::No);
        }
        TIdentityList& people = window_.Project().Identities();
        // The person is looked up again after the dialog, because it may have been removed while
        // the dialog was open. The flush runs even when nothing was removed.
        if (yes && people.IndexOf(person) >= 0)
            people.Remove(person);
        TCoalescedCall::FlushAll();
    } catch (...) {
    }
}

} // namespace orlinda
