#pragma once
// What the desktop program plugs into its main window: the workers of the greeting layer,
// the auto-updater of the configuration, the feedback sender's events, and the editors
// in use. main() builds the window with these.
#include "model/ProjectWorkers.h"
#include "ui/main/MainWindowHooks.h"

namespace orlinda {

class TfrmMain;
class TMultiOptions;

// The project's workers: e-mail, feedback and greeting service from the greeting layer,
// the updater's proxy from the networking layer.
TProjectWorkers ProgramWorkers();

// The hooks of the main window: the editors, the updater's requests and the restart.
TMainWindowHooks ProgramHooks();

// Connects the updater's and the feedback sender's events to the window, and the
// feedback hooks to the sender. Call once after the window exists.
void ConnectProgramEvents(TfrmMain& window);

// Detaches the updater's events from the window before the window goes: the updater
// outlives it. Call after the main thread has stopped running synchronised calls.
void DisconnectProgramEvents();

// The updater's question about a downloaded index: decided by the settings, or by the
// user in the update dialog when "On Update Action" is "Notify"; true goes on.
bool ConfirmUpdate(TfrmMain& window, TMultiOptions& index);

// The updater finished a staged update at this start and it went well.
bool StagedUpdateSucceeded();

} // namespace orlinda
