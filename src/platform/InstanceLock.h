#pragma once
#include <string>

namespace orlinda {

// A named lock that one process of the user holds at a time, in place of a named mutex:
// a lock file in the user's private runtime folder (PrivateRuntimeFolder: $XDG_RUNTIME_DIR,
// else a folder of the user's own under the cache or data folder; never a shared folder
// where another user could plant the file) held with flock. The kernel releases it when
// the process ends, however it ends, so a crashed instance never blocks the next.
class TInstanceLock {
public:
    // name: "Orlinda", "OrlindaContact", … (the user id is added to the file name).
    explicit TInstanceLock(std::string name);
    // A lock file at a path of the caller's choosing (a data folder's own lock), same rules.
    struct TAtPath {
        std::string path;
    };
    explicit TInstanceLock(TAtPath file);
    // Releases the lock when held.
    ~TInstanceLock();
    TInstanceLock(const TInstanceLock&) = delete;
    TInstanceLock& operator=(const TInstanceLock&) = delete;

    // Takes the lock without waiting; true when this object holds it afterwards (also when
    // it already did). False when another holder has it or the file cannot be opened or
    // locked (a file system without locks); in the second case FailureReason says why.
    bool TryAcquire();
    // Why the last TryAcquire could not use the lock file at all (it is a folder, a link,
    // a file of another user, there is no private folder…); empty when it could.
    const std::string& FailureReason() const { return failure_; }
    const std::string& Path() const { return path_; }
    void Release();
    bool Held() const { return fd_ >= 0; }

    // Whether some other object or process holds the lock of that name now.
    static bool IsHeld(const std::string& name);
    // The same for a lock file at a path; a file that is not there is not held, and none is made.
    static bool IsFileHeld(const std::string& path);

    // The lock file of a name: PrivateRuntimeFolder() + "<name>-<uid>.lock", characters
    // other than letters, digits, '-', '_' and '.' replaced by '_'; empty when there is no
    // private folder.
    static std::string LockFilePath(const std::string& name);
    // The same name rule, for the other files kept beside the locks (shared blocks).
    static std::string RuntimeFilePath(const std::string& name, const std::string& extension);

private:
    std::string path_;
    std::string failure_;
    int fd_ = -1;
};

} // namespace orlinda
