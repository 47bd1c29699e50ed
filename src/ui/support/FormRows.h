#pragma once
// A captioned line of a form, made one way for the dialogs and the preference pages: the
// caption in the grid's first column names the box in its second (its buddy for the
// keyboard, its text as accessible name).
#include <QString>

class QGridLayout;
class QLineEdit;
class QWidget;

namespace orlinda {

QLineEdit* AddLineRow(QGridLayout* grid, int row, const QString& caption, const QString& objectName, int maxLength,
                      QWidget* parent, bool password = false);

} // namespace orlinda
