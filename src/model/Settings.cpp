#include "model/Settings.h"

#include "core/FileStream.h"
#include "core/Log.h"
#include "model/ListMerge.h"
#include "model/DamagedFiles.h"
#include "model/Paths.h"
#include "model/SettingsKeys.h"
#include "platform/Folders.h"

#include <cerrno>
#include <optional>
#include <cstring>
#include <strings.h>
#include <exception>

namespace orlinda {

namespace {

bool firstRun = false;

// config.dat as it was last read or written here; unset while that is not known.
std::optional<std::string> onDisk;
// The settings as they were then, defaults filled: what the merge compares both sides with,
// so that a default filled in here does not count as a change made here.
std::string mergeBase;

// config.dat existed but could not be read: the program runs on defaults and leaves the
// file alone until the user changes a setting; then the file is kept aside first.
struct TUnreadable {
    std::string file;
    std::string reason;
    TOptionsList atLoad; // the settings as they were after loading, defaults filled
    TDamagedFiles aside;
};
TUnreadable* unreadable = nullptr;

// What the program itself writes into the settings as it runs (window placement, list
// columns, the time of the last update check): no choice of the user.
const char* const ProgramKeys[] = {
    SettingsKey::Layout,          SettingsKey::IdentitiesOrder, SettingsKey::RemindersOrder,
    SettingsKey::HolidaysOrder,   SettingsKey::IdentitiesWidth, SettingsKey::RemindersWidth,
    SettingsKey::HolidaysWidth,   SettingsKey::IdentitiesSort,  SettingsKey::RemindersSort,
    SettingsKey::HolidaysSort,    SettingsKey::LastUpdateCheck,
};

bool IsProgramKey(const std::string& key)
{
    for (const char* k : ProgramKeys)
        if (strcasecmp(k, key.c_str()) == 0)
            return true;
    return false;
}

// Whether a setting of the user's differs from what the settings were after loading.
bool UserChangedSetting(const TOptionsList& now, const TOptionsList& before)
{
    for (const TOptionsList* list : {&now, &before}) {
        for (int i = 0; i < list->Count(); ++i) {
            const std::string key = list->Name(i);
            if (!IsProgramKey(key) && now.GetValue(key) != before.GetValue(key))
                return true;
        }
    }
    return false;
}

void ForgetUnreadable()
{
    delete unreadable;
    unreadable = nullptr;
}

} // namespace

TOptionsList& Settings()
{
    static TOptionsList settings;
    return settings;
}

void FillSettingsDefaults(TOptionsList& list)
{
    for (const auto& entry : SettingsDefault::Written)
        if (list.GetValue(entry.key).empty())
            list.SetValue(entry.key, entry.value);
}

bool LoadSettings()
{
    TOptionsList& settings = Settings();
    onDisk.reset();
    const std::string& file = AppPaths().ConfigFile;
    ForgetUnreadable();
    bool loaded = false;
    if (IsExistingFile(file)) {
        firstRun = false;
        try {
            settings.LoadFromFile(file);
            loaded = true;
            onDisk = settings.Text();
        } catch (const std::exception& e) {
            // Defaults fill what is missing; the file stays as it is.
            unreadable = new TUnreadable;
            unreadable->file = file;
            unreadable->reason = e.what();
            unreadable->aside.NoteUnreadable(file);
            Log("Configuration: cannot read the settings file " + file + ": " + e.what()
                + "; running on defaults, the file is not written until a setting is changed");
        }
    } else {
        firstRun = true;
        onDisk = std::string();
    }
    FillSettingsDefaults(settings);
    mergeBase = settings.Text();
    if (unreadable)
        unreadable->atLoad.Assign(settings);
    return loaded;
}

bool SaveSettings()
{
    const std::string& file = AppPaths().ConfigFile;
    if (unreadable && unreadable->file == file) {
        if (!UserChangedSetting(Settings(), unreadable->atLoad))
            return false;
        // The user's first change: the unreadable file goes aside, then the settings are new.
        if (!unreadable->aside.BeforeSave(file))
            return false;
        ForgetUnreadable();
    }
    try {
        // Another program (a sync tool, a restored backup) may have written the file since
        // it was read here: its settings are taken in, the ones changed here kept.
        if (onDisk && IsExistingFile(file)) {
            const std::string theirs = ReadWholeFile(file);
            if (theirs != *onDisk) {
                // Read as this program reads the file at start: defaults fill what it lacks.
                TOptionsList now;
                now.SetText(theirs);
                FillSettingsDefaults(now);
                const int taken = MergeExternalSettings(Settings(), mergeBase, now.Text());
                Log("Configuration: " + file + " was changed by another program; " + std::to_string(taken) +
                    " of its settings taken in before saving");
            }
        }
        Settings().SaveToFile(file);
        onDisk = Settings().Text();
        mergeBase = *onDisk;
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool FirstRun()
{
    return firstRun;
}

std::string SettingsReadFailure()
{
    return unreadable ? unreadable->reason : std::string();
}

std::string SettingsReadFailureFile()
{
    return unreadable ? unreadable->file : std::string();
}

} // namespace orlinda
