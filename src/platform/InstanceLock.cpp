#include "platform/InstanceLock.h"

#include "platform/PrivateFiles.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace orlinda {

namespace {

std::string SafeName(const std::string& name)
{
    std::string out;
    for (char c : name) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-'
                        || c == '_' || c == '.';
        out += ok ? c : '_';
    }
    return out;
}

// Opens (creating when missing) a lock file of ours: no link followed, no folder, no
// file of another user. -1 with why set on failure.
int OpenLockFile(const std::string& path, std::string& why, bool create = true)
{
    if (path.empty()) {
        why = "there is no folder of this user's own for it";
        return -1;
    }
    int fd;
    do {
        fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | (create ? O_CREAT : 0), 0600);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        const int err = errno;
        if (err == ENOENT && !create)
            return -1;
        struct stat st {};
        if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode))
            why = "it is a symbolic link";
        else if (err == EISDIR)
            why = "it is a folder";
        else
            why = std::strerror(err);
        return -1;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) {
        why = S_ISREG(st.st_mode) ? "it belongs to another user" : "it is not a regular file";
        ::close(fd);
        return -1;
    }
    return fd;
}

// 0 when taken, EWOULDBLOCK when another holder has it, else the error.
int LockNow(int fd)
{
    int r;
    do {
        r = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (r != 0 && errno == EINTR);
    return r == 0 ? 0 : errno;
}

bool HeldElsewhere(int fd)
{
    const int err = LockNow(fd);
    if (err == 0)
        ::flock(fd, LOCK_UN);
    ::close(fd);
    return err == EWOULDBLOCK;
}

} // namespace

TInstanceLock::TInstanceLock(std::string name) : path_(LockFilePath(name)) {}

TInstanceLock::TInstanceLock(TAtPath file) : path_(std::move(file.path)) {}

TInstanceLock::~TInstanceLock()
{
    Release();
}

std::string TInstanceLock::RuntimeFilePath(const std::string& name, const std::string& extension)
{
    const std::string folder = PrivateRuntimeFolder();
    if (folder.empty())
        return {};
    return folder + SafeName(name) + "-" + std::to_string(::getuid()) + extension;
}

std::string TInstanceLock::LockFilePath(const std::string& name)
{
    return RuntimeFilePath(name, ".lock");
}

bool TInstanceLock::TryAcquire()
{
    if (fd_ >= 0)
        return true;
    failure_.clear();
    int fd = OpenLockFile(path_, failure_);
    if (fd < 0)
        return false;
    if (const int err = LockNow(fd); err != 0) {
        if (err != EWOULDBLOCK)
            failure_ = std::string("it cannot be locked: ") + std::strerror(err);
        ::close(fd);
        return false;
    }
    fd_ = fd;
    return true;
}

void TInstanceLock::Release()
{
    if (fd_ < 0)
        return;
    ::flock(fd_, LOCK_UN);
    ::close(fd_);
    fd_ = -1;
}

bool TInstanceLock::IsHeld(const std::string& name)
{
    const std::string path = LockFilePath(name);
    std::string why;
    int fd = OpenLockFile(path, why);
    return fd >= 0 && HeldElsewhere(fd);
}

bool TInstanceLock::IsFileHeld(const std::string& path)
{
    std::string why;
    int fd = OpenLockFile(path, why, false);
    return fd >= 0 && HeldElsewhere(fd);
}

} // namespace orlinda
