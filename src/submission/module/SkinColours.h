#pragma once
// The colours the module takes from a skin: the built-in skins shipped with the program
// and the skin files of the skins folder ("[Colors]" sections of NAME.skin).
#include <QColor>
#include <QString>

namespace orlinda {

struct TSkinColours {
    QColor form;       // window background
    QColor formText;   // window text
    QColor base;       // the skin's main colour
};

// The colours of the skin of that display name: a built-in skin, or a file in the skins
// folder whose [Skin] Name or file name is the display name. False when there is none.
bool FindSkinColours(const QString& skin, const QString& skinsFolder, TSkinColours& colours);

} // namespace orlinda
