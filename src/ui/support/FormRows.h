#pragma once
// A captioned line of a form, made one way for the dialogs and the preference pages: the
// caption in the grid's first column names the box in its second (its buddy for the
// keyboard, its text as accessible name). And a dialog's opening row: its 32-pixel picture
// at the top left and the words that say what the dialog is for beside it.
#include <QString>

class QGridLayout;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QWidget;

namespace orlinda {

QLineEdit* AddLineRow(QGridLayout* grid, int row, const QString& caption, const QString& objectName, int maxLength,
                      QWidget* parent, bool password = false);

struct TIntroRow {
    QHBoxLayout* layout;
    QLabel* icon;
    QLabel* text;
};

TIntroRow MakeIntroRow(const QString& text, QWidget* parent);

// A caption and the input it names side by side at the left of a row.
QHBoxLayout* MakeCaptionedRow(const QString& caption, QWidget* input, QWidget* parent);

} // namespace orlinda
