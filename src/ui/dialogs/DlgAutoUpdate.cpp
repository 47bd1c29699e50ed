#include "ui/dialogs/DlgAutoUpdate.h"

#include "core/MultiOptions.h"
#include "core/OptionsList.h"
#include "ui/widgets/HtmlView.h"
#include "ui/lists/ImageLists.h"
#include "ui/shell/Skins.h"
#include "ui/support/DialogButtons.h"
#include "ui/support/TabChain.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSplitter>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace orlinda {

namespace {
namespace text {
const QString Caption = QStringLiteral("Обновление программы");
const QString Intro = QStringLiteral("Будут обновлены следующие компоненты программы. Выделите элемент списка, "
                                     "чтобы просмотреть перечень внесенных в него изменений.");
const QString Component = QStringLiteral("Компонент программы ");
const QString Size = QStringLiteral("Размер (Кб)");
const QString Install = QStringLiteral("Установить");
const QString Cancel = QStringLiteral("Отмена");
} // namespace text

constexpr int kRowIndexRole = Qt::UserRole + 1;

QString Q16(const std::u16string& s)
{
    return QString::fromUtf16(s.data(), static_cast<qsizetype>(s.size()));
}
} // namespace

TdlgAutoUpdate::TdlgAutoUpdate(TMultiOptions& index, std::string build, bool updateOptional, std::string language,
                               QWidget* parent)
    : QDialog(parent), index_(index), build_(std::move(build)), language_(std::move(language))
{
    setObjectName(QStringLiteral("dlgAutoUpdate"));
    setWindowTitle(text::Caption);
    InitOrlindaResources();
    TImageLists::Instance().Load();
    setWindowIcon(ProgramIcon());
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    resize(500, 440);

    auto* root = new QVBoxLayout(this);
    auto* intro = new QLabel(text::Intro, this);
    intro->setWordWrap(true);
    root->addWidget(intro);

    auto* splitter = new QSplitter(Qt::Vertical, this);
    vtUpdates_ = new QTreeWidget(splitter);
    vtUpdates_->setObjectName(QStringLiteral("vtUpdates"));
    vtUpdates_->setAccessibleName(text::Component.trimmed());
    vtUpdates_->setColumnCount(2);
    vtUpdates_->setHeaderLabels({text::Component, text::Size});
    vtUpdates_->headerItem()->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
    vtUpdates_->header()->setStretchLastSection(true);
    vtUpdates_->header()->resizeSection(0, 345);
    vtUpdates_->header()->resizeSection(1, 120);
    vtUpdates_->header()->setMinimumHeight(RowHeight);
    vtUpdates_->setUniformRowHeights(true);
    vtUpdates_->setStyleSheet(QStringLiteral("QTreeView::item { height: %1px; }").arg(RowHeight));
    vtUpdates_->viewport()->installEventFilter(this);
    htmlUpdates_ = new THTMLView(splitter);
    htmlUpdates_->setObjectName(QStringLiteral("htmlUpdates"));
    htmlUpdates_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    htmlUpdates_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    htmlUpdates_->document()->setDefaultFont(font());
    htmlUpdates_->viewport()->installEventFilter(this);
    splitter->setStretchFactor(0, 3);
    splitter->setStretchFactor(1, 2);
    root->addWidget(splitter, 1);

    const TDialogButtonRow buttons =
        MakeDialogButtonRow(this, text::Install, QStringLiteral("btnOk"), text::Cancel, [this] { accept(); });
    btnOk_ = buttons.accept;
    btnCancel_ = buttons.cancel;
    root->addLayout(buttons.layout);
    SetTabChain({vtUpdates_, htmlUpdates_, btnOk_, btnCancel_});

    // The skin's colours for the list and the notes.
    const TSkin& skin = TSkinManager::Instance().Current();
    QPalette p = vtUpdates_->palette();
    if (skin.WindowColour().isValid())
        p.setColor(QPalette::Base, skin.WindowColour());
    if (skin.ListTextColour().isValid())
        p.setColor(QPalette::Text, skin.ListTextColour());
    vtUpdates_->setPalette(p);
    htmlUpdates_->ApplySkinColours();

    Fill(updateOptional);
    connect(vtUpdates_, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* current) { ShowNotes(current); });
    connect(vtUpdates_, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int) {
        const int i = item->data(0, kRowIndexRole).toInt();
        if (!item->parent() && i >= 0 && i < static_cast<int>(rows_.size()) && rows_[static_cast<size_t>(i)].checkable)
            rows_[static_cast<size_t>(i)].checked = item->checkState(0) == Qt::Checked;
    });

    if (QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    vtUpdates_->setFocus();
}

void TdlgAutoUpdate::Fill(bool updateOptional)
{
    rows_ = UpdateListRows(index_, language_, updateOptional);
    QFont bold = vtUpdates_->font();
    bold.setBold(true);
    for (size_t i = 0; i < rows_.size(); ++i) {
        const TUpdateRow& row = rows_[i];
        auto* top = new QTreeWidgetItem(vtUpdates_);
        top->setText(0, Q16(row.title));
        top->setText(1, Q16(UpdateSizeText(row.size)));
        top->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
        top->setFont(0, bold);
        top->setFont(1, bold);
        top->setData(0, kRowIndexRole, static_cast<int>(i));
        if (row.checkable) {
            top->setFlags(top->flags() | Qt::ItemIsUserCheckable);
            top->setCheckState(0, row.checked ? Qt::Checked : Qt::Unchecked);
        }
        for (const TUpdateRow& file : row.children) {
            auto* child = new QTreeWidgetItem(top);
            child->setText(0, Q16(file.title));
            child->setText(1, Q16(UpdateSizeText(file.size)));
            child->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
            child->setData(0, kRowIndexRole, static_cast<int>(i));
        }
        top->setExpanded(true);
    }
}

void TdlgAutoUpdate::ShowNotes(QTreeWidgetItem* item)
{
    const TOptionsList* section = nullptr;
    if (item) {
        const int i = item->data(0, kRowIndexRole).toInt();
        if (i >= 0 && i < static_cast<int>(rows_.size()))
            section = rows_[static_cast<size_t>(i)].section;
    }
    if (!section) {
        shown_ = nullptr;
        htmlUpdates_->clear();
        return;
    }
    if (section == shown_)
        return;
    shown_ = section;
    // Without ShowHtml's pass of pending events: this runs while the dialog is being shown.
    htmlUpdates_->setHtml(QString::fromStdString(UpdateChangeNotes(*section, build_, language_)));
    htmlUpdates_->verticalScrollBar()->setValue(0);
}

void TdlgAutoUpdate::ApplyChoices()
{
    ApplyUpdateChoices(rows_);
}

void TdlgAutoUpdate::keyPressEvent(QKeyEvent* event)
{
    if (IsCtrlEnter(event)) {
        accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

bool TdlgAutoUpdate::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Wheel) {
        auto* wheel = static_cast<QWheelEvent*>(event);
        const int delta = wheel->angleDelta().y();
        if (watched == vtUpdates_->viewport()) {
            // Three rows per notch.
            QScrollBar* bar = vtUpdates_->verticalScrollBar();
            const int notches = delta / 120;
            bar->setValue(bar->value() - notches * 3 * bar->singleStep());
            return true;
        }
        if (watched == htmlUpdates_->viewport()) {
            QScrollBar* bar = htmlUpdates_->verticalScrollBar();
            bar->setValue(bar->value() - delta / 2);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

int TdlgAutoUpdate::ShowUpdateDialog(QWidget* parent, TMultiOptions& index, const std::string& build,
                                     bool updateOptional, const std::string& language)
{
    try {
        TdlgAutoUpdate dialog(index, build, updateOptional, language, parent);
        const int result = dialog.exec();
        if (result != QDialog::Accepted)
            return 2;
        dialog.ApplyChoices();
        return 1;
    } catch (...) {
        return -1;
    }
}

} // namespace orlinda
