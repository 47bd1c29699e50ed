#include "ui/widgets/TimeBox.h"

#include <QKeyEvent>
#include <QLineEdit>

namespace orlinda {

TTimeBox::TTimeBox(QWidget* parent) : QTimeEdit(parent)
{
    setDisplayFormat(QStringLiteral("HH:mm"));
}

void TTimeBox::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Home && event->modifiers() == Qt::NoModifier) {
        setCurrentSection(HourSection);
        setSelectedSection(HourSection);
        event->accept();
        return;
    }
    // A full section takes no more digits: the digit starts the section anew, as it does
    // when the section is selected.
    const QString typed = event->text();
    if (typed.size() == 1 && typed.front().isDigit() && !lineEdit()->hasSelectedText() &&
        sectionText(currentSection()).size() >= 2)
        setSelectedSection(currentSection());
    QTimeEdit::keyPressEvent(event);
}

} // namespace orlinda
