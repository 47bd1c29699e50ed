#include "ui/support/FormRows.h"

#include "ui/support/Captions.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

namespace orlinda {

QLineEdit* AddLineRow(QGridLayout* grid, int row, const QString& caption, const QString& objectName, int maxLength,
                      QWidget* parent, bool password)
{
    auto* label = new QLabel(caption, parent);
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(objectName);
    edit->setMaxLength(maxLength);
    if (password)
        edit->setEchoMode(QLineEdit::Password);
    NameBy(label, edit);
    grid->addWidget(label, row, 0);
    grid->addWidget(edit, row, 1);
    return edit;
}

} // namespace orlinda
