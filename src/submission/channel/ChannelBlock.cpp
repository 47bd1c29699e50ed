#include "submission/channel/ChannelBlock.h"

#include <cstdlib>
#include <cstring>
#include <zlib.h>

namespace orlinda {

namespace {

uint32_t GetLE32(const unsigned char* p)
{
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16
           | static_cast<uint32_t>(p[3]) << 24;
}

void PutLE32(unsigned char* p, uint32_t v)
{
    // Each field goes in as one 32-bit store where the machine allows, so a reader sees
    // either the old or the new value.
    unsigned char bytes[4] = {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8),
                              static_cast<unsigned char>(v >> 16), static_cast<unsigned char>(v >> 24)};
    std::memcpy(p, bytes, 4);
}

} // namespace

std::string ChannelBlockName(const std::string& base)
{
    const char* tag = std::getenv(kChannelTagVariable);
    if (tag && *tag)
        return base + "-" + tag;
    return base;
}

uint32_t ChannelCrc32(const void* data, size_t length)
{
    uLong crc = crc32(0L, Z_NULL, 0);
    const auto* p = static_cast<const Bytef*>(data);
    while (length > 0) {
        const uInt chunk = length > 0x40000000u ? 0x40000000u : static_cast<uInt>(length);
        crc = crc32(crc, p, chunk);
        p += chunk;
        length -= chunk;
    }
    return static_cast<uint32_t>(crc);
}

TChannelHeader ReadChannelHeader(const unsigned char* block)
{
    unsigned char copy[kChannelHeaderSize];
    std::memcpy(copy, block, sizeof copy);
    TChannelHeader h;
    h.Stamp = GetLE32(copy);
    h.Length = static_cast<int32_t>(GetLE32(copy + 4));
    h.Checksum = GetLE32(copy + 8);
    return h;
}

TChannelRead ReadChannelRecord(const unsigned char* block, int capacity, uint32_t& lastStamp, std::string& payload)
{
    const TChannelHeader h = ReadChannelHeader(block);
    if (h.Stamp == 0)
        return TChannelRead::Empty;
    // A negative length would read before the payload or far past the block.
    if (h.Length < 0 || h.Length > capacity)
        return TChannelRead::BadLength;
    if (lastStamp != 0 && !StampIsNewer(h.Stamp, lastStamp))
        return TChannelRead::Stale;
    payload.assign(reinterpret_cast<const char*>(block + kChannelHeaderSize), static_cast<size_t>(h.Length));
    if (ChannelCrc32(payload.data(), payload.size()) != h.Checksum)
        return TChannelRead::BadChecksum;
    lastStamp = h.Stamp;
    return TChannelRead::Delivered;
}

TChannelHeader WriteChannelRecord(unsigned char* block, int capacity, const void* data, int length, uint32_t stamp)
{
    if (length < 0 || !data)
        length = 0;
    if (length > capacity)
        length = capacity;
    TChannelHeader h;
    h.Length = length;
    h.Checksum = ChannelCrc32(data, static_cast<size_t>(length));
    h.Stamp = stamp;
    PutLE32(block + 8, h.Checksum);
    PutLE32(block + 4, static_cast<uint32_t>(h.Length));
    PutLE32(block, h.Stamp);
    if (length > 0)
        std::memcpy(block + kChannelHeaderSize, data, static_cast<size_t>(length));
    return h;
}

} // namespace orlinda
