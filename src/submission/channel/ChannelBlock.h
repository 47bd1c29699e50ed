#pragma once
// The layout of one block of the command channel and the rules both sides share.
//
// A block is a 12-byte little-endian header followed by the payload:
//   offset 0  Stamp     unsigned 32  writer's millisecond tick when written; 0 = nothing yet
//   offset 4  Length    signed 32    valid payload bytes
//   offset 8  Checksum  unsigned 32  zlib CRC-32 of the payload (0 for an empty one)
//   offset 12 payload   the record text, not terminated
#include <cstddef>
#include <cstdint>
#include <string>

namespace orlinda {

inline constexpr int kChannelCapacity = 32768;
inline constexpr int kChannelHeaderSize = 12;

// The base names of the two blocks: the main program writes the first, the module the second.
inline constexpr char kHostBlock[] = "Orlinda Host";
inline constexpr char kWorkerBlock[] = "Orlinda Worker";
// Set and not empty, its value is appended to the block names (and to the module's
// single-instance names) as "-" + value, so that programs run side by side in tests
// never share blocks. Started modules inherit it.
inline constexpr char kChannelTagVariable[] = "ORLINDA_CHANNEL_TAG";

// The name in force for a block: base, or base + "-" + the channel tag when one is set.
std::string ChannelBlockName(const std::string& base);

// CRC-32 (IEEE 802.3, as zlib) of the bytes; 0 for none.
uint32_t ChannelCrc32(const void* data, size_t length);

// Whether stamp is newer than last: ahead of it by less than 2^31 in the 32-bit tick, so
// the order survives the tick's wrap after 49.7 days.
inline bool StampIsNewer(uint32_t stamp, uint32_t last)
{
    return static_cast<int32_t>(stamp - last) > 0;
}

struct TChannelHeader {
    uint32_t Stamp = 0;
    int32_t Length = 0;
    uint32_t Checksum = 0;
};

TChannelHeader ReadChannelHeader(const unsigned char* block);

// What a reader makes of a block.
enum class TChannelRead {
    Delivered,    // a new record; its payload was copied out
    Empty,        // stamp 0: nothing written yet
    BadLength,    // length negative or beyond the capacity
    Stale,        // not newer than the last delivered stamp
    BadChecksum,  // caught half written (or damaged): look again next time
};

// Examines a block of capacity + 12 bytes. On Delivered the payload holds the record's
// bytes and lastStamp becomes its stamp; otherwise both stay as they were (the payload
// buffer may have been overwritten).
TChannelRead ReadChannelRecord(const unsigned char* block, int capacity, uint32_t& lastStamp, std::string& payload);

// Writes a record in the order the reader relies on: checksum, length, stamp, then the
// payload. The length is cut to the capacity. Returns the header written.
TChannelHeader WriteChannelRecord(unsigned char* block, int capacity, const void* data, int length, uint32_t stamp);

} // namespace orlinda
