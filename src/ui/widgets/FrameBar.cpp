/*
 * A fixed-width vertical bar of headings, each of which opens a section below it, with at most one
 * section open at a time. Each entry's factory builds its section lazily, the first time the
 * section is expanded. A heading without a factory only emits titleClicked. A stretch kept last in
 * the layout holds the entries at the top.
 */
#include "ui/widgets/FrameBar.h"

#include "ui/support/FocusFrame.h"

#include <QKeyEvent>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace orlinda {

TFrameBar::TFrameBar(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("FrameBar"));
    setFixedWidth(kWidth);
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(4, 4, 4, 4);
    layout_->setSpacing(2);
    // Entries are inserted before this stretch, so it stays last.
    layout_->addStretch(1);
}

int TFrameBar::AddEntry(const QString& title, const QIcon& icon, std::function<QWidget*(QWidget*)> factory)
{
    const int index = Count();
    Entry e;
    e.title = new QToolButton(this);
    e.title->setObjectName(QStringLiteral("FrameBarTitle"));
    e.title->setText(title);
    e.title->setAccessibleName(title);
    e.title->setIcon(icon);
    e.title->setIconSize(QSize(24, 24));
    e.title->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    e.title->setFixedHeight(kTitleHeight);
    e.title->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // A heading that opens its section: a push button to a screen reader (a checkable
    // one would be announced as a check box); the open one looks pressed.
    e.title->setCheckable(false);
    // The bar filters key presses on each heading so that Enter clicks it.
    e.title->installEventFilter(this);
    DrawKeyboardFocus(e.title);
    QFont bold = e.title->font();
    bold.setBold(true);
    e.title->setFont(bold);
    // The index is captured by value; entries are only appended here, so it keeps pointing at the
    // same entry.
    connect(e.title, &QToolButton::clicked, this, [this, index] {
        if (entries_[static_cast<size_t>(index)].factory)
            Expand(index);
        emit titleClicked(index);
    });
    e.holder = new QWidget(this);
    e.holder->setObjectName(QStringLiteral("FrameBarSection"));
    auto* holderLayout = new QVBoxLayout(e.holder);
    holderLayout->setContentsMargins(0, 0, 0, 4);
    e.holder->hide();
    e.factory = std::move(factory);
    // Before the stretch at the end.
    layout_->insertWidget(layout_->count() - 1, e.title);
    layout_->insertWidget(layout_->count() - 1, e.holder);
    entries_.push_back(e);
    return index;
}

QWidget* TFrameBar::EnsureSection(int index)
{
    if (index < 0 || index >= Count())
        return nullptr;
    Entry& e = entries_[static_cast<size_t>(index)];
    if (!e.section && e.factory) {
        // The factory is called until it returns a widget; a null result leaves the holder empty
        // and is tried again on the next call.
        e.section = e.factory(e.holder);
        if (e.section)
            e.holder->layout()->addWidget(e.section);
    }
    return e.section;
}

QWidget* TFrameBar::Section(int index) const
{
    if (index < 0 || index >= Count())
        return nullptr;
    return entries_[static_cast<size_t>(index)].section;
}

bool TFrameBar::eventFilter(QObject* watched, QEvent* event)
{
    // Enter on a heading opens its section, as Space and a click do.
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (auto* title = qobject_cast<QToolButton*>(watched); title && (key == Qt::Key_Return || key == Qt::Key_Enter)) {
            title->click();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TFrameBar::Expand(int index)
{
    if (index < 0 || index >= Count() || !entries_[static_cast<size_t>(index)].factory)
        return;
    EnsureSection(index);
    for (int i = 0; i < Count(); ++i) {
        Entry& e = entries_[static_cast<size_t>(i)];
        // Only the chosen entry's holder is shown, and only when its factory gave a section; the
        // chosen heading is held down and described as open.
        e.holder->setVisible(i == index && e.section);
        e.title->setDown(i == index);
        e.title->setAccessibleDescription(i == index ? QStringLiteral("раскрыт") : QString());
    }
    expanded_ = index;
}

QToolButton* TFrameBar::Title(int index) const
{
    if (index < 0 || index >= Count())
        return nullptr;
    return entries_[static_cast<size_t>(index)].title;
}

void TFrameBar::SetIcon(int index, const QIcon& icon)
{
    if (QToolButton* t = Title(index))
        t->setIcon(icon);
}

void AlignSectionButtons(const std::vector<QPushButton*>& buttons)
{
    if (buttons.empty())
        return;
    constexpr int spacing = 4;
    int widest = 0;
    int buttonWidth = 0;
    for (QPushButton* b : buttons) {
        const int content = b->iconSize().width() + b->fontMetrics().horizontalAdvance(b->text());
        widest = std::max(widest, content);
        buttonWidth = std::max(buttonWidth, b->width());
    }
    // Pads every button so the widest icon-and-text block sits roughly centred and all texts start
    // at the same x. Buttons 200 wide with a widest block of 120 get 188/2 − 124/2 = 32 pixels.
    // The widths are read now, so call this after the layout has sized the buttons.
    const int margin = std::max(0, (buttonWidth - 12) / 2 - (widest + spacing) / 2);
    for (QPushButton* b : buttons) {
        b->setStyleSheet(QStringLiteral("QPushButton { text-align: left; padding-left: %1px; }").arg(margin));
        // Enter presses the focused button, as Space does.
        b->setAutoDefault(true);
    }
}

} // namespace orlinda
