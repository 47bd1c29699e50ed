#include "platform/PrivateFiles.h"

#include "platform/Folders.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace orlinda {

namespace {


bool AllDigits(const std::string& text)
{
    if (text.empty() || text.size() > 18)
        return false;
    for (char c : text)
        if (c < '0' || c > '9')
            return false;
    return true;
}

// A folder of our own under base, created 0700 (and closed to others when we made it open).
std::string OwnSubfolder(const std::string& base)
{
    if (base.empty())
        return {};
    const std::string dir = WithTrailingSlash(base) + "orlinda";
    if (!CreateFolderWithParents(dir))
        return {};
    struct stat st {};
    if (::lstat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 077) != 0)
        ::chmod(dir.c_str(), kPrivateFolderMode);
    return WhyNotPrivateFolder(dir).empty() ? dir + "/" : std::string();
}

} // namespace

std::string FollowLinks(const std::string& path)
{
    std::string current = path;
    // As many steps as the system itself follows before it gives up (ELOOP).
    for (int step = 0; step < 40; ++step) {
        struct stat st {};
        if (::lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            return current;
        std::vector<char> buffer(static_cast<size_t>(st.st_size > 0 ? st.st_size : 255) + 1);
        const ssize_t n = ::readlink(current.c_str(), buffer.data(), buffer.size());
        if (n <= 0 || static_cast<size_t>(n) >= buffer.size())
            return current;
        std::string target(buffer.data(), static_cast<size_t>(n));
        if (target[0] != '/')
            target = FolderOfPath(current) + target;
        current = target;
    }
    return current;
}

int CreateReplacementFile(const std::string& target, std::string& tempName)
{
    static std::atomic<unsigned> counter{0};
    struct stat st {};
    const bool exists = ::stat(target.c_str(), &st) == 0 && S_ISREG(st.st_mode);
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        tempName = target + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
        do {
            fd = ::open(tempName.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kPrivateFileMode);
        } while (fd < 0 && errno == EINTR);
        if (fd < 0 && errno != EEXIST)
            return -1;
    }
    if (fd < 0)
        return -1;
    if (exists) {
        // The owner first: a change of owner may clear mode bits. Only root may give the
        // file away; anyone may keep the group when they belong to it.
        struct stat own {};
        if (::fstat(fd, &own) == 0 && (own.st_uid != st.st_uid || own.st_gid != st.st_gid)) {
            if (::fchown(fd, st.st_uid, st.st_gid) != 0 && ::fchown(fd, static_cast<uid_t>(-1), st.st_gid) != 0) {
                // Saved under our own owner and group; the mode below still holds.
            }
        }
        ::fchmod(fd, st.st_mode & 07777);
    }
    return fd;
}

bool IsSaveTempName(const std::string& name, long& pid)
{
    const size_t mark = name.rfind(".tmp-");
    if (mark == std::string::npos || mark == 0)
        return false;
    const std::string rest = name.substr(mark + 5);
    const size_t dash = rest.find('-');
    if (dash == std::string::npos)
        return false;
    const std::string pidText = rest.substr(0, dash);
    if (!AllDigits(pidText) || !AllDigits(rest.substr(dash + 1)))
        return false;
    pid = std::strtol(pidText.c_str(), nullptr, 10);
    return pid > 0;
}

int RemoveStaleTempFiles(const std::string& folder)
{
    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (!dir)
        return 0;
    const std::string prefix = WithTrailingSlash(folder);
    std::vector<std::string> stale;
    while (dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        long pid = 0;
        if (!IsSaveTempName(name, pid))
            continue;
        struct stat st {};
        if (::lstat((prefix + name).c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid())
            continue;
        // Gone: no such process. A process of another user (EPERM) may still be writing.
        if (pid != ::getpid() && ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH)
            stale.push_back(prefix + name);
    }
    ::closedir(dir);
    int removed = 0;
    for (const auto& file : stale)
        if (::unlink(file.c_str()) == 0)
            ++removed;
    return removed;
}

std::string WhyNotPrivateFolder(const std::string& folder)
{
    struct stat st {};
    if (::lstat(folder.c_str(), &st) != 0)
        return std::strerror(errno);
    if (!S_ISDIR(st.st_mode))
        return "it is not a folder";
    if (st.st_uid != ::geteuid())
        return "it belongs to another user";
    if ((st.st_mode & 022) != 0)
        return "others may write into it";
    return {};
}

std::string PrivateRuntimeFolder()
{
    const std::string runtime = AbsoluteEnv("XDG_RUNTIME_DIR");
    if (!runtime.empty() && WhyNotPrivateFolder(runtime).empty())
        return WithTrailingSlash(runtime);
    std::string cache = AbsoluteEnv("XDG_CACHE_HOME");
    if (cache.empty())
        cache = WithTrailingSlash(HomeFolder()) + ".cache";
    std::string dir = OwnSubfolder(cache);
    if (dir.empty())
        dir = OwnSubfolder(XdgDataHome());
    return dir;
}

} // namespace orlinda
