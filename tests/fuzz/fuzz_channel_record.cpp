// The channel's record reader: any bytes in the peer block, read as a record.
#include "submission/channel/ChannelBlock.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace orlinda;
    // A small capacity keeps the fuzzer inside the interesting lengths; the first four
    // bytes pick the last delivered stamp.
    constexpr int capacity = 64;
    if (size < 4)
        return 0;
    uint32_t last = 0;
    std::memcpy(&last, data, 4);
    std::vector<unsigned char> block(capacity + kChannelHeaderSize, 0);
    std::memcpy(block.data(), data + 4, std::min(size - 4, block.size()));
    const uint32_t before = last;
    std::string payload;
    const TChannelRead read = ReadChannelRecord(block.data(), capacity, last, payload);
    if (read == TChannelRead::Delivered) {
        const TChannelHeader h = ReadChannelHeader(block.data());
        if (payload.size() != static_cast<size_t>(h.Length) || payload.size() > static_cast<size_t>(capacity) || last != h.Stamp)
            std::abort();
        if (before != 0 && !StampIsNewer(h.Stamp, before))
            std::abort();
        // Written back, the record reads the same.
        std::vector<unsigned char> again(block.size(), 0);
        WriteChannelRecord(again.data(), capacity, payload.data(), static_cast<int>(payload.size()), h.Stamp);
        uint32_t last2 = 0;
        std::string payload2;
        if (ReadChannelRecord(again.data(), capacity, last2, payload2) != TChannelRead::Delivered || payload2 != payload)
            std::abort();
    } else if (last != before) {
        std::abort();
    }
    return 0;
}
