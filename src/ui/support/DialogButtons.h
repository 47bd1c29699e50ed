#pragma once
// The row of a dialog's two buttons at its bottom right, made one way for every dialog:
// the default button (its caption and object name) and the cancel button ("btnCancel").
// And Ctrl+Enter, which in the dialogs with a text box does what the default button does.
#include <QString>

#include <functional>

class QHBoxLayout;
class QAbstractButton;
class QKeyEvent;
class QDialog;
class QPushButton;
class QWidget;

namespace orlinda {

struct TDialogButtonRow {
    QHBoxLayout* layout;
    QPushButton* accept;
    QPushButton* cancel;
};

// The default button runs accept; the cancel button rejects the dialog unless the dialog
// answers it itself (an editor that asks about changes first).
TDialogButtonRow MakeDialogButtonRow(QDialog* dialog, const QString& acceptCaption, const QString& acceptName,
                                     const QString& cancelCaption, std::function<void()> accept,
                                     bool cancelRejects = true);

bool IsCtrlEnter(const QKeyEvent* event);

// Ctrl+Enter anywhere in the window clicks the button (the dialogs without a text box of
// their own that would take the keys first).
void ClickOnCtrlEnter(QWidget* window, QAbstractButton* button);

} // namespace orlinda
