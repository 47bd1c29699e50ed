#pragma once
#include "core/Stream.h"

#include <string>

namespace orlinda {

// A stream over an open file. Opening failures raise Error with the file name.
class TFileStream : public TStream {
public:
    enum class Mode {
        Read,     // existing file, read only; other writers are denied (advisory lock)
        Create,   // create or truncate, read and write
        Append    // create when missing, writes go to the end
    };

    // Files this creates are the user's alone (0600).
    TFileStream(const std::string& fileName, Mode mode);
    // Takes over an open descriptor (closed with the stream); fileName names it in messages.
    TFileStream(int fd, const std::string& fileName);
    ~TFileStream() override;
    TFileStream(const TFileStream&) = delete;
    TFileStream& operator=(const TFileStream&) = delete;

    int64_t Read(void* buffer, int64_t count) override;
    int64_t Write(const void* buffer, int64_t count) override;
    int64_t Seek(int64_t offset, SeekOrigin origin) override;
    int64_t Size() override;

    // Flushes written data to the disk (fsync).
    void Sync();
    // Why the last Read or Write stopped short (an errno value); 0 when it did not.
    int LastError() const { return lastError_; }
    const std::string& FileName() const { return fileName_; }

private:
    std::string fileName_;
    int fd_ = -1;
    int lastError_ = 0;
};

// No file the program reads is anywhere near this large.
inline constexpr int64_t kMaxReadBytes = int64_t(1) << 30;

// Reads a whole file into bytes; raises Error, naming the file and the reason, when it
// cannot be opened or read, is no regular file (a folder, a device, a pipe), or holds more
// than maxBytes.
std::string ReadWholeFile(const std::string& fileName, int64_t maxBytes = kMaxReadBytes);

} // namespace orlinda
