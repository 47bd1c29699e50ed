#include "ui/editors/SoundSettingsBox.h"

#include "model/SoundList.h"
#include "ui/shell/SoundPlayer.h"
#include "ui/support/Captions.h"
#include "ui/support/Text.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace orlinda {

namespace {

namespace text {
const QString SoundOn = QStringLiteral("Включить звук");
const QString SoundOnHint = QStringLiteral("Включите эту опцию, если Вы хотите, чтобы появление данного "
                                           "напоминания сопровождалось звуковым сигналом");
const QString File = QStringLiteral("Звуковой сигнал:");
const QString FileHint =
    QStringLiteral("Выберите звуковой файл, который должен проигрываться при появлении напоминания");
const QString Browse = QStringLiteral("...");
const QString BrowseHint = QStringLiteral("Выбрать звуковой файл");
const QString Play = QStringLiteral("Проиграть");
const QString Stop = QStringLiteral("Остановить");
const QString Repeat = QStringLiteral("Повтор:");
const QString RepeatCount = QStringLiteral("Повторить проигрывание");
const QString Times = QStringLiteral("раз (-а)");
const QString RepeatEndless = QStringLiteral("Повторять до бесконечности");
const QString Interval = QStringLiteral("Интервал:");
const QString SecondsReminder = QStringLiteral("секунд (-а, -ы)");
const QString SecondsProfile = QStringLiteral("секунд (-ы)");
const QString IntervalHint = QStringLiteral("Интервал между повторами");
const QString Filter = QStringLiteral("Sounds (*.wav);;All Files (*.*)");
} // namespace text

QLabel* Heading(const QString& caption, QWidget* parent)
{
    auto* l = new QLabel(caption, parent);
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
    return l;
}

QLabel* Hint(const QString& caption, QWidget* parent)
{
    auto* l = new QLabel(caption, parent);
    l->setWordWrap(true);
    return l;
}

QString PickWavFile(QWidget* parent)
{
    QFileDialog dialog(parent);
    dialog.setNameFilter(text::Filter);
    dialog.setDefaultSuffix(QStringLiteral("wav"));
    dialog.setFileMode(QFileDialog::ExistingFile);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

} // namespace

TSoundSettingsBox::TTexts TSoundSettingsBox::ReminderTexts()
{
    return {text::SoundOnHint, text::FileHint, text::SecondsReminder};
}

TSoundSettingsBox::TTexts TSoundSettingsBox::ProfileTexts()
{
    return {QString(), QString(), text::SecondsProfile};
}

TSoundSettingsBox::TSoundSettingsBox(const TTexts& texts, QWidget* parent) : QWidget(parent), picker_(&PickWavFile)
{
    setObjectName(QStringLiteral("SoundSettingsBox"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);

    sound_ = new QCheckBox(text::SoundOn, this);
    sound_->setObjectName(QStringLiteral("chkSound"));
    column->addWidget(sound_);
    if (!texts.soundHint.isEmpty())
        column->addWidget(Hint(texts.soundHint, this));

    QLabel* fileCaption = Heading(text::File, this);
    column->addWidget(fileCaption);
    auto* fileRow = new QHBoxLayout;
    file_ = new QComboBox(this);
    file_->setObjectName(QStringLiteral("cbSoundFile"));
    file_->setEditable(true);
    file_->setInsertPolicy(QComboBox::NoInsert);
    file_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    file_->setMinimumContentsLength(20);
    file_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    NameBy(fileCaption, file_);
    browse_ = new QToolButton(this);
    browse_->setObjectName(QStringLiteral("btnBrowseSound"));
    browse_->setText(text::Browse);
    browse_->setToolTip(text::BrowseHint);
    NameAs(browse_, text::BrowseHint);
    play_ = new QToolButton(this);
    play_->setObjectName(QStringLiteral("btnPlaySound"));
    play_->setIcon(style()->standardIcon(QStyle::SP_MediaPlay));
    play_->setToolTip(text::Play);
    NameAs(play_, text::Play);
    stop_ = new QToolButton(this);
    stop_->setObjectName(QStringLiteral("btnStopSound"));
    stop_->setIcon(style()->standardIcon(QStyle::SP_MediaStop));
    stop_->setToolTip(text::Stop);
    NameAs(stop_, text::Stop);
    for (QToolButton* b : {browse_, play_, stop_})
        b->setFocusPolicy(Qt::StrongFocus);
    fileRow->addWidget(file_, 1);
    fileRow->addWidget(browse_);
    fileRow->addWidget(play_);
    fileRow->addWidget(stop_);
    column->addLayout(fileRow);
    if (!texts.fileHint.isEmpty())
        column->addWidget(Hint(texts.fileHint, this));

    column->addWidget(Heading(text::Repeat, this));
    auto* countRow = new QHBoxLayout;
    repeatCount_ = new QRadioButton(text::RepeatCount, this);
    repeatCount_->setObjectName(QStringLiteral("rbRepeatCount"));
    count_ = new QSpinBox(this);
    count_->setObjectName(QStringLiteral("seRepeatCount"));
    count_->setRange(1, TSoundControls::kMaxCount);
    auto* times = new QLabel(text::Times, this);
    NameBy(times, count_);
    count_->setAccessibleDescription(text::RepeatCount);
    countRow->addWidget(repeatCount_);
    countRow->addWidget(count_);
    countRow->addWidget(times);
    countRow->addStretch(1);
    column->addLayout(countRow);
    repeatEndless_ = new QRadioButton(text::RepeatEndless, this);
    repeatEndless_->setObjectName(QStringLiteral("rbRepeatEndless"));
    column->addWidget(repeatEndless_);
    repeatCount_->setChecked(true);

    QLabel* intervalCaption = Heading(text::Interval, this);
    column->addWidget(intervalCaption);
    auto* intervalRow = new QHBoxLayout;
    interval_ = new QSpinBox(this);
    interval_->setObjectName(QStringLiteral("seInterval"));
    interval_->setRange(0, TSoundControls::kMaxInterval);
    interval_->setValue(10);
    NameBy(intervalCaption, interval_);
    interval_->setAccessibleDescription(text::IntervalHint);
    intervalRow->addWidget(interval_);
    intervalRow->addWidget(new QLabel(texts.seconds, this));
    intervalRow->addSpacing(12);
    intervalRow->addWidget(new QLabel(text::IntervalHint, this));
    intervalRow->addStretch(1);
    column->addLayout(intervalRow);
    column->addStretch(1);

    connect(sound_, &QCheckBox::toggled, this, [this] {
        if (!loading_)
            emit soundSwitched();
    });
    connect(file_, &QComboBox::currentTextChanged, this, &TSoundSettingsBox::Edited);
    connect(repeatCount_, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            Edited();
    });
    connect(repeatEndless_, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            Edited();
    });
    connect(count_, &QSpinBox::valueChanged, this, &TSoundSettingsBox::Edited);
    connect(interval_, &QSpinBox::valueChanged, this, &TSoundSettingsBox::Edited);
    connect(browse_, &QToolButton::clicked, this, [this] {
        const QString file = picker_ ? picker_(this) : QString();
        if (!file.isEmpty())
            ChooseFile(file);
    });
    connect(play_, &QToolButton::clicked, this, &TSoundSettingsBox::Play);
    connect(stop_, &QToolButton::clicked, this, &TSoundSettingsBox::Stop);
}

TSoundSettingsBox::~TSoundSettingsBox()
{
    if (ownPlayer_)
        ownPlayer_->Stop();
}

void TSoundSettingsBox::Edited()
{
    if (!loading_)
        emit settingEdited();
}

void TSoundSettingsBox::Load(const std::string& setting)
{
    loading_ = true;
    const TSoundControls c = TSoundControls::FromSetting(setting);
    file_->clear();
    for (const std::string& path : SoundList().Items())
        file_->addItem(FromCp1251(path));
    sound_->setChecked(c.enabled);
    if (c.endless) {
        repeatEndless_->setChecked(true);
        count_->setValue(1);
    } else {
        repeatCount_->setChecked(true);
        count_->setValue(c.count);
    }
    interval_->setValue(c.interval);
    SelectFile(FromCp1251(c.file));
    loading_ = false;
}

void TSoundSettingsBox::SelectFile(const QString& file)
{
    if (file.isEmpty()) {
        file_->setCurrentIndex(-1);
        file_->setEditText(QString());
        return;
    }
    int index = file_->findText(file, Qt::MatchFixedString);  // ignoring letter case
    if (index < 0 && QFileInfo(file).isFile()) {
        AddSound(ToCp1251(file));
        file_->addItem(file);
        index = file_->count() - 1;
    }
    if (index >= 0) {
        file_->setCurrentIndex(index);
    } else {
        // A file that is gone stays as it was typed, so that editing the rest of the
        // reminder does not lose it.
        file_->setCurrentIndex(-1);
        file_->setEditText(file);
    }
}

void TSoundSettingsBox::ChooseFile(const QString& file)
{
    SelectFile(file);
    Edited();
}

TSoundControls TSoundSettingsBox::Controls() const
{
    TSoundControls c;
    c.enabled = sound_->isChecked();
    c.endless = !repeatCount_->isChecked();
    c.count = count_->value();
    c.interval = interval_->value();
    c.file = ToCp1251(file_->currentText());
    return c;
}

std::string TSoundSettingsBox::Text() const
{
    return Controls().Text();
}

bool TSoundSettingsBox::SoundOn() const
{
    return sound_->isChecked();
}

void TSoundSettingsBox::SetSoundOn(bool on)
{
    sound_->setChecked(on);
}

QString TSoundSettingsBox::FileText() const
{
    return file_->currentText();
}

bool TSoundSettingsBox::FileExists() const
{
    const QString f = FileText();
    return !f.isEmpty() && QFileInfo(f).isFile();
}

TSoundPlayer* TSoundSettingsBox::Player()
{
    if (player_)
        return player_;
    if (!ownPlayer_)
        ownPlayer_ = std::make_unique<TQtSoundPlayer>();
    return ownPlayer_.get();
}

void TSoundSettingsBox::Play()
{
    if (FileExists())
        Player()->Play(FileText());
}

void TSoundSettingsBox::Stop()
{
    Player()->Stop();
}

} // namespace orlinda
