#include "ui/support/DialogButtons.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QShortcut>

namespace orlinda {

TDialogButtonRow MakeDialogButtonRow(QDialog* dialog, const QString& acceptCaption, const QString& acceptName,
                                     const QString& cancelCaption, std::function<void()> accept, bool cancelRejects)
{
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    auto* ok = new QPushButton(acceptCaption, dialog);
    ok->setObjectName(acceptName);
    ok->setDefault(true);
    ok->setAccessibleName(acceptCaption);
    auto* cancel = new QPushButton(cancelCaption, dialog);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    cancel->setAccessibleName(cancelCaption);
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

void ClickOnCtrlEnter(QWidget* window, QAbstractButton* button)
{
    for (const QKeySequence& keys : {QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter)})
        QObject::connect(new QShortcut(keys, window), &QShortcut::activated, button, &QAbstractButton::click);
}

} // namespace orlinda
