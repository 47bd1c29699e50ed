#include "ui/support/DialogButtons.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>

namespace orlinda {

TDialogButtonRow MakeDialogButtonRow(QWidget* dialog, const QString& acceptCaption, const QString& acceptName,
                                     const QString& cancelCaption)
{
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    auto* accept = new QPushButton(acceptCaption, dialog);
    accept->setObjectName(acceptName);
    accept->setDefault(true);
    auto* cancel = new QPushButton(cancelCaption, dialog);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    row->addWidget(accept);
    row->addWidget(cancel);
    return {row, accept, cancel};
}

bool IsCtrlEnter(const QKeyEvent* event)
{
    return (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
           (event->modifiers() & Qt::ControlModifier);
}

} // namespace orlinda
