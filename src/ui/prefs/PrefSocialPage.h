#pragma once
// "Социальные сети": the VKontakte and Odnoklassniki sign-in and whether the submission
// module's browser window is shown while greetings go out. Refilled every time it is shown.
#include "ui/prefs/PrefPage.h"

class QCheckBox;
class QLineEdit;

namespace orlinda {

class TPrefSocialPage : public TPrefPage {
    Q_OBJECT
public:
    TPrefSocialPage(const TPrefContext& context, QWidget* parent);

protected:
    void DoFill() override;

private:
    void AccountsEdited();

    QLineEdit* vkEmail_ = nullptr;
    QLineEdit* vkPassword_ = nullptr;
    QLineEdit* okLogin_ = nullptr;
    QLineEdit* okPassword_ = nullptr;
    QCheckBox* interactive_ = nullptr;
};

} // namespace orlinda
