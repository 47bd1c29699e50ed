#include "ui/main/ContactsImport.h"

#include "model/Project.h"
#include "model/VCardImport.h"
#include "ui/dialogs/AlphaDialog.h"
#include "ui/lists/ImageIndex.h"
#include "ui/lists/ImageLists.h"
#include "ui/lists/ListModels.h"
#include "ui/main/DlgImportSummary.h"

#include <QAction>
#include <QDir>
#include <QCoreApplication>
#include <QFileDialog>
#include <QProgressDialog>

namespace orlinda {

namespace text {
namespace {
const QString Action = QStringLiteral("Импорт из vCard...");
const QString Hint = QStringLiteral("Добавить людей из файла контактов vCard (телефон, Google, Яндекс, Thunderbird)");
const QString DialogCaption = QStringLiteral("Импорт из vCard");
const QString Filter = QStringLiteral("Контакты vCard (*.vcf *.vcard);;Все файлы (*)");
const QString SaveFailed = QStringLiteral(
    "Люди добавлены в список, но записать список на диск не удалось. Программа попробует ещё раз при следующем изменении списка.");
const QString Ok = QStringLiteral("OK");
const QString Reading = QStringLiteral("Чтение контактов…");
const QString Cancel = QStringLiteral("Отмена");
} // namespace
} // namespace text

TContactsImport::TContactsImport(TProject& project, TRecordListModel* peopleModel, QWidget* window)
    : QObject(window), project_(project), peopleModel_(peopleModel), window_(window)
{
    action_ = new QAction(TImageLists::Instance().Main.Icon(img::People), text::Action, this);
    action_->setToolTip(text::Hint);
    connect(action_, &QAction::triggered, this, [this] { Run(); });

    chooseFiles = [](QWidget* parent) {
        return QFileDialog::getOpenFileNames(parent, text::DialogCaption, QDir::homePath(), text::Filter);
    };
    confirm = [](QWidget* parent, TVCardImportPlan& plan) {
        TdlgImportSummary dialog(plan, parent);
        return dialog.exec() == QDialog::Accepted && !plan.people.empty();
    };
}

int TContactsImport::Run()
{
    const QStringList files = chooseFiles ? chooseFiles(window_) : QStringList();
    if (files.isEmpty())
        return 0;
    return ImportFiles(files);
}

int TContactsImport::ImportFiles(const QStringList& files)
{
    std::vector<TVCardSource> sources;
    for (const QString& f : files)
        sources.push_back(ReadVCardSource(QFile::encodeName(f).toStdString()));
    // A large address book takes a moment: its progress is shown after a third of a second,
    // and "Отмена" stops the reading (nothing has been added by then).
    QProgressDialog progress(text::Reading, text::Cancel, 0, 1000, window_);
    progress.setWindowTitle(text::DialogCaption);
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(300);
    progress.setAutoReset(false);
    progress.setValue(0);
    TVCardImportPlan plan = PlanVCardImport(sources, project_.Identities(), [&progress](double done) {
        progress.setValue(static_cast<int>(done * 1000));
        QCoreApplication::processEvents();
        return !progress.wasCanceled();
    });
    progress.close();
    if (plan.cancelled || !confirm || !confirm(window_, plan) || plan.people.empty())
        return 0;

    const int count = static_cast<int>(plan.people.size());
    if (peopleModel_)
        peopleModel_->BeginUpdate();
    const bool saved = ApplyVCardImport(plan, project_);
    if (peopleModel_)
        peopleModel_->EndUpdate();
    if (!saved)
        ShowError(text::SaveFailed, text::Ok);
    return count;
}

} // namespace orlinda
