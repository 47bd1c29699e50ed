#pragma once
// Small helpers shared by the editors and the preference pages: the 8-bit (Windows-1251)
// texts of the settings and records as Qt strings and back, and the captions that name
// an input for the keyboard and for assistive technology.
#include "core/Scramble.h"
#include "core/Windows1251.h"

#include <QLabel>
#include <QString>
#include <QWidget>

#include <string>

namespace orlinda::editors {

inline QString FromCp1251(const std::string& text)
{
    const std::u16string wide = Cp1251ToUtf16(text);
    return QString::fromUtf16(wide.data(), static_cast<qsizetype>(wide.size()));
}

inline std::string ToCp1251(const QString& text)
{
    return Utf16ToCp1251(text.toStdU16String());
}

// A stored password in plain text; a value that cannot be unscrambled reads as empty.
inline std::string PlainPassword(const std::string& stored)
{
    try {
        return Unscramble(stored, kPasswordKey);
    } catch (...) {
        return {};
    }
}

// The caption without the "&" of its mnemonic.
inline QString PlainCaption(QString caption)
{
    caption.remove(QLatin1Char('&'));
    return caption;
}

// The label names the input: its buddy for the keyboard, its text as accessible name.
inline void NameBy(QLabel* label, QWidget* input)
{
    label->setBuddy(input);
    input->setAccessibleName(PlainCaption(label->text()));
}

// An input whose caption is a text that is not its own label (a radio, a heading).
inline void NameAs(QWidget* input, const QString& caption)
{
    input->setAccessibleName(PlainCaption(caption));
}

} // namespace orlinda::editors
