#pragma once
// The program's own updates as the main window drives them: the daily check (at most once
// a day, ten minutes after the start) and the decision on an update the updater found.
#include <functional>

namespace orlinda {

class TfrmMain;
struct TMainWindowHooks;

// Starts an update check when "Check For Updates" is on and the last check is more than a
// day ago; stores the moment of this check.
void RunUpdateCheck(TMainWindowHooks& hooks);
// The updater found an update: true goes on. Unless "On Update Action" is "Notify", the
// optional sections get "Update Optional" and the update proceeds; otherwise the window
// is shown and the update dialog decides.
bool DecideFoundUpdate(TfrmMain& window, const std::function<void(bool checked)>& setOptionalChecked);

} // namespace orlinda
