#pragma once
// The sound controls of a reminder and of the sound profiles: "Включить звук", the sound
// file box with "...", play and stop, the repeat radios with their number, the interval.
// The reminder editor and the sounds page both use it.
#include "model/SoundControls.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>

class QCheckBox;
class QComboBox;
class QLabel;
class QRadioButton;
class QSpinBox;
class QToolButton;

namespace orlinda {

class TSoundPlayer;

class TSoundSettingsBox : public QWidget {
    Q_OBJECT
public:
    // The texts that differ between the reminder editor and the sounds page.
    struct TTexts {
        QString soundHint;   // beside "Включить звук" (may be empty)
        QString fileHint;    // under the file box (may be empty)
        QString seconds;     // after the interval
    };
    static TTexts ReminderTexts();
    static TTexts ProfileTexts();

    explicit TSoundSettingsBox(const TTexts& texts, QWidget* parent = nullptr);
    ~TSoundSettingsBox() override;

    // Fills the controls from a sound setting ("on|plays|pause|file") without telling
    // anyone: the file list is refilled from the program's list of known sounds; a known
    // file is chosen ignoring letter case, an existing unknown one is added to both lists,
    // and a missing one is kept as typed.
    void Load(const std::string& setting);
    // The setting the controls show.
    std::string Text() const;
    TSoundControls Controls() const;

    bool SoundOn() const;
    void SetSoundOn(bool on);
    // The file box's text names an existing file.
    bool FileExists() const;
    QString FileText() const;
    // Chooses a file as "..." does: selects it, adding it to both lists when new.
    void ChooseFile(const QString& file);

    // What "..." asks for the file with (tests put their own); the default opens a file
    // dialog for WAV files.
    void SetFilePicker(std::function<QString(QWidget* parent)> picker) { picker_ = std::move(picker); }
    // The player of play and stop (not owned); by default a Qt player made at the first use.
    void SetPlayer(TSoundPlayer* player) { player_ = player; }

    QCheckBox* SoundBox() const { return sound_; }
    QComboBox* FileBox() const { return file_; }

signals:
    // "Включить звук" was switched by the user.
    void soundSwitched();
    // The file, a repeat radio, the repeat number or the interval was changed by the user.
    void settingEdited();

private:
    void Edited();
    void Play();
    void Stop();
    void SelectFile(const QString& file);
    TSoundPlayer* Player();

    QCheckBox* sound_ = nullptr;
    QComboBox* file_ = nullptr;
    QToolButton* browse_ = nullptr;
    QToolButton* play_ = nullptr;
    QToolButton* stop_ = nullptr;
    QRadioButton* repeatCount_ = nullptr;
    QRadioButton* repeatEndless_ = nullptr;
    QSpinBox* count_ = nullptr;
    QSpinBox* interval_ = nullptr;
    bool loading_ = false;
    std::function<QString(QWidget*)> picker_;
    TSoundPlayer* player_ = nullptr;
    std::unique_ptr<TSoundPlayer> ownPlayer_;
};

} // namespace orlinda
