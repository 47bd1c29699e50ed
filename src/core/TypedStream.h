#pragma once
#include "core/Stream.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

namespace orlinda {

// The typed stream: the value format of all data files. Values follow each other with
// nothing before, between or after them; each value is
//   1 byte    type tag: 1 integer, 3 real (date/time), 5 8-bit string, 6 wide string
//   4 bytes   payload size in bytes, signed, little-endian
//   payload   integer: 4 bytes signed; real: 8 bytes IEEE 754; 8-bit string: its bytes;
//             wide string: UTF-16LE code units. All little-endian, no terminators.
//
// Readers fail with Error:
//   "Error reading data from stream"                         stream too short, or a
//                                                            negative/odd/too large size
//   "Error reading data from stream. Incorrect data type."   other tag (only it consumed)
//   "Error reading data from stream. Incorrect data size."   integer/real of another size
// Writers fail with "Error writing data to stream" when a write comes up short.

enum TStreamTag : uint8_t {
    StreamTagInteger = 1,
    StreamTagDouble = 3,
    StreamTagAnsiString = 5,
    StreamTagWideString = 6,
};

// Every byte written or read, else Error ("Error writing/reading data from stream").
void WriteExactly(TStream& stream, const void* data, int64_t count);
void ReadExactly(TStream& stream, void* data, int64_t count);

void WriteInteger(TStream& stream, int32_t value);
void WriteDouble(TStream& stream, double value);
void WriteAnsiString(TStream& stream, std::string_view text);
void WriteWideString(TStream& stream, std::u16string_view text);

int32_t ReadInteger(TStream& stream);
double ReadDouble(TStream& stream);
std::string ReadAnsiString(TStream& stream);
std::u16string ReadWideString(TStream& stream);
// The same into a text the caller keeps, whose memory is used again.
void ReadAnsiString(TStream& stream, std::string& text);
void ReadWideString(TStream& stream, std::u16string& text);

// Stream sizes of values, to precompute a record's length.
constexpr int64_t IntegerStreamSize = 9;
constexpr int64_t DoubleStreamSize = 13;
inline int64_t AnsiStreamSize(std::string_view text) { return static_cast<int64_t>(text.size()) + 5; }
inline int64_t WideStreamSize(std::u16string_view text) { return 2 * static_cast<int64_t>(text.size()) + 5; }

// A read-only stream over bytes held in memory, for parsing whole files quickly. It owns
// bytes moved into it; given a view (or a string lvalue) it reads bytes that the caller
// keeps alive meanwhile.
class TBytesReadStream : public TStream {
public:
    explicit TBytesReadStream(std::string&& bytes) : owned_(std::move(bytes)), bytes_(owned_), owns_(true) {}
    explicit TBytesReadStream(std::string_view bytes) : bytes_(bytes) {}
    TBytesReadStream(TBytesReadStream&& other) noexcept;
    TBytesReadStream& operator=(TBytesReadStream&&) = delete;
    int64_t Read(void* buffer, int64_t count) override;
    int64_t Write(const void*, int64_t) override { return 0; }
    int64_t Seek(int64_t offset, SeekOrigin origin) override;
    int64_t Size() override { return static_cast<int64_t>(bytes_.size()); }
    const unsigned char* Take(int64_t count) override;

private:
    std::string owned_;
    std::string_view bytes_;
    bool owns_ = false;
    int64_t position_ = 0;
};

// A write-only stream over bytes held in memory (amortised growth), for building a whole
// file before it is written in one go. Writes go to the position, extending the bytes.
class TBytesWriteStream : public TStream {
public:
    int64_t Read(void*, int64_t) override { return 0; }
    int64_t Write(const void* buffer, int64_t count) override;
    int64_t Seek(int64_t offset, SeekOrigin origin) override;
    int64_t Size() override { return static_cast<int64_t>(bytes_.size()); }

    void Reserve(int64_t size);
    const std::string& Bytes() const { return bytes_; }
    std::string TakeBytes()
    {
        std::string out = std::move(bytes_);
        bytes_.clear();
        position_ = 0;
        return out;
    }

private:
    std::string bytes_;
    size_t position_ = 0;
};

// The bytes an object (a record, a list) writes to a stream, built in memory in one block
// of the size it announces: a file is then written in one go, not three writes a value.
template <class Streamed>
std::string StreamedBytes(const Streamed& object)
{
    TBytesWriteStream buffer;
    buffer.Reserve(object.GetStreamSize());
    object.SaveToStream(buffer);
    return buffer.TakeBytes();
}

} // namespace orlinda
