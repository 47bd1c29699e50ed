#pragma once
#include "core/OptionsList.h"

namespace orlinda {

// The program's settings: one option list kept in config.dat (AppPaths().ConfigFile),
// read once at start and written after every change.
TOptionsList& Settings();

// Loads config.dat when it exists, or sets FirstRun when it does not; then writes the five
// defaults into every key of them that is missing or empty. True when the file was loaded.
// A file that exists but cannot be read (no permission, an I/O error) clears
// FirstRun all the same, is logged, and is left alone: see SettingsReadFailure.
bool LoadSettings();

// Writes the settings to config.dat atomically; false on failure. After a failed read the
// file is not written (false) until a setting of the user's differs from what was loaded
// (what the program records of itself, window placement, list columns, the time of the
// last update check, does not count); that first save keeps the unreadable file aside as
// "config.dat.bad-YYYY-MM-DD" before it writes the settings anew.
bool SaveSettings();

// Why config.dat could not be read at the last LoadSettings (empty when it could or did
// not exist, and again once the settings were saved anew), and the file's path.
std::string SettingsReadFailure();
std::string SettingsReadFailureFile();

// config.dat did not exist when the settings were loaded: the first start of the program.
bool FirstRun();

// Sets every key of the five defaults that is missing or empty in list.
void FillSettingsDefaults(TOptionsList& list);

} // namespace orlinda
