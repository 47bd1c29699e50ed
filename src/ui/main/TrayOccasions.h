#pragma once
// The tray menu's coming occasions: kept up to date as the menu opens and as the holidays
// list changes; one chosen opens the greeting chooser on its day, else the person's editor
// (a holiday of nobody in particular: the list of coming holidays).
namespace orlinda {

class TfrmMain;
class TProject;
class TTrayIcon;

// How many occasions the menu lists.
inline constexpr int kTrayOccasions = 5;

void WireTrayOccasions(TfrmMain& window, TTrayIcon& tray, TProject& project);
// Fills the menu's occasions from the project's bindings and people now.
void RefreshTrayOccasions(TTrayIcon& tray, TProject& project);

} // namespace orlinda
