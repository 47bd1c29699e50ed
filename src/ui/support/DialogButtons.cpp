#include "ui/support/DialogButtons.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>

namespace orlinda {

TDialogButtonRow MakeDialogButtonRow(QDialog* dialog, const QString& acceptCaption, const QString& acceptName,
                                     const QString& cancelCaption, std::function<void()> accept, bool cancelRejects)
{
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    auto* ok = new QPushButton(acceptCaption, dialog);
    ok->setObjectName(acceptName);
    ok->setDefault(true);
    auto* cancel = new QPushButton(cancelCaption, dialog);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    row->addWidget(ok);
    row->addWidget(cancel);
    QObject::connect(ok, &QPushButton::clicked, dialog, [accept = std::move(accept)] { accept(); });
    if (cancelRejects)
        QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    return {row, ok, cancel};
}

bool IsCtrlEnter(const QKeyEvent* event)
{
    return (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
           (event->modifiers() & Qt::ControlModifier);
}

} // namespace orlinda
