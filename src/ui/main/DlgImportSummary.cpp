#include "ui/main/DlgImportSummary.h"

#include "model/VCardImport.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QFileInfo>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace orlinda {

namespace text {
namespace {
const QString Caption = QStringLiteral("Импорт из vCard");
const QString Intro = QStringLiteral("Проверьте, что будет сделано. Пока Вы не нажмёте «Импортировать», список людей не меняется.");
const QString CountsFormat = QStringLiteral("Будут добавлены: %1, уже есть в списке: %2, пропущены: %3");
const QString DetailsLabel = QStringLiteral("Подробности:");
const QString Import = QStringLiteral("Импортировать");
const QString Cancel = QStringLiteral("Отмена");
const QString Close = QStringLiteral("Закрыть");
const QString AddedHeader = QStringLiteral("Будут добавлены:");
const QString PresentHeader = QStringLiteral("Уже есть в списке:");
const QString SkippedHeader = QStringLiteral("Пропущены:");
const QString FailedHeader = QStringLiteral("Не удалось прочитать файлы:");
const QString Place = QStringLiteral("%1, карточка %2");
const QString PeopleLabel = QStringLiteral("Будут добавлены:");
const QString NameColumn = QStringLiteral("Имя");
const QString SexColumn = QStringLiteral("Пол");
const QString ClueColumn = QStringLiteral("Как определён");
const QString SexLabel = QStringLiteral("Пол выбранного человека:");
const QString SexHint = QStringLiteral(
    "Если пол не указан, человеку подбираются поздравления, которые подходят и мужчине, и женщине.");
const QString Female = QStringLiteral("Женский");
const QString Male = QStringLiteral("Мужской");
const QString NoSex = QStringLiteral("Не указан");
} // namespace
} // namespace text

namespace {

QString Reason(const std::string& reason)
{
    if (reason == VCardImportReason::InList)
        return QStringLiteral("человек с таким именем уже есть в списке");
    if (reason == VCardImportReason::EarlierInImport)
        return QStringLiteral("это имя уже встретилось раньше в этом импорте");
    if (reason == VCardImportReason::NoName)
        return QStringLiteral("в карточке нет имени");
    if (reason == VCardImportReason::NoCards)
        return QStringLiteral("в файле нет ни одной карточки vCard");
    if (reason == "no such file")
        return QStringLiteral("файл не найден");
    if (reason == "not a file")
        return QStringLiteral("это не файл");
    if (reason == "larger than 64 MiB")
        return QStringLiteral("файл больше 64 МБ");
    if (reason == "cannot be read")
        return QStringLiteral("файл не читается");
    return QString::fromStdString(reason);
}

QString Note(const std::string& note)
{
    struct Prefix {
        const char* english;
        const char* russian;
    } prefixes[] = {
        {"birthday is not a date: ", "день рождения не распознан: "},
        {"wedding date is not a date: ", "дата свадьбы не распознана: "},
        {"spouse not found: ", "супруг(-а) не найден(-а): "},
        {"spouse is already linked to another person: ", "супруг(-а) уже связан(-а) с другим человеком: "},
        {"e-mail address with characters that cannot be stored: ", "адрес E-mail не может быть сохранён: "},
    };
    for (const Prefix& p : prefixes)
        if (note.rfind(p.english, 0) == 0)
            return QString::fromUtf8(p.russian) + QString::fromStdString(note.substr(std::string(p.english).size()));
    return QString::fromStdString(note);
}

// The sex chooser's entries, in its order.
constexpr char kSexes[] = {'m', 'f', 0};

QString SexText(char sex)
{
    return sex == 'f' ? text::Female : sex == 'm' ? text::Male : text::NoSex;
}

QString ClueText(TSexClue clue)
{
    switch (clue) {
    case TSexClue::Card: return QStringLiteral("указан в карточке");
    case TSexClue::GivenName: return QStringLiteral("по имени");
    case TSexClue::Patronymic: return QStringLiteral("по отчеству");
    case TSexClue::Surname: return QStringLiteral("по фамилии");
    case TSexClue::Chosen: return QStringLiteral("выбран Вами");
    case TSexClue::None: break;
    }
    return QStringLiteral("не удалось определить");
}

QString Place(const TVCardImportEntry& e)
{
    return text::Place.arg(QFileInfo(QString::fromStdString(e.file)).fileName()).arg(e.card);
}

QString Name(const TVCardImportEntry& e)
{
    return QString::fromStdU16String(e.name);
}

} // namespace

QString TdlgImportSummary::CountsText(const TVCardImportPlan& plan)
{
    return text::CountsFormat.arg(plan.added.size()).arg(plan.present.size()).arg(plan.skipped.size());
}

QString TdlgImportSummary::DetailsText(const TVCardImportPlan& plan)
{
    QStringList lines;
    auto section = [&](const QString& header) {
        if (!lines.isEmpty())
            lines << QString();
        lines << header;
    };
    if (!plan.added.empty()) {
        section(text::AddedHeader);
        for (const auto& e : plan.added) {
            QString line = QStringLiteral("  ") + Name(e);
            for (const auto& n : e.notes)
                line += QStringLiteral("; ") + Note(n);
            lines << line;
        }
    }
    if (!plan.present.empty()) {
        section(text::PresentHeader);
        for (const auto& e : plan.present)
            lines << QStringLiteral("  %1 (%2: %3)").arg(Name(e), Place(e), Reason(e.reason));
    }
    if (!plan.skipped.empty()) {
        section(text::SkippedHeader);
        for (const auto& e : plan.skipped)
            lines << QStringLiteral("  %1: %2").arg(Place(e), Reason(e.reason));
    }
    if (!plan.failedFiles.empty()) {
        section(text::FailedHeader);
        for (const auto& f : plan.failedFiles)
            lines << QStringLiteral("  %1: %2").arg(QString::fromStdString(f.file), Reason(f.error));
    }
    return lines.join(QLatin1Char('\n'));
}

TdlgImportSummary::TdlgImportSummary(TVCardImportPlan& plan, QWidget* parent) : QDialog(parent), plan_(plan)
{
    setWindowTitle(text::Caption);
    setModal(true);
    resize(560, 560);
    auto* layout = new QVBoxLayout(this);

    auto* intro = new QLabel(text::Intro, this);
    intro->setWordWrap(true);
    layout->addWidget(intro);

    counts_ = new QLabel(CountsText(plan), this);
    QFont bold = counts_->font();
    bold.setBold(true);
    counts_->setFont(bold);
    counts_->setWordWrap(true);
    counts_->setAccessibleName(counts_->text());
    layout->addWidget(counts_);

    // The people to be added, each with the sex the card or the name told.
    auto* peopleLabel = new QLabel(text::PeopleLabel, this);
    people_ = new QTreeWidget(this);
    people_->setObjectName(QStringLiteral("lstImportPeople"));
    people_->setRootIsDecorated(false);
    people_->setUniformRowHeights(true);
    people_->setHeaderLabels({text::NameColumn, text::SexColumn, text::ClueColumn});
    people_->setAccessibleName(text::PeopleLabel);
    peopleLabel->setBuddy(people_);
    for (size_t i = 0; i < plan.added.size(); ++i) {
        new QTreeWidgetItem(people_);
        ShowRow(static_cast<int>(i));
    }
    people_->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    people_->header()->setStretchLastSection(false);
    people_->resizeColumnToContents(1);
    people_->resizeColumnToContents(2);
    auto* sexLabel = new QLabel(text::SexLabel, this);
    sex_ = new QComboBox(this);
    sex_->setObjectName(QStringLiteral("cmbImportSex"));
    for (char sex : kSexes)
        sex_->addItem(SexText(sex));
    sex_->setAccessibleName(text::SexLabel);
    sex_->setToolTip(text::SexHint);
    sexLabel->setBuddy(sex_);
    auto* sexRow = new QHBoxLayout;
    sexRow->addWidget(sexLabel);
    sexRow->addWidget(sex_);
    sexRow->addStretch(1);
    auto* sexHint = new QLabel(text::SexHint, this);
    sexHint->setWordWrap(true);
    sexHint->setForegroundRole(QPalette::PlaceholderText);
    const bool anyone = !plan.added.empty();
    for (QWidget* w : std::initializer_list<QWidget*>{peopleLabel, people_, sexLabel, sex_, sexHint})
        w->setVisible(anyone);
    layout->addWidget(peopleLabel);
    layout->addWidget(people_, 2);
    layout->addLayout(sexRow);
    layout->addWidget(sexHint);
    connect(people_, &QTreeWidget::currentItemChanged, this, [this] { ShowSexOfCurrent(); });
    connect(sex_, &QComboBox::activated, this, [this](int index) { ChooseSex(index); });
    if (anyone)
        people_->setCurrentItem(people_->topLevelItem(0));
    ShowSexOfCurrent();

    auto* detailsLabel = new QLabel(text::DetailsLabel, this);
    layout->addWidget(detailsLabel);
    details_ = new QPlainTextEdit(this);
    details_->setReadOnly(true);
    details_->setPlainText(DetailsText(plan));
    details_->setAccessibleName(text::DetailsLabel);
    detailsLabel->setBuddy(details_);
    layout->addWidget(details_, 1);

    auto* box = new QDialogButtonBox(this);
    const bool anything = !plan.people.empty();
    // With nobody to add there is nothing to confirm: the import button stays out of the box.
    import_ = anything ? box->addButton(text::Import, QDialogButtonBox::AcceptRole) : new QPushButton(text::Import, this);
    import_->setAccessibleName(text::Import);
    import_->setVisible(anything);
    cancel_ = box->addButton(anything ? text::Cancel : text::Close, QDialogButtonBox::RejectRole);
    cancel_->setAccessibleName(cancel_->text());
    (anything ? import_ : cancel_)->setDefault(true);
    (anything ? import_ : cancel_)->setFocus();
    connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(box);
    setTabOrder(people_, sex_);
    setTabOrder(sex_, details_);
    setTabOrder(details_, import_);
    setTabOrder(import_, cancel_);
}

void TdlgImportSummary::ShowRow(int row)
{
    QTreeWidgetItem* item = people_->topLevelItem(row);
    if (!item || row >= static_cast<int>(plan_.added.size()))
        return;
    const TVCardImportEntry& e = plan_.added[static_cast<size_t>(row)];
    item->setText(0, QString::fromStdU16String(e.name));
    item->setText(1, SexText(e.sex));
    item->setText(2, ClueText(e.sexClue));
}

void TdlgImportSummary::ShowSexOfCurrent()
{
    const int row = people_->indexOfTopLevelItem(people_->currentItem());
    sex_->setEnabled(row >= 0);
    if (row < 0 || row >= static_cast<int>(plan_.added.size()))
        return;
    const char sex = plan_.added[static_cast<size_t>(row)].sex;
    for (int i = 0; i < static_cast<int>(std::size(kSexes)); ++i)
        if (kSexes[i] == sex)
            sex_->setCurrentIndex(i);
}

void TdlgImportSummary::ChooseSex(int index)
{
    const int row = people_->indexOfTopLevelItem(people_->currentItem());
    if (row < 0 || index < 0 || index >= static_cast<int>(std::size(kSexes)))
        return;
    if (ChangePlannedSex(plan_, static_cast<size_t>(row), kSexes[index]))
        ShowRow(row);
}

} // namespace orlinda
