#pragma once
// How the program writes into the user's folders: files it creates are readable by the
// user alone, folders it creates are the user's alone, and a file replaced by a save keeps
// its mode and owner and stays where a symbolic link pointed to it.
#include <string>
#include <sys/types.h>

namespace orlinda {

inline constexpr mode_t kPrivateFileMode = 0600;
inline constexpr mode_t kPrivateFolderMode = 0700;

// The file a path finally names after following its symbolic links (relative links are
// taken from the link's own folder); the path itself when it is no link. A link to a
// missing file gives that missing file's path, so a save creates it there.
std::string FollowLinks(const std::string& path);

// A temporary file beside target, named target + ".tmp-<process id>-<counter>", created
// exclusively, with the mode and owner of target when target exists (0600 otherwise).
// Returns the open descriptor (read/write) and sets tempName; -1 with errno set on failure.
int CreateReplacementFile(const std::string& target, std::string& tempName);

// Whether name is a temporary file of a save, "NAME.tmp-<pid>-<counter>"; pid is set.
bool IsSaveTempName(const std::string& name, long& pid);

// Removes from folder the temporary files of saves whose process is gone and that belong
// to this user. Returns how many were removed.
int RemoveStaleTempFiles(const std::string& folder);

// The folder for the program's lock files and shared blocks: $XDG_RUNTIME_DIR when it is a
// folder of this user that nobody else may write; else "orlinda" in the user's cache folder
// ($XDG_CACHE_HOME or ~/.cache), else in the user's data folder, created 0700 and used only
// when it is the user's own and closed to others. Ends with '/'; empty when there is none.
std::string PrivateRuntimeFolder();

// Why a folder is not private, or empty when it is: a directory (links not followed),
// owned by this user, not writable by group or others.
std::string WhyNotPrivateFolder(const std::string& folder);

} // namespace orlinda
