#pragma once
// The keyboard focus drawn on a button as a frame in the highlight colour, over whatever
// the style and the skin paint (flat and picture buttons of several styles draw none).
class QWidget;

namespace orlinda {

void DrawKeyboardFocus(QWidget* widget);

} // namespace orlinda
