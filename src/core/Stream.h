#pragma once
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace orlinda {

enum class SeekOrigin { Begin, Current, End };

// A seekable byte stream. Read and Write return how many bytes they transferred;
// short transfers are how a stream reports that it is full or at its end.
class TStream {
public:
    virtual ~TStream() = default;
    virtual int64_t Read(void* buffer, int64_t count) = 0;
    virtual int64_t Write(const void* buffer, int64_t count) = 0;
    virtual int64_t Seek(int64_t offset, SeekOrigin origin) = 0;
    virtual int64_t Size() = 0;
    // A stream over bytes in memory hands out the next count bytes and moves past them;
    // nullptr (and no move) when fewer are left or the stream cannot.
    virtual const unsigned char* Take(int64_t) { return nullptr; }

    int64_t Position() { return Seek(0, SeekOrigin::Current); }
    void SetPosition(int64_t position) { Seek(position, SeekOrigin::Begin); }
    int64_t Write(const std::string& bytes) { return Write(bytes.data(), static_cast<int64_t>(bytes.size())); }
};

// A read of bytes held in memory: copies up to count of them from position on into buffer
// and moves position past them; the number copied.
inline int64_t ReadFromBytes(std::string_view bytes, int64_t& position, void* buffer, int64_t count)
{
    const auto size = static_cast<int64_t>(bytes.size());
    if (count <= 0 || position >= size)
        return 0;
    const int64_t n = count < size - position ? count : size - position;
    std::memcpy(buffer, bytes.data() + position, static_cast<size_t>(n));
    position += n;
    return n;
}

} // namespace orlinda
