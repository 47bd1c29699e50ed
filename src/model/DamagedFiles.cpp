/*
 * Keeps the original of each data file that failed to load so that the first save of it cannot
 * destroy what was not read. NoteDamaged and NoteUnreadable record the failure in a map keyed by
 * file name. BeforeSave reads that entry: a damaged file has its kept bytes written to the copy
 * name that CopyName picks, and an unreadable file is renamed to that name. The entry is dropped
 * only after this succeeds, so a failed copy is tried again on the next save.
 */
#include "model/DamagedFiles.h"

#include "core/AtomicFile.h"
#include "core/Clock.h"
#include "core/Log.h"
#include "platform/Folders.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace orlinda {

void TDamagedFiles::NoteDamaged(const std::string& fileName, std::string bytes)
{
    auto& e = files_[fileName];
    // A second failed load of the same file keeps the bytes of the first.
    if (!e.unreadable && !e.bytes.empty())
        return;
    // A file first noted unreadable and then damaged loses the unreadable mark, so it is copied
    // from its bytes instead of being moved.
    e.unreadable = false;
    e.bytes = std::move(bytes);
}

void TDamagedFiles::NoteUnreadable(const std::string& fileName)
{
    auto& e = files_[fileName];
    // operator[] creates the entry in any case; an entry that already holds bytes stays damaged.
    if (e.bytes.empty())
        e.unreadable = true;
}

std::string TDamagedFiles::CopyName(const std::string& fileName, TDateTime day)
{
    CivilDate d = DecodeDate(day);
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, ".bad-%04d-%02d-%02d", d.year, d.month, d.day);
    std::string base = fileName + stamp;
    std::string name = base;
    // Tries the dated name, then "-2", "-3" and so on: if the dated name and its "-2" exist, the
    // "-3" name is returned. After "-999" that name is returned whether or not it exists.
    for (int n = 2; IsExistingFile(name) && n < 1000; ++n)
        name = base + "-" + std::to_string(n);
    return name;
}

bool TDamagedFiles::BeforeSave(const std::string& fileName, std::string* copyName)
{
    auto it = files_.find(fileName);
    // A file never noted has nothing to keep, so the save may go ahead.
    if (it == files_.end())
        return true;
    const std::string copy = CopyName(fileName, Now());
    if (it->second.unreadable) {
        // ENOENT means the file is already gone, so there is nothing to move and the save may
        // proceed.
        if (std::rename(fileName.c_str(), copy.c_str()) != 0 && errno != ENOENT) {
            Log("Project: cannot move the unreadable " + fileName + " aside to " + copy + ": " + std::strerror(errno)
                + "; it is not overwritten");
            return false;
        }
    } else {
        try {
            WriteFileAtomic(copy, it->second.bytes);
        } catch (const std::exception& e) {
            Log("Project: cannot keep the damaged " + fileName + " as " + copy + ": " + e.what()
                + "; it is not overwritten");
            return false;
        }
    }
    Log("Project: the damaged " + fileName + " was kept as " + copy + " before it was written anew");
    // The entry is erased only on success, so later saves of the same file make no further copies.
    files_.erase(it);
    if (copyName)
        *copyName = copy;
    return true;
}

} // namespace orlinda
