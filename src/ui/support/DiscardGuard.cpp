#include "ui/support/DiscardGuard.h"

#include "ui/dialogs/AlphaDialog.h"

#include <QDialog>
#include <QPushButton>

namespace orlinda {

void TDiscardGuard::CancelWith(QPushButton* cancel, QDialog* dialog)
{
    QObject::connect(cancel, &QPushButton::clicked, dialog, [this, dialog] {
        cancelling_ = true;
        dialog->reject();
        cancelling_ = false;
    });
}

bool TDiscardGuard::MayClose() const
{
    return cancelling_ || !Changed() ||
           ShowConfirm(QStringLiteral("Закрыть окно и отказаться от внесённых изменений?"), QStringLiteral("Да"),
                       QStringLiteral("Нет"));
}

} // namespace orlinda
