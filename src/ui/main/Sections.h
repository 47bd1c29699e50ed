#pragma once
// The pieces the frame bar's sections are made of: a section page, its buttons (an
// action's picture and caption, enabled with the action) and the labelled filter box.
#include <QString>

#include <vector>

class QAction;
class QComboBox;
class QPushButton;
class QVBoxLayout;
class QWidget;

namespace orlinda {

// A section page with its column layout.
QWidget* NewSection(QWidget* parent, QVBoxLayout** layout);
// A section's button for an action.
QPushButton* SectionButton(QWidget* parent, QAction* action);
// Lines the buttons' pictures and captions up once the section is laid out.
void AlignLater(QWidget* section, std::vector<QPushButton*> buttons);
// A caption and a fixed-list box under it; the caption is the box's accessible name.
QComboBox* LabelledFilterBox(QWidget* section, QVBoxLayout* layout, const QString& caption, const QStringList& items,
                             int current);

} // namespace orlinda
