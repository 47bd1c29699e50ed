#include "model/StartUp.h"

#include "core/AtomicFile.h"
#include "core/Clock.h"
#include "core/FileStream.h"
#include "core/Log.h"
#include "core/Logging.h"
#include "core/TypedStream.h"
#include "model/DamagedFiles.h"
#include "model/Holiday.h"
#include "model/Paths.h"
#include "model/Settings.h"
#include "model/SoundList.h"
#include "model/SystemInfoText.h"
#include "platform/Folders.h"
#include "platform/PrivateFiles.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>

namespace orlinda {

namespace {

// The log never grows beyond this across starts.
constexpr int64_t LogKeepBytes = 262144;
constexpr int64_t LogTailLimit = 60000;

const char* const DeliveredFiles[] = {"holidays.dat", "smtp.dat", "help.dat"};

TUpdaterHook* updaterHook = nullptr;
bool updaterStarted = false;

} // namespace

void SetUpdaterHook(TUpdaterHook* hook)
{
    updaterHook = hook;
}

bool IsAutoUpdateStart(const std::vector<std::string>& arguments)
{
    return !arguments.empty() && arguments[0] == "/autoupdate";
}

namespace {

// Whether the calendar file reads whole; why not in reason.
bool CalendarReads(const std::string& fileName, std::string& reason)
{
    try {
        THolidayList list;
        TBytesReadStream stream(ReadWholeFile(fileName));
        list.LoadFromStream(stream, -1);
        return true;
    } catch (const std::exception& e) {
        reason = e.what();
        return false;
    }
}

} // namespace

std::vector<std::string> InstallDeliveredData(std::vector<std::string>* failed)
{
    std::vector<std::string> copied;
    const TAppPaths& paths = AppPaths();
    if (paths.DataFolder.empty())
        return copied;
    for (const char* name : DeliveredFiles) {
        const std::string source = paths.DataFolder + name;
        const std::string target = paths.SharedFolder + name;
        if (!IsExistingFile(source))
            continue;
        if (IsExistingFile(target)) {
            // A damaged calendar is put aside and the delivered one takes its place; only
            // when the delivered one reads, so that a bad delivery never replaces anything.
            std::string reason, ignored;
            if (std::string(name) != "holidays.dat" || CalendarReads(target, reason) || !CalendarReads(source, ignored))
                continue;
            const std::string aside = TDamagedFiles::CopyName(target, Now());
            if (std::rename(target.c_str(), aside.c_str()) != 0) {
                Log("Configuration: " + target + " is damaged (" + reason + ") and cannot be kept aside as " + aside
                    + ": " + std::strerror(errno));
                if (failed)
                    failed->push_back(name);
                continue;
            }
            Log("Configuration: " + target + " is damaged (" + reason + "); kept as " + aside
                + ", the delivered copy takes its place");
        }
        try {
            WriteFileAtomic(target, ReadWholeFile(source));
            copied.push_back(name);
        } catch (const std::exception&) {
            if (failed)
                failed->push_back(name);
        }
    }
    return copied;
}

void RemoveStaleSaves()
{
    const TAppPaths& paths = AppPaths();
    for (const std::string& folder : {paths.UserFolder, paths.SharedFolder, paths.HistoryFolder}) {
        if (folder.empty())
            continue;
        if (const int n = RemoveStaleTempFiles(folder))
            Log("Configuration: removed " + std::to_string(n) + " temporary files of interrupted saves from " + folder);
    }
}

void StartConfiguration(const std::vector<std::string>& arguments)
{
    // 1. Folders.
    SettleFolders();
    CreateFolders();
    const TAppPaths& paths = AppPaths();

    // 2. The log: open it, trim it, and let Log write into it.
    OpenLog(paths.LogFile, false, true);
    LogTail(LogKeepBytes, LogTailLimit);
    SetLogWriter(MainLogWriter);

    // 3. What runs where, at the head of this session's lines.
    Log(SystemInfoText());

    // Saves that a killed process left half done.
    RemoveStaleSaves();

    // 4. A first start gets the calendar and the mail presets delivered with the program.
    std::vector<std::string> failed;
    for (const std::string& name : InstallDeliveredData(&failed))
        Log("Configuration: delivered " + name + " copied to " + paths.SharedFolder);
    for (const std::string& name : failed)
        Log("Configuration: cannot copy delivered " + name + " to " + paths.SharedFolder);
    if (paths.DataFolder.empty())
        Log("Configuration: delivered data folder not found beside " + paths.ProgramFolder);

    // 5. Settings with their defaults.
    LoadSettings();

    // 6. Sounds.
    SoundList().Clear();
    RefreshSoundList();

    // 7. The updater (the networking layer fills this in through the hook).
    if (updaterHook) {
        TUpdaterSetup setup;
        setup.AppDir = paths.ProgramFolder;
        setup.CommonDir = paths.CommonDataRoot;
        setup.UserDir = paths.UserDataRoot;
        setup.WorkFolder = paths.UpdateFolder;
        updaterHook->Start(setup, IsAutoUpdateStart(arguments));
        updaterStarted = true;
    }
}

void StopConfiguration()
{
    if (updaterHook && updaterStarted)
        updaterHook->Stop();
    updaterStarted = false;
    SoundList().Clear();
    Settings().OnChange = nullptr;
    Settings().Clear();
}

} // namespace orlinda
