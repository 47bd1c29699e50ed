#include "ui/main/Sections.h"

#include "ui/widgets/FrameBar.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace orlinda {

QWidget* NewSection(QWidget* parent, QVBoxLayout** layout)
{
    auto* w = new QWidget(parent);
    auto* l = new QVBoxLayout(w);
    l->setContentsMargins(8, 2, 8, 2);
    l->setSpacing(2);
    *layout = l;
    return w;
}

QPushButton* SectionButton(QWidget* parent, QAction* action)
{
    auto* b = new QPushButton(action->icon(), action->text(), parent);
    b->setIconSize(QSize(24, 24));
    b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    b->setFlat(true);
    b->setEnabled(action->isEnabled());
    b->setAccessibleName(action->text());
    QObject::connect(b, &QPushButton::clicked, action, &QAction::trigger);
    QObject::connect(action, &QAction::changed, b, [b, action] {
        b->setEnabled(action->isEnabled());
        b->setText(action->text());
        b->setAccessibleName(action->text());
        b->setIcon(action->icon());
    });
    return b;
}

void AlignLater(QWidget* section, std::vector<QPushButton*> buttons)
{
    QTimer::singleShot(0, section, [buttons] { AlignSectionButtons(buttons); });
}

QComboBox* LabelledFilterBox(QWidget* section, QVBoxLayout* layout, const QString& caption, const QStringList& items,
                             int current)
{
    auto* label = new QLabel(caption, section);
    layout->addWidget(label);
    auto* box = new QComboBox(section);
    box->addItems(items);
    box->setCurrentIndex(current);
    label->setBuddy(box);
    box->setAccessibleName(caption);
    layout->addWidget(box);
    return box;
}

} // namespace orlinda
