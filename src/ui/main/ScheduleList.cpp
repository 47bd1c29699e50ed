// "Запланированные поздравления" (see ScheduleList.h).
#include "ui/main/ScheduleList.h"

#include "core/DateTime.h"
#include "core/Unicode.h"
#include "model/AutoGreetingSettings.h"
#include "model/AutoGreetingTexts.h"
#include "model/Holiday.h"
#include "model/Project.h"
#include "platform/ZoneTime.h"
#include "ui/main/AutoGreetings.h"
#include "ui/main/Sections.h"

#include <QAction>
#include <QDialog>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <cmath>

namespace orlinda {

namespace {

namespace text {
const QString When = QStringLiteral("Когда");
const QString Who = QStringLiteral("Кого");
const QString Occasion = QStringLiteral("Повод");
const QString Channel = QStringLiteral("Как");
const QString Text = QStringLiteral("Текст");
const QString State = QStringLiteral("Состояние");
const QString List = QStringLiteral("Запланированные поздравления");
const QString EditText = QStringLiteral("Изменить текст...");
const QString Skip = QStringLiteral("Не отправлять в этот раз");
const QString SendNow = QStringLiteral("Отправить сейчас");
const QString SwitchOff = QStringLiteral("Отключить автопоздравление");
const QString Belated = QStringLiteral("Поздравить с опозданием...");
const QString Birthday = QStringLiteral("день рождения");
const QString Wedding = QStringLiteral("годовщина свадьбы");
const QString Library = QStringLiteral("(подберётся из библиотеки)");
const QString TextOf = QStringLiteral("Текст поздравления");
const QString Ok = QStringLiteral("OK");
const QString Cancel = QStringLiteral("Отмена");
const QString TheirTime = QStringLiteral("у получателя %1");
} // namespace text

// Zero-pads the day, month, hour and minute to two digits, and prints the year unpadded. For
// example, day 5, month 3, hour 9 and minute 7 give "05.03.<year> 09:07".
QString Clock(TDateTime moment)
{
    const CivilDate d = DecodeDate(moment);
    const CivilTime t = DecodeTime(moment);
    return QStringLiteral("%1.%2.%3 %4:%5")
        .arg(d.day, 2, 10, QLatin1Char('0'))
        .arg(d.month, 2, 10, QLatin1Char('0'))
        .arg(d.year)
        .arg(t.hour, 2, 10, QLatin1Char('0'))
        .arg(t.minute, 2, 10, QLatin1Char('0'));
}

// Enter edits the text, Delete leaves the greeting out this time.
class TKeys : public QObject {
public:
    TKeys(TScheduleList& list, QObject* parent) : QObject(parent), list_(list) {}
    // Returning true consumes Enter and Delete, so the tree's own handling of those keys does not
    // run. All other events pass on unchanged.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                // EditText, like Skip below, checks whether its action is enabled, so a key press
                // on an item that does not allow it does nothing.
                list_.EditText();
                return true;
            }
            if (key == Qt::Key_Delete) {
                list_.Skip();
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    TScheduleList& list_;
};

} // namespace

// The tree is parented to the page widget, the actions to this object, and the key filter to the
// tree. Refresh runs on every changed signal from the greetings, and once at the end so the list
// is filled from the start.
TScheduleList::TScheduleList(TProject& project, TAutoGreetings& greetings, QWidget* pageParent, QObject* parent)
    : QObject(parent), project_(project), greetings_(greetings), view_(new QTreeWidget(pageParent))
{
    view_->setColumnCount(ColCount);
    view_->setHeaderLabels({text::When, text::Who, text::Occasion, text::Channel, text::Text, text::State});
    view_->setRootIsDecorated(false);
    view_->setUniformRowHeights(true);
    view_->setSelectionMode(QAbstractItemView::SingleSelection);
    view_->setAccessibleName(text::List);
    view_->header()->setStretchLastSection(true);
    view_->installEventFilter(new TKeys(*this, view_));
    editText_ = new QAction(text::EditText, this);
    skip_ = new QAction(text::Skip, this);
    sendNow_ = new QAction(text::SendNow, this);
    switchOff_ = new QAction(text::SwitchOff, this);
    belated_ = new QAction(text::Belated, this);
    connect(editText_, &QAction::triggered, this, &TScheduleList::EditText);
    connect(skip_, &QAction::triggered, this, &TScheduleList::Skip);
    connect(sendNow_, &QAction::triggered, this, &TScheduleList::SendNow);
    connect(switchOff_, &QAction::triggered, this, &TScheduleList::SwitchOff);
    connect(belated_, &QAction::triggered, this, &TScheduleList::GreetBelated);
    // With ActionsContextMenu, the right-click menu is made of the actions added to the tree, in
    // the order given below.
    view_->setContextMenuPolicy(Qt::ActionsContextMenu);
    view_->addActions({editText_, skip_, sendNow_, belated_, switchOff_});
    connect(view_, &QTreeWidget::itemDoubleClicked, this, [this] { EditText(); });
    // Any change of the current row re-evaluates which actions apply.
    connect(view_, &QTreeWidget::currentItemChanged, this, [this] { UpdateActions(); });
    connect(&greetings_, &TAutoGreetings::changed, this, &TScheduleList::Refresh);
    Refresh();
}

QWidget* TScheduleList::MakeSection(QWidget* parent)
{
    QVBoxLayout* l = nullptr;
    QWidget* w = NewSection(parent, &l);
    std::vector<QPushButton*> buttons;
    // The buttons follow the same order as the context menu. AlignLater gets all of them together
    // once they are laid out.
    for (QAction* a : {editText_, skip_, sendNow_, belated_, switchOff_}) {
        QPushButton* b = SectionButton(w, a);
        buttons.push_back(b);
        l->addWidget(b);
    }
    AlignLater(w, buttons);
    return w;
}

// Occasions 1 and 2 have fixed captions. Any other value is looked up as a holiday ID, and an ID
// with no holiday shows as its number, so 17 shows as "17".
QString TScheduleList::OccasionCaption(int32_t occasion) const
{
    if (occasion == 1)
        return text::Birthday;
    if (occasion == 2)
        return text::Wedding;
    if (const THoliday* h = project_.Holidays().FindByID(occasion))
        return QString::fromStdU16String(h->FTitle);
    return QString::number(occasion);
}

void TScheduleList::Refresh()
{
    // The selected entry is copied out before items_ is replaced, because the pointer from
    // Selected points into the old items_.
    const TAutoGreetingItem* was = Selected();
    const TScheduleEntry keep = was ? was->Entry() : TScheduleEntry{};
    items_ = greetings_.Schedule(60);
    view_->clear();
    const std::string computer = ComputerZoneName();
    int select = -1;
    for (size_t i = 0; i < items_.size(); ++i) {
        const TAutoGreetingItem& item = items_[i];
        QString when = Clock(item.due);
        // The recipient's time is added only when the item has a zone that differs from the
        // computer's. It is built as day plus minutes/1440, so 600 minutes adds 0.4167 of a day,
        // which is 10:00.
        if (!item.zone.empty() && item.zone != computer) {
            const TDateTime theirs = static_cast<TDateTime>(item.day) + item.minutes / 1440.0;
            when += QStringLiteral(" (") + text::TheirTime.arg(Clock(theirs)) + QStringLiteral(")");
        }
        // An empty text shows the library placeholder. Otherwise only the part before the first
        // line break is shown.
        const QString firstLine = item.text.empty()
                                      ? text::Library
                                      : QString::fromStdString(item.text).section(QLatin1Char('\n'), 0, 0);
        auto* row = new QTreeWidgetItem(view_, {when, QString::fromStdU16String(item.name),
                                                OccasionCaption(item.occasion),
                                                QString::fromStdU16String(ChannelCaption(item.channel)), firstLine,
                                                AutoStateCaption(item)});
        // Each row stores its index into items_, and Selected reads it back. Both are rebuilt
        // together on each Refresh, so the index stays in step with items_.
        row->setData(0, Qt::UserRole, static_cast<int>(i));
        // Reselection matches by SameOccasion rather than by pointer, so the same greeting is
        // found in the new schedule. If several rows match, the last one wins.
        if (was && item.Entry().SameOccasion(keep))
            select = static_cast<int>(i);
    }
    // Every column except the text column is sized to its contents. The text column gets a fixed
    // width of 150.
    for (int c = 0; c < ColCount; ++c)
        if (c != ColText)
            view_->resizeColumnToContents(c);
    view_->setColumnWidth(ColText, 150);
    if (select >= 0)
        Select(select);
    UpdateActions();
}

const TAutoGreetingItem* TScheduleList::Selected() const
{
    const QTreeWidgetItem* row = view_->currentItem();
    if (!row)
        return nullptr;
    const int i = row->data(0, Qt::UserRole).toInt();
    // A stored index outside items_ gives null rather than a reference past the end.
    return i >= 0 && static_cast<size_t>(i) < items_.size() ? &items_[static_cast<size_t>(i)] : nullptr;
}

void TScheduleList::Select(int row)
{
    if (QTreeWidgetItem* item = view_->topLevelItem(row))
        view_->setCurrentItem(item);
}

void TScheduleList::UpdateActions()
{
    const TAutoGreetingItem* item = Selected();
    // Waiting means Planned or Failed, and sendable adds Skipped and Late. So a Skipped item can
    // be edited or sent but not skipped again. A Late item can also be skipped or greeted
    // belatedly. Switching off needs only a selection.
    const bool waiting = item && (item->state == TScheduleState::Planned || item->state == TScheduleState::Failed);
    const bool sendable = waiting || (item && (item->state == TScheduleState::Skipped || item->state == TScheduleState::Late));
    editText_->setEnabled(sendable);
    const bool late = item && item->state == TScheduleState::Late;
    skip_->setEnabled(waiting || late);
    belated_->setEnabled(late);
    sendNow_->setEnabled(sendable);
    switchOff_->setEnabled(item != nullptr);
}

void TScheduleList::EditText()
{
    const TAutoGreetingItem* item = Selected();
    // The enabled check also guards the Enter key and the double click, which both reach this
    // method directly.
    if (!item || !editText_->isEnabled())
        return;
    // A copy is taken because the dialog's event loop may run Refresh, which replaces items_ and
    // would leave item dangling.
    const TAutoGreetingItem copy = *item;
    QDialog d(view_->window());
    d.setWindowTitle(text::TextOf);
    auto* l = new QVBoxLayout(&d);
    auto* label = new QLabel(text::TextOf, &d);
    auto* edit = new QPlainTextEdit(QString::fromStdString(copy.text), &d);
    edit->setAccessibleName(text::TextOf);
    label->setBuddy(edit);
    auto* buttons = new QDialogButtonBox(&d);
    QPushButton* ok = buttons->addButton(text::Ok, QDialogButtonBox::AcceptRole);
    QPushButton* cancel = buttons->addButton(text::Cancel, QDialogButtonBox::RejectRole);
    ok->setAccessibleName(text::Ok);
    cancel->setAccessibleName(text::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, &d, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &d, &QDialog::reject);
    l->addWidget(label);
    l->addWidget(edit);
    l->addWidget(buttons);
    d.resize(480, 320);
    // On cancel the dialog closes with nothing passed on. The widgets created here belong to d and
    // go with it.
    if (d.exec() != QDialog::Accepted)
        return;
    // The text is trimmed, and an empty result changes nothing, so the text cannot be cleared from
    // here.
    const std::string chosen = edit->toPlainText().trimmed().toStdString();
    if (!chosen.empty())
        greetings_.SetText(copy, chosen);
}

void TScheduleList::Skip()
{
    // Each action passes its own copy of the selected item, so the greetings object is handed no
    // pointer into items_, which the next Refresh replaces.
    if (const TAutoGreetingItem* item = Selected(); item && skip_->isEnabled())
        greetings_.Skip(TAutoGreetingItem(*item));
}

void TScheduleList::SendNow()
{
    if (const TAutoGreetingItem* item = Selected(); item && sendNow_->isEnabled())
        greetings_.SendNow(TAutoGreetingItem(*item));
}

void TScheduleList::GreetBelated()
{
    // GreetBelated takes a brace list, here holding the one selected item.
    if (const TAutoGreetingItem* item = Selected(); item && belated_->isEnabled())
        greetings_.GreetBelated({*item});
}

void TScheduleList::SwitchOff()
{
    if (const TAutoGreetingItem* item = Selected(); item && switchOff_->isEnabled())
        greetings_.SwitchOff(TAutoGreetingItem(*item));
}

} // namespace orlinda
