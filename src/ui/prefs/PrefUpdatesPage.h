#pragma once
// "Проверка обновлений": whether to look for updates, what to do when there is one, and
// whether to fetch the optional components. Filled once, when it is made.
#include "ui/prefs/PrefPage.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QRadioButton;

namespace orlinda {

class TPrefUpdatesPage : public TPrefPage {
    Q_OBJECT
public:
    TPrefUpdatesPage(const TPrefContext& context, QWidget* parent);

protected:
    void DoFill() override;

private:
    QCheckBox* check_ = nullptr;
    QRadioButton* install_ = nullptr;
    QRadioButton* notify_ = nullptr;
    QCheckBox* optional_ = nullptr;
    QLineEdit* serviceUrl_ = nullptr;
    QLineEdit* updateUrl_ = nullptr;
    QLabel* status_ = nullptr;
    bool Packaged() const;
    void ShowStatus();
};

} // namespace orlinda
