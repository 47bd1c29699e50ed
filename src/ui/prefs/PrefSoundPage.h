#pragma once
// "Звуки": the sound profiles — the default sound of new reminders and the stored sounds
// of birthdays, wedding anniversaries and the other holidays — edited with the same sound
// box as the reminder editor.
#include "ui/prefs/PrefPage.h"

#include <string>

class QComboBox;

namespace orlinda {

class TSoundSettingsBox;

class TPrefSoundPage : public TPrefPage {
    Q_OBJECT
public:
    TPrefSoundPage(const TPrefContext& context, QWidget* parent);

    // The settings key of each entry of "Тип события:".
    static std::string ProfileKey(int index);
    TSoundSettingsBox* SoundBox() const { return box_; }

protected:
    void DoFill() override;

private:
    void ProfileChosen();
    void Store();

    QComboBox* profile_ = nullptr;
    TSoundSettingsBox* box_ = nullptr;
};

} // namespace orlinda
