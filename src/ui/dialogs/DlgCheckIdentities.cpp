#include "ui/dialogs/DlgCheckIdentities.h"

#include "model/Holiday.h"
#include "model/Identity.h"
#include "model/Project.h"
#include "ui/lists/ImageLists.h"
#include "ui/shell/Skins.h"
#include "ui/lists/ImageIndex.h"
#include "ui/support/Text.h"
#include "ui/widgets/CheckListView.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

namespace orlinda {

namespace {
namespace text {
const QString Prompt = QStringLiteral("Отметьте в списке тех людей, которых Вы хотите поздравлять с данным праздником");
const QString Ok = QStringLiteral("ОК"); // Cyrillic letters
const QString Cancel = QStringLiteral("Отмена");
} // namespace text
} // namespace

TdlgCheckIdentities::TdlgCheckIdentities(TIdentityList& people, const THoliday& holiday, QWidget* parent)
    : QDialog(parent), holidayID_(holiday.FID), rows_(RecipientRows(people, holiday))
{
    setObjectName(QStringLiteral("dlgCheckIdentities"));
    setWindowTitle(Q(holiday.FTitle));
    setFixedSize(392, 470);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    auto* icon = new QLabel(this);
    icon->setPixmap(TImageLists::Instance().Main.Pixmap(img::Recipients));
    icon->setFixedSize(32, 32);
    auto* prompt = new QLabel(text::Prompt, this);
    prompt->setObjectName(QStringLiteral("lblPrompt"));
    prompt->setWordWrap(true);
    auto* top = new QHBoxLayout;
    top->addWidget(icon, 0, Qt::AlignTop);
    top->addWidget(prompt, 1);

    list_ = new TCheckListView(this);
    list_->setObjectName(QStringLiteral("vtUsers"));
    list_->setAccessibleName(text::Prompt);
    prompt->setBuddy(list_);
    list_->SetToggleOnDoubleClick(true);
    list_->ApplyColours(TSkinManager::Instance().Current().WindowColour());
    for (size_t i = 0; i < rows_.size(); ++i)
        list_->AddRow(Q(rows_[i].person->FDisplayName), static_cast<qint64>(i), rows_[i].checked);
    if (list_->count() > 0)
        list_->setCurrentRow(0);

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton(text::Ok, QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("btnOK"));
    ok->setDefault(true);
    QPushButton* cancel = buttons->addButton(text::Cancel, QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    for (QKeySequence keys : {QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter)})
        connect(new QShortcut(keys, this), &QShortcut::activated, ok, &QPushButton::click);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(list_, 1);
    layout->addWidget(buttons);
    setTabOrder(list_, ok);
    setTabOrder(ok, cancel);
    list_->setFocus();
}

std::vector<TRecipientRow> TdlgCheckIdentities::Rows() const
{
    std::vector<TRecipientRow> rows = rows_;
    for (int r = 0; r < list_->count(); ++r)
        rows[static_cast<size_t>(list_->RowData(r))].checked = list_->Checked(r);
    return rows;
}

void TdlgCheckIdentities::Store() const
{
    ApplyRecipientRows(Rows(), holidayID_);
}

int TdlgCheckIdentities::Execute(QWidget* parent, TProject& project, int32_t holidayID)
{
    try {
        const THoliday* holiday = project.Holidays().FindByID(holidayID);
        if (!holiday)
            return -1;
        TdlgCheckIdentities dialog(project.Identities(), *holiday, parent);
        if (dialog.exec() != QDialog::Accepted)
            return 0;
        dialog.Store();
        project.RebuildBindings();
        project.SaveBindings();
        project.SaveIdentities();
        return 1;
    } catch (...) {
        return -1;
    }
}

} // namespace orlinda
