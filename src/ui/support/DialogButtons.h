#pragma once
// The row of a dialog's two buttons at its bottom right, made one way for every dialog:
// the default button (its caption and object name) and the cancel button ("btnCancel").
// And Ctrl+Enter, which in the dialogs with a text box does what the default button does.
#include <QString>

class QHBoxLayout;
class QKeyEvent;
class QPushButton;
class QWidget;

namespace orlinda {

struct TDialogButtonRow {
    QHBoxLayout* layout;
    QPushButton* accept;
    QPushButton* cancel;
};

TDialogButtonRow MakeDialogButtonRow(QWidget* dialog, const QString& acceptCaption, const QString& acceptName,
                                     const QString& cancelCaption);

bool IsCtrlEnter(const QKeyEvent* event);

} // namespace orlinda
