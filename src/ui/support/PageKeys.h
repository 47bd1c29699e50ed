#pragma once
// Ctrl+Tab and Ctrl+Shift+Tab switch a window's pages wherever the focus stands. A
// drop-down list would otherwise take the key as a letter to search for, or an editable
// one as text, and the pages would not move.
class QTabWidget;

namespace orlinda {

// Watches every drop-down list on the pages (those there now) and hands those keys to
// the pages.
void KeepCtrlTabForPages(QTabWidget* pages);

} // namespace orlinda
