#include "ui/dialogs/DlgCheckIdentities.h"

#include "model/AutoGreetingSettings.h"
#include "model/Holiday.h"
#include "model/Identity.h"
#include "model/Project.h"
#include "ui/dialogs/AlphaDialog.h"
#include "ui/lists/ImageLists.h"
#include "ui/lists/ImageIndex.h"
#include "ui/support/Text.h"
#include "ui/support/DialogButtons.h"
#include "ui/support/FormRows.h"
#include "ui/support/TabChain.h"
#include "ui/widgets/CheckListView.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace orlinda {

namespace {
namespace text {
const QString Prompt = QStringLiteral("Отметьте в списке тех людей, которых Вы хотите поздравлять с данным праздником");
const QString Ok = QStringLiteral("ОК"); // Cyrillic letters
const QString Cancel = QStringLiteral("Отмена");
const QString Auto = QStringLiteral("Поздравлять автоматически");
const QString NotSaved = QStringLiteral("Не удалось сохранить список людей, выбор не изменён");
} // namespace text
} // namespace

TdlgCheckIdentities::TdlgCheckIdentities(TIdentityList& people, const THoliday& holiday, QWidget* parent)
    : QDialog(parent), holidayID_(holiday.FID), rows_(RecipientRows(people, holiday))
{
    setObjectName(QStringLiteral("dlgCheckIdentities"));
    setWindowTitle(Q(holiday.FTitle));
    setFixedSize(392, 470);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    const TIntroRow top = MakeIntroRow(text::Prompt, this);
    top.icon->setPixmap(TImageLists::Instance().Main.Pixmap(img::Recipients));
    QLabel* prompt = top.text;
    prompt->setObjectName(QStringLiteral("lblPrompt"));

    list_ = new TCheckListView(this);
    list_->setObjectName(QStringLiteral("vtUsers"));
    list_->setAccessibleName(text::Prompt);
    prompt->setBuddy(list_);
    list_->SetToggleOnDoubleClick(true);
    list_->ApplySkinColours();
    for (size_t i = 0; i < rows_.size(); ++i)
        list_->AddRow(Q(rows_[i].person->FDisplayName), static_cast<qint64>(i), rows_[i].checked);
    if (list_->count() > 0)
        list_->setCurrentRow(0);

    auto_ = new QCheckBox(text::Auto, this);
    auto_->setObjectName(QStringLiteral("cbAuto"));
    auto_->setAccessibleName(text::Auto);
    std::vector<TIdentity*> ticked;
    for (const TRecipientRow& row : rows_)
        if (row.checked)
            ticked.push_back(row.person);
    const TAutoShare share = ticked.empty() ? TAutoShare::None : AutoShareOf(ticked, holidayID_);
    auto_->setTristate(share == TAutoShare::Some);
    auto_->setCheckState(share == TAutoShare::All    ? Qt::Checked
                         : share == TAutoShare::Some ? Qt::PartiallyChecked
                                                     : Qt::Unchecked);

    const TDialogButtonRow buttons =
        MakeDialogButtonRow(this, text::Ok, QStringLiteral("btnOK"), text::Cancel, [this] { accept(); });
    ClickOnCtrlEnter(this, buttons.accept);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top.layout);
    layout->addWidget(list_, 1);
    layout->addWidget(auto_);
    layout->addLayout(buttons.layout);
    SetTabChain({list_, auto_, buttons.accept, buttons.cancel});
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
    const std::vector<TRecipientRow> rows = Rows();
    ApplyRecipientRows(rows, holidayID_);
    std::vector<TIdentity*> ticked, unticked;
    for (const TRecipientRow& row : rows)
        (row.checked ? ticked : unticked).push_back(row.person);
    if (auto_->checkState() != Qt::PartiallyChecked)
        SwitchAuto(ticked, holidayID_, auto_->checkState() == Qt::Checked);
    SwitchAuto(unticked, holidayID_, false);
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
        // What the rows' people were, for when users.dat cannot be written.
        struct TBefore {
            TIdentity* person;
            TCompactText holidays, options;
        };
        std::vector<TBefore> before;
        for (const TRecipientRow& row : dialog.Rows())
            before.push_back({row.person, row.person->FHolidays, row.person->FOptions});
        dialog.Store();
        if (!project.SaveIdentities()) {
            for (TBefore& b : before) {
                b.person->FHolidays = b.holidays;
                b.person->FOptions = b.options;
            }
            ShowError(text::NotSaved, QStringLiteral("OK"));
            return -1;
        }
        project.RebuildBindings();
        project.SaveBindings();
        return 1;
    } catch (...) {
        return -1;
    }
}

} // namespace orlinda
