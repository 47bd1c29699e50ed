#include "ui/support/FormRows.h"

#include "ui/support/Captions.h"

#include <QGridLayout>
#include <QHBoxLayout>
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

TIntroRow MakeIntroRow(const QString& text, QWidget* parent)
{
    auto* icon = new QLabel(parent);
    icon->setFixedSize(32, 32);
    auto* words = new QLabel(text, parent);
    words->setWordWrap(true);
    auto* row = new QHBoxLayout;
    row->addWidget(icon, 0, Qt::AlignTop);
    row->addWidget(words, 1);
    return {row, icon, words};
}

QHBoxLayout* MakeCaptionedRow(const QString& caption, QWidget* input, QWidget* parent)
{
    auto* row = new QHBoxLayout;
    row->addWidget(CaptionFor(caption, input, parent));
    row->addWidget(input);
    row->addStretch(1);
    return row;
}

} // namespace orlinda
