#pragma once
// The captions that name an input for the keyboard and for assistive technology, and the
// plain text of a stored password (core/Scramble), shared by the editors and the preference pages.
#include "core/Scramble.h"

#include <QLabel>
#include <QString>
#include <QWidget>

#include <string>

namespace orlinda {

// The caption without the "&" of its mnemonic.
inline QString PlainCaption(QString caption)
{
    caption.remove(QLatin1Char('&'));
    return caption;
}

// An input whose caption is a text that is not its own label (a radio, a heading). A
// compound input (a date box) passes the name to the part that takes the focus.
inline void NameAs(QWidget* input, const QString& caption)
{
    input->setAccessibleName(PlainCaption(caption));
    if (QWidget* proxy = input->focusProxy())
        proxy->setAccessibleName(PlainCaption(caption));
}

// The label names the input: its buddy for the keyboard, its text as accessible name.
inline void NameBy(QLabel* label, QWidget* input)
{
    label->setBuddy(input);
    NameAs(input, label->text());
}

// A new caption that names the input.
inline QLabel* CaptionFor(const QString& caption, QWidget* input, QWidget* parent)
{
    auto* label = new QLabel(caption, parent);
    NameBy(label, input);
    return label;
}

} // namespace orlinda
