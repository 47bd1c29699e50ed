#include "ui/main/ListController.h"

#include "ui/lists/ImageLists.h"
#include "ui/lists/ListView.h"
#include "ui/main/ListFollowing.h"
#include "ui/main/MainWindow.h"
#include "ui/main/Sections.h"

#include <QAction>
#include <QComboBox>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

#include <utility>

namespace orlinda {

namespace {
namespace text {
const QString Add = QStringLiteral("Добавить");
const QString Edit = QStringLiteral("Редактировать");
const QString Delete = QStringLiteral("Удалить");
} // namespace text
} // namespace

TListController::TListController(TfrmMain& window, TListView* view)
    : QObject(&window), window_(window), view_(view), menu_(new QMenu(&window))
{
}

QAction* TListController::NewAction(int image, const QString& caption, std::function<void()> run)
{
    auto* action = new QAction(TImageLists::Instance().Main.Icon(image), caption, this);
    connect(action, &QAction::triggered, this, [run = std::move(run)] { run(); });
    return action;
}

void TListController::MakeRecordActions(int addImage, int editImage, int deleteImage, std::function<void()> add,
                                        std::function<void()> edit, std::function<void()> remove)
{
    add_ = NewAction(addImage, text::Add, std::move(add));
    edit_ = NewAction(editImage, text::Edit, std::move(edit));
    delete_ = NewAction(deleteImage, text::Delete, std::move(remove));
    menu_->addAction(add_);
    menu_->addSeparator();
    menu_->addAction(edit_);
    menu_->setDefaultAction(edit_);
    menu_->addAction(delete_);
}

void TListController::UpdateRecordActions()
{
    const bool selected = view_->SelectedRecord() != nullptr;
    edit_->setEnabled(selected);
    delete_->setEnabled(selected);
}

void TListController::SetSection(std::vector<QAction*> buttons, QString filterCaption)
{
    sectionActions_ = std::move(buttons);
    filterCaption_ = std::move(filterCaption);
}

void TListController::Follow(TSteps steps)
{
    hideHintsForMenu_ = steps.hideHintsForMenu;
    FollowListChanges(this, window_, view_, std::move(steps.save));
    connect(view_, &TListView::selectionChangedByAnyone, this, [this] { UpdateActions(); });
    connect(view_, &TListView::rowMenuRequested, this, &TListController::ShowMenu);
    connect(view_, &TListView::recordDoubleClicked, this, std::move(steps.open));
    if (steps.remove)
        connect(view_, &TListView::deleteRequested, this, std::move(steps.remove));
}

QWidget* TListController::MakeSection(QWidget* parent)
{
    QVBoxLayout* l = nullptr;
    QWidget* w = NewSection(parent, &l);
    if (!filterCaption_.isEmpty()) {
        filter_ = LabelledFilterBox(w, l, filterCaption_, FilterItems(view_->Kind()), view_->Proxy()->Filter());
        connect(filter_, &QComboBox::currentIndexChanged, this, [this](int i) { view_->SetFilter(i); });
    }
    std::vector<QPushButton*> buttons;
    for (QAction* a : sectionActions_)
        buttons.push_back(SectionButton(w, a));
    for (QPushButton* b : buttons)
        l->addWidget(b);
    AlignLater(w, buttons);
    return w;
}

void TListController::ShowMenu(const QPoint& globalPos)
{
    if (hideHintsForMenu_)
        window_.HideHints();
    UpdateActions();
    menu_->popup(globalPos);
}

} // namespace orlinda
