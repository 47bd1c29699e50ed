#pragma once
// The colours of the "Системное" look: Qt's Fusion style in a light or a dark palette of
// flat colours, as the desktop asks. It is one more skin, so every window takes its colours
// from it the same way as from the skins read from files.
#include "ui/shell/Skins.h"

namespace orlinda {

// The name the system look is stored under in the settings.
inline constexpr char kSystemSkin[] = "System (internal)";

TSkin SchemeSkin(bool dark);

} // namespace orlinda
