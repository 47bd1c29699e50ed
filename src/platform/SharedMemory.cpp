#include "platform/SharedMemory.h"

#include <cstring>
#include <sys/file.h>

#include "platform/InstanceLock.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orlinda {

namespace {

unsigned char* MapBlock(int fd, size_t size)
{
    void* p = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    return p == MAP_FAILED ? nullptr : static_cast<unsigned char*>(p);
}

} // namespace

std::string TSharedMemory::SystemName(const std::string& name)
{
    // Beside the lock files, by the same rule, so that the guard's lock and its block
    // are always found in the same place.
    return TInstanceLock::RuntimeFilePath(name, ".shm");
}

namespace {

// Opens the block's file: a regular file of ours, no link followed. -1 on failure.
int OpenBlockFile(const std::string& path, bool create)
{
    if (path.empty())
        return -1;
    int fd;
    do {
        fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | (create ? O_CREAT : 0), 0600);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return -1;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) {
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace

TSharedMemory::~TSharedMemory()
{
    if (data_)
        ::munmap(data_, size_);
    // Removed before the lock goes: a next owner never finds the file of a block
    // being let go.
    if (creator_)
        ::unlink(systemName_.c_str());
    if (ownerFd_ >= 0)
        ::close(ownerFd_);
}

bool TSharedMemory::IsOwned(const std::string& name)
{
    const int fd = OpenBlockFile(SystemName(name), false);
    if (fd < 0)
        return false;
    const bool free = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    if (free)
        ::flock(fd, LOCK_UN);
    ::close(fd);
    return !free;
}

std::unique_ptr<TSharedMemory> TSharedMemory::Create(const std::string& name, size_t size)
{
    if (size == 0)
        return nullptr;
    const std::string sys = SystemName(name);
    int fd = OpenBlockFile(sys, true);
    if (fd < 0)
        return nullptr;
    // One owner: a block whose owner still runs is left alone.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return nullptr;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || (static_cast<size_t>(st.st_size) < size && ::ftruncate(fd, static_cast<off_t>(size)) != 0)) {
        ::close(fd);
        return nullptr;
    }
    unsigned char* data = MapBlock(fd, size);
    if (!data) {
        ::close(fd);
        return nullptr;
    }
    // What a dead owner left must not be read as a command of this one.
    std::memset(data, 0, size);
    std::unique_ptr<TSharedMemory> block(new TSharedMemory);
    block->systemName_ = sys;
    block->data_ = data;
    block->size_ = size;
    block->creator_ = true;
    block->ownerFd_ = fd;
    return block;
}

std::unique_ptr<TSharedMemory> TSharedMemory::Open(const std::string& name, size_t size)
{
    if (size == 0)
        return nullptr;
    const std::string sys = SystemName(name);
    int fd = OpenBlockFile(sys, false);
    if (fd < 0)
        return nullptr;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || static_cast<size_t>(st.st_size) < size) {
        ::close(fd);
        return nullptr;
    }
    unsigned char* data = MapBlock(fd, size);
    ::close(fd);
    if (!data)
        return nullptr;
    std::unique_ptr<TSharedMemory> block(new TSharedMemory);
    block->systemName_ = sys;
    block->data_ = data;
    block->size_ = size;
    return block;
}

bool TSharedMemory::Exists(const std::string& name)
{
    const std::string sys = SystemName(name);
    struct stat st {};
    return !sys.empty() && ::lstat(sys.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

} // namespace orlinda
