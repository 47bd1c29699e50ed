#pragma once
#include <cstddef>
#include <memory>
#include <string>

namespace orlinda {

// A named block of memory that processes of the same user share, in place of a named
// paging-file mapping: a file mapped into memory (mmap), kept beside the lock files in the
// user's private runtime folder and named by the same rule (TInstanceLock::RuntimeFilePath),
// so no other user can plant, read or write it. The creator removes the file when it lets
// the block go; processes that opened it keep their mapping until they let it go too.
class TSharedMemory {
public:
    ~TSharedMemory();
    TSharedMemory(const TSharedMemory&) = delete;
    TSharedMemory& operator=(const TSharedMemory&) = delete;

    // Creates the block and becomes its one owner for as long as the object lives (a lock
    // on its file, released by the kernel however the process ends). A block a dead owner
    // left is taken over with its old contents cleared. Null on failure, and when another
    // living process owns the block (IsOwned then says so): that block is not touched.
    static std::unique_ptr<TSharedMemory> Create(const std::string& name, size_t size);
    // Whether a living process (this one included) owns the block now.
    static bool IsOwned(const std::string& name);
    // Opens an existing block; null when there is none or it is smaller than size.
    static std::unique_ptr<TSharedMemory> Open(const std::string& name, size_t size);
    // Whether a block of that name exists.
    static bool Exists(const std::string& name);

    unsigned char* Data() const { return data_; }
    size_t Size() const { return size_; }
    bool IsCreator() const { return creator_; }

    // The file of a block: TInstanceLock::RuntimeFilePath(name, ".shm"), that is the private
    // runtime folder + name + "-" + uid + ".shm"; empty when there is no private folder.
    static std::string SystemName(const std::string& name);

private:
    TSharedMemory() = default;

    std::string systemName_;
    unsigned char* data_ = nullptr;
    int ownerFd_ = -1;  // the creator's open file, locked
    size_t size_ = 0;
    bool creator_ = false;
};

} // namespace orlinda
