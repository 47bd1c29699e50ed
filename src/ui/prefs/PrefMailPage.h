#pragma once
// "Отправка писем": the SMTP server, chosen from the presets of smtp.dat or typed by hand,
// and the sender's address. Refilled every time it is shown.
#include "model/SmtpPresets.h"
#include "ui/prefs/PrefPage.h"

#include <string>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace orlinda {

class TPrefMailPage : public TPrefPage {
    Q_OBJECT
public:
    TPrefMailPage(const TPrefContext& context, QWidget* parent);

    // Applies the preset of that name (empty or unknown: the manual entry) to the boxes and
    // the settings, without saving.
    void ApplyPreset(const std::string& name);

protected:
    void DoFill() override;

private:
    void PresetChosen(int index);
    void ServerEdited();
    void ShowRefused();
    void Show(QLineEdit* box, QLabel* caption, const std::string& value, bool fixed);

    TSmtpPresets presets_;
    QComboBox* preset_ = nullptr;
    TServerFields server_{};
    QLineEdit* sender_ = nullptr;
    QLineEdit* senderName_ = nullptr;
    QComboBox* security_ = nullptr;
    QLabel* securityLabel_ = nullptr;
    QLineEdit* trust_ = nullptr;
    QLabel* refused_ = nullptr;
    QPushButton* trustIt_ = nullptr;
};

} // namespace orlinda
