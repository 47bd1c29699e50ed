#pragma once
// Pictures of the program's windows for the README: the main window on each list and on
// the help, the notification window and a message dialog, written as PNG files into a
// folder, one after the other, after which the program ends. scripts/screenshots.sh runs
// the demo with it under Xvfb.
#include <QString>

namespace orlinda {

class TfrmMain;

// Starts the sequence; the files are main-people.png, main-reminders.png,
// main-holidays.png, main-help.png, notification-reminder.png, notification-holiday.png
// and dialog-confirm.png; then the preference pages prefs-mail.png, prefs-general.png,
// prefs-updates.png, prefs-sound.png, prefs-social.png, the reminder editor's two pages
// reminder-editor.png and reminder-editor-sound.png, the person editor's four pages
// editor-person-*.png, the recipients dialog dialog-recipients.png, then the greeting
// chooser, the feedback and the update dialogs: dialog-choose-greets.png,
// dialog-feedback.png and dialog-auto-update.png.
void StartScreenshots(TfrmMain& window, const QString& folder);

} // namespace orlinda
